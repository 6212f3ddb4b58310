# zephra_install_bus_service(TEMPLATE WORK_DIR BINDIR SERVICEDIR), at install time, where
# CMAKE_INSTALL_PREFIX is the prefix the tree goes to: the session bus's activation file for the
# installed Engine, with the Exec line the engine's own registration writes (the program's
# absolute path, quoted when it holds more than plain path characters, and the broker's switch).
# BINDIR and SERVICEDIR are relative to the prefix, or absolute; file(INSTALL) adds DESTDIR.
function(zephra_install_bus_service template work_dir bindir servicedir)
  foreach(dir bindir servicedir)
    if(NOT IS_ABSOLUTE "${${dir}}")
      set(${dir} "${CMAKE_INSTALL_PREFIX}/${${dir}}")
    endif()
  endforeach()
  set(program "${bindir}/Engine")
  if(program MATCHES "[\n\r]")
    message(FATAL_ERROR "the Engine's path cannot stand in an Exec line: ${program}")
  endif()
  if(NOT program MATCHES "^[A-Za-z0-9_./+,:@=-]+$")
    string(REPLACE "'" "'\\''" program "${program}")
    set(program "'${program}'")
  endif()
  set(ZEPHRA_ENGINE_EXEC "${program}")
  # A folder of this destination's own: installs to other places at the same time do not mix.
  string(MD5 destination "$ENV{DESTDIR}${servicedir}")
  set(work_dir "${work_dir}/${destination}")
  get_filename_component(name "${template}" NAME_WLE)
  configure_file("${template}" "${work_dir}/${name}" @ONLY)
  file(INSTALL "${work_dir}/${name}" DESTINATION "${servicedir}")
  file(REMOVE_RECURSE "${work_dir}")
endfunction()
