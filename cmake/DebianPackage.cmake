# The Debian package (`cd build && cpack -G DEB`): every installed file, with the dependencies
# computed from the programs' shared libraries by dpkg-shlibdeps (part of dpkg-dev), and
# maintainer scripts that load the udev rule into a running udev.

set(KORVELIN_PACKAGE_MAINTAINER "Korvelin maintainers <korvelin@tessaro.invalid>"
  CACHE STRING "Name and e-mail address written as the Debian package's maintainer")
set(package_name korvelin)
set(package_doc_dir ${CMAKE_INSTALL_DATADIR}/doc/${package_name})

# Package contents are root-owned and not group-writable, whatever the builder's umask.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# Debian's changelog wants an RFC 5322 date; the release date is a calendar day.
execute_process(COMMAND date -u -R -d "${KORVELIN_RELEASE_DATE}"
  OUTPUT_VARIABLE KORVELIN_CHANGELOG_DATE OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
set(changelog ${CMAKE_BINARY_DIR}/packaging/debian/changelog)
configure_file(${PROJECT_SOURCE_DIR}/packaging/debian/changelog.in ${changelog} @ONLY)
# -n leaves the name and time out of the archive, so the same changelog compresses the same.
add_custom_command(OUTPUT ${changelog}.gz
  COMMAND gzip -9 -n -c ${changelog} > ${changelog}.gz
  DEPENDS ${changelog}
  VERBATIM)
add_custom_target(package_changelog ALL DEPENDS ${changelog}.gz)
install(FILES ${changelog}.gz DESTINATION ${package_doc_dir} RENAME changelog.gz)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/debian/copyright DESTINATION ${package_doc_dir})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${package_name})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR Tessaro)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "configuration and firmware upgrade tools for an 81-key keyboard")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${KORVELIN_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The extended description; CPack puts the summary above it as the synopsis.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Korvelin remaps the keys of the 81-key USB keyboard (vendor 05ac, product
0256), records macros, sets its lighting effects and per-key colours, and keeps
profiles. Fimbrel writes firmware packages to the keyboard through its boot
loader; fimbrel-pack builds those packages.
.
A udev rule gives the user at the seat access to the keyboard's hidraw nodes.")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The home view's "Allow access" button installs the udev rule through pkexec; Qt's own texts
# (file dialogs, standard buttons) follow a Chinese interface with Qt's translations.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "pkexec, qt6-translations-l10n")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
  ${PROJECT_SOURCE_DIR}/packaging/debian/postinst
  ${PROJECT_SOURCE_DIR}/packaging/debian/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
