# Read by cpack for each generator. The programs look for their installed files below the prefix
# the build was configured with, and a Debian package installs into /usr: a package of a build
# configured for another prefix would not find its own files.
if(CPACK_GENERATOR STREQUAL "DEB" AND NOT CPACK_PACKAGING_INSTALL_PREFIX STREQUAL "/usr")
  message(FATAL_ERROR "This build is configured for ${CPACK_PACKAGING_INSTALL_PREFIX}; a Debian "
                      "package needs a build configured with -DCMAKE_INSTALL_PREFIX=/usr")
endif()
