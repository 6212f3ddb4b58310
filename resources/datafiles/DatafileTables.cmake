# Fills in a datafile table's placeholders for one share folder: @ZEPHRA_DEMO_DIR@ (the demo
# pages' folder) and @ZEPHRA_DEMO_URL@ (the same folder as a file URL). Used when configuring, for
# the build tree, and when installing, for the prefix the tree is installed to.

# A folder as a file URL (the characters that a path may hold but a URL may not, escaped).
function(zephra_file_url out dir)
  string(REPLACE "%" "%25" url "${dir}")
  string(REPLACE " " "%20" url "${url}")
  string(REPLACE "#" "%23" url "${url}")
  string(REPLACE "?" "%3F" url "${url}")
  set(${out} "file://${url}" PARENT_SCOPE)
endfunction()

# zephra_fill_table(TABLE OUTPUT SHARE_DIR)
function(zephra_fill_table table output share_dir)
  set(ZEPHRA_DEMO_DIR ${share_dir}/demo)
  zephra_file_url(ZEPHRA_DEMO_URL ${ZEPHRA_DEMO_DIR})
  configure_file(${table} ${output} @ONLY)
endfunction()

# zephra_install_datafile(TOOL TABLE NAME WORK_DIR SHARE_DIR SECRET_KEY), at install time, where
# CMAKE_INSTALL_PREFIX is the prefix the tree goes to: the table filled in for the installed
# share folder (SHARE_DIR, relative to the prefix), made into the datafile NAME by zpr-datafile,
# signed with the build tree's SECRET_KEY (NAME.minisig) and both installed there (file(INSTALL)
# adds DESTDIR). The files are made in a folder of WORK_DIR of this destination's own, so that
# installs to other places at the same time do not mix.
function(zephra_install_datafile tool table name work_dir share_dir secret_key)
  if(NOT IS_ABSOLUTE ${share_dir})
    set(share_dir ${CMAKE_INSTALL_PREFIX}/${share_dir})
  endif()
  string(MD5 destination "$ENV{DESTDIR}${share_dir}")
  set(work_dir ${work_dir}/${destination})
  get_filename_component(table_name ${table} NAME)
  zephra_fill_table(${table} ${work_dir}/${table_name} ${share_dir})
  execute_process(COMMAND ${tool} build ${work_dir}/${table_name} ${work_dir}/${name}
                  RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "zpr-datafile could not make ${name} for ${share_dir}")
  endif()
  execute_process(COMMAND ${tool} sign ${secret_key} ${work_dir}/${name}
                  OUTPUT_QUIET RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "zpr-datafile could not sign ${name} for ${share_dir}")
  endif()
  file(INSTALL ${work_dir}/${name} ${work_dir}/${name}.minisig DESTINATION ${share_dir})
  file(REMOVE_RECURSE ${work_dir})
endfunction()
