# The Debian package. `cpack -G DEB` in a build folder (scripts/package.sh does it) packs what `cmake --install`
# installs, below /usr, into brevlin_<version>_<architecture>.deb; dpkg-shlibdeps finds the libraries it needs.

# Debian's own documentation files: the copyright, and the changelog compressed as policy wants it. The
# changelog's newest entry must name the version being built, or the package would lie about itself.
file(STRINGS ${PROJECT_SOURCE_DIR}/packaging/changelog BREVLIN_CHANGELOG_TOP LIMIT_COUNT 1)
if(NOT BREVLIN_CHANGELOG_TOP MATCHES "^brevlin \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "packaging/changelog must begin with an entry for brevlin (${PROJECT_VERSION}), "
    "not \"${BREVLIN_CHANGELOG_TOP}\"")
endif()
set(BREVLIN_CHANGELOG_GZ ${PROJECT_BINARY_DIR}/packaging/changelog.gz)
add_custom_command(
  OUTPUT ${BREVLIN_CHANGELOG_GZ}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/packaging
  COMMAND sh -c "gzip -9nc \"$0\" > \"$1\"" ${PROJECT_SOURCE_DIR}/packaging/changelog ${BREVLIN_CHANGELOG_GZ}
  DEPENDS ${PROJECT_SOURCE_DIR}/packaging/changelog
  COMMENT "Compressing the changelog"
  VERBATIM
)
add_custom_target(brevlin_changelog ALL DEPENDS ${BREVLIN_CHANGELOG_GZ})
install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright ${BREVLIN_CHANGELOG_GZ}
  DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/brevlin)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME brevlin)
set(CPACK_PACKAGE_VENDOR Quillmoor)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "sheets of identity photos from one portrait picture")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Brevlin turns one portrait photo into a printed sheet of identity photos.
Pick one of 72 official country formats (35 x 45 mm for most of Europe,
2 x 2 in for the United States, ...), choose how many copies, preview the
page, and print it at the printer's full resolution so that every photo comes
out at exactly the official size, or save the sheet as a JPEG file or write it
to a USB key for a photo lab.
.
The package holds the program, brevlin-sheet (the same engine from the command
line, for print kiosks, scripts and labs) and brevlin-spk (the translators'
tool). The interface speaks nine languages.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Quillmoor <${BREVLIN_MAKER_EMAIL}>")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${BREVLIN_MAKER_SITE})
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# What dpkg-shlibdeps cannot see, because Qt loads it as a plug-in: the platform plug-ins that show a window at
# all, and the SVG plug-in that draws the buttons' pictures; nor the face finder's landmark model, a data file.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, libqt6svg6, libdlib-data")
# Printing needs a CUPS scheduler, F1 and the log need a desktop opener, and Qt's own dialogs speak the
# chosen language through Qt's translations, and the format list shows its long labels whole in a narrow face.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "cups-client, xdg-utils, qt6-translations-l10n, fonts-urw-base35")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
