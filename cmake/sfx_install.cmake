# The installed tree and the Debian package.
#
# mksfx looks for its stubs beside itself, then in ../lib/ferrox from itself; so the
# folders below are fixed relative to the prefix (not GNUInstallDirs' LIBDIR, which is
# lib/x86_64-linux-gnu on some systems).
install(TARGETS mksfx RUNTIME DESTINATION bin)
install(TARGETS sfxstub RUNTIME DESTINATION lib/ferrox)
if(TARGET sfxstub-static)
  install(TARGETS sfxstub-static RUNTIME DESTINATION lib/ferrox)
endif()
# The Windows stub comes from the cross build; it goes along when that build is there.
set(SFX_WINDOWS_STUB ${PROJECT_SOURCE_DIR}/build-win/sfxstub.exe CACHE FILEPATH
    "The Windows stub to install beside the Linux ones, when it exists")
install(FILES ${SFX_WINDOWS_STUB} DESTINATION lib/ferrox RENAME sfxstub.exe OPTIONAL)
# The manual page carries the project's version.
configure_file(${PROJECT_SOURCE_DIR}/tools/mksfx/mksfx.1 ${CMAKE_BINARY_DIR}/mksfx.1 @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/mksfx.1 DESTINATION share/man/man1)

set(CPACK_PACKAGE_NAME ferrox-sfx)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Ferrox Self-Extractor")
set(CPACK_PACKAGE_CONTACT "Ferrox Self-Extractor developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "makes self-extracting ZIP archives")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "mksfx puts a small stub program, a configuration block and an ordinary ZIP archive "
    "into one file that unzips itself in an X11 window, in a terminal or unattended. The "
    "result is still a zip archive that zip tools read.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
# dpkg-shlibdeps (dpkg-dev) reads the programs' needs: the C library and zlib.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
include(CPack)
