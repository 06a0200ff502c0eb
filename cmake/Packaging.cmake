# CPack's Debian package of what the install rules put in place, under /usr.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME belvane)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Belvane developers")
set(CPACK_PACKAGE_CONTACT "Belvane developers <belvane@users.noreply.github.com>")
set(CPACK_PACKAGE_HOMEPAGE_URL https://github.com/belvane/belvane)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "tag editor for VQF audio files")
# Wrapped for an 80-column terminal, as dpkg shows it.
set(CPACK_PACKAGE_DESCRIPTION [=[Belvane shows one VQF (TwinVQ) file's stream parameters (channels, bit
rate per channel, sampling rate), the chunk its header size points at, and
its five tags: title, author, copyright, comment and the stored file name.
It writes the tags you choose into many selected files at once; each file
is rewritten through a temporary file that takes its place only when it is
complete, and the audio stream is copied byte for byte.

The package holds the Qt window, belvane, and its command-line companion,
belvane-cli, which shows and writes the same tags without a window.]=])
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Qt draws the SVG window icon only with its SVG plugins.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS libqt6svg6)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
