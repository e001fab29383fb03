# The Debian package: scripts/package.sh runs cpack on a configured build.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tamberlo)
set(CPACK_PACKAGE_VENDOR "The Tamberlo developers")
set(CPACK_PACKAGE_CONTACT "The Tamberlo developers <tamberlo@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "copy a folder tree, choosing the files by their dates")
set(CPACK_PACKAGE_DESCRIPTION
    "Tamberlo copies a folder subtree into a destination folder and chooses the
files by their dates: accessed, modified or created on or after a chosen
day, all of them or any one. Every folder is mirrored and keeps its
times; a capacity check counts what would be copied without writing.
.
The package holds the window (tamberlo) and the command-line program
(tamberlo-cli) for scripts and scheduled jobs.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)  # tamberlo_<version>_<arch>.deb
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)  # Depends from dpkg-shlibdeps
# Japanese texts of Qt's own dialogs and a font with Japanese glyphs.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n, fonts-ipafont-gothic | fonts-noto-cjk")
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/package)
include(CPack)
