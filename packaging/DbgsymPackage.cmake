# Run by cpack after it made the packages (CPACK_POST_BUILD_SCRIPTS). The debug symbols package
# that CPACK_DEBIAN_DEBUGINFO_PACKAGE makes lists its files in DEBIAN/md5sums under the absolute
# path of cpack's staging folder, and has no documentation folder (lintian: errors). Both are
# made as Debian's own dbgsym packages have them: md5sums of the paths inside the package, and
# usr/share/doc/NAME-dbgsym a symbolic link to the folder of the package it depends on.
foreach(package IN LISTS CPACK_PACKAGE_FILES)
  if(NOT package MATCHES "-dbgsym_[^/]*\\.ddeb$")
    continue()
  endif()
  set(root "${package}.unpacked")
  file(REMOVE_RECURSE "${root}")
  execute_process(COMMAND dpkg-deb -R "${package}" "${root}" RESULT_VARIABLE result)
  if(result)
    message(FATAL_ERROR "dpkg-deb could not unpack ${package}")
  endif()
  file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE "${root}" "${root}/usr/*")
  list(SORT files)
  set(md5sums "")
  foreach(file IN LISTS files)
    file(MD5 "${root}/${file}" sum)
    string(APPEND md5sums "${sum}  ${file}\n")
  endforeach()
  file(WRITE "${root}/DEBIAN/md5sums" "${md5sums}")
  file(MAKE_DIRECTORY "${root}/usr/share/doc")
  file(CREATE_LINK "${CPACK_PACKAGE_NAME}" "${root}/usr/share/doc/${CPACK_PACKAGE_NAME}-dbgsym"
       SYMBOLIC)
  execute_process(COMMAND dpkg-deb --root-owner-group -Zxz -b "${root}" "${package}"
                  OUTPUT_QUIET RESULT_VARIABLE result)
  file(REMOVE_RECURSE "${root}")
  if(result)
    message(FATAL_ERROR "dpkg-deb could not pack ${package}")
  endif()
endforeach()
