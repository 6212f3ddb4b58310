# The installed tree (GNUInstallDirs): programs in bin, the wizard library in a private library
# folder (only the Engine loads it, by its path), the read-only files the programs ship in
# share/zephra, the bus's activation file in share/dbus-1/services.
include(GNUInstallDirs)

set(ZEPHRA_INSTALL_LIBDIR ${CMAKE_INSTALL_LIBDIR}/zephra)
set(ZEPHRA_INSTALL_SHAREDIR ${CMAKE_INSTALL_DATADIR}/zephra)
set(ZEPHRA_INSTALL_FULL_SHAREDIR ${CMAKE_INSTALL_FULL_DATADIR}/zephra)

# The installed programs find these folders relative to their own, so that a tree staged under
# DESTDIR or installed with another --prefix finds its own files.
file(RELATIVE_PATH ZEPHRA_SHARE_FROM_BIN ${CMAKE_INSTALL_FULL_BINDIR}
     ${CMAKE_INSTALL_FULL_DATADIR}/zephra)
file(RELATIVE_PATH ZEPHRA_LIB_FROM_BIN ${CMAKE_INSTALL_FULL_BINDIR}
     ${CMAKE_INSTALL_FULL_LIBDIR}/zephra)

# The user guide (HTML) in the package's documentation folder, which is named after the package.
# The build tree mirrors the installed share folder (share/doc/zephra/guide beside share/zephra),
# so that the guide's links to the installed help pages hold in both.
set(ZEPHRA_INSTALL_GUIDEDIR ${CMAKE_INSTALL_DATADIR}/doc/zephra/guide)
set(ZEPHRA_INSTALL_FULL_GUIDEDIR ${CMAKE_INSTALL_FULL_DATADIR}/doc/zephra/guide)
set(ZEPHRA_GUIDE_BUILD_DIR ${CMAKE_BINARY_DIR}/share/doc/zephra/guide)
file(RELATIVE_PATH ZEPHRA_GUIDE_FROM_BIN ${CMAKE_INSTALL_FULL_BINDIR} ${ZEPHRA_INSTALL_FULL_GUIDEDIR})
