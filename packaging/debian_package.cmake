# Included by CMakeLists.txt in the Linux builds.
# Installation and the Debian package (make package): the programs, the desktop entry, the
# icon, AppStream metadata, both man pages (compressed), the licence as a machine-readable
# copyright file and a changelog made from the one version.
include(GNUInstallDirs)
# The day of this version (seconds since 1970, UTC): the changelog's and AppStream's date.
set(QUORVEL_RELEASE_EPOCH 1797033600)
set(ENV{SOURCE_DATE_EPOCH} ${QUORVEL_RELEASE_EPOCH})  # string(TIMESTAMP) then gives that day
string(TIMESTAMP QUORVEL_RELEASE_DATE "%Y-%m-%d" UTC)
string(TIMESTAMP QUORVEL_RELEASE_RFC_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
install(TARGETS quorvel quorvel-convert RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES packaging/org.quorvel.Quorvel.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES packaging/quorvel.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
configure_file(packaging/org.quorvel.Quorvel.metainfo.xml.in
               ${CMAKE_BINARY_DIR}/org.quorvel.Quorvel.metainfo.xml @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/org.quorvel.Quorvel.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
set(QUORVEL_PACKAGED_DOCS ${CMAKE_BINARY_DIR}/packaged)
foreach(page quorvel quorvel-convert)
  configure_file(packaging/${page}.1.in ${CMAKE_BINARY_DIR}/${page}.1 @ONLY)
  list(APPEND QUORVEL_MAN_PAGES ${QUORVEL_PACKAGED_DOCS}/${page}.1.gz)
endforeach()
# The Debian changelog of a native package: the one version, with its date.
file(WRITE ${CMAKE_BINARY_DIR}/changelog
  "quorvel (${PROJECT_VERSION}) unstable; urgency=medium\n\n"
  "  * Release ${PROJECT_VERSION}: see CHANGELOG.md.\n\n"
  " -- Quorvel developers <dev@quorvel.invalid>  ${QUORVEL_RELEASE_RFC_DATE}\n")
# gzip -9n: compressed without a time stamp, as Debian wants man pages and changelogs.
add_custom_command(OUTPUT ${QUORVEL_MAN_PAGES} ${QUORVEL_PACKAGED_DOCS}/changelog.gz
  COMMAND ${CMAKE_COMMAND} -E make_directory ${QUORVEL_PACKAGED_DOCS}
  COMMAND sh -c "gzip -9n <quorvel.1 >packaged/quorvel.1.gz"
  COMMAND sh -c "gzip -9n <quorvel-convert.1 >packaged/quorvel-convert.1.gz"
  COMMAND sh -c "gzip -9n <changelog >packaged/changelog.gz"
  DEPENDS ${CMAKE_BINARY_DIR}/quorvel.1 ${CMAKE_BINARY_DIR}/quorvel-convert.1 ${CMAKE_BINARY_DIR}/changelog
  WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
  VERBATIM
  COMMENT "Compressed man pages and changelog")
add_custom_target(packaged_docs ALL DEPENDS ${QUORVEL_MAN_PAGES} ${QUORVEL_PACKAGED_DOCS}/changelog.gz)
install(FILES ${QUORVEL_MAN_PAGES} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES packaging/copyright ${QUORVEL_PACKAGED_DOCS}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/quorvel)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quorvel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Quorvel developers <dev@quorvel.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Converts ZT-2 CSV data logs into DIF files for a data-log viewer")
# The extended description (CPack puts the summary above it).
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Quorvel turns the CSV data log of a ZT-2 device, a time column and up to
nine measurement channels, into a DIF file in the fixed LMTR layout that a
data-log viewer imports. A window shows one row per channel (in use, name,
unit, colour) and remembers the choices for the next log; quorvel-convert
converts many logs at once, byte for byte as the window does.")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
# Dependencies from the binaries' shared libraries (dpkg-shlibdeps), plus the window's
# platform plugins, which are loaded at run time and so not seen there.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
include(CPack)
