# cpack -G DEB: a Debian package of the installer (binary, manual page, menu entry, icons).
# Its library dependencies are read from the binary by dpkg-shlibdeps; the DOS emulator the
# hand-off starts is recommended, not required.
set(CPACK_PACKAGE_NAME morvante-install)
set(CPACK_PACKAGE_VENDOR "Morvante installer port")
set(CPACK_PACKAGE_CONTACT "Morvante installer port maintainers <morvante-install@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "graphical installer of the DOS game Morvante")
set(CPACK_PACKAGE_DESCRIPTION "Copies the game Morvante from its CD (a folder or a mounted \
image) to a drive directory, in a 320x200 window driven by the mouse, in five languages, then \
hands off to a DOS emulator for the hardware setup and leaves a menu entry to play.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "dosbox | dosbox-x")
set(CPACK_STRIP_FILES ON)
include(CPack)
