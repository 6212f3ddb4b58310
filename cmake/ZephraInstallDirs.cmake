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
