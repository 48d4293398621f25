# The About window: the maker's addresses as build settings, the banner picture, and the help page that lies
# beside the program (F1 opens it from the program's folder).
include(GNUInstallDirs)

set(BREVLIN_MAKER_SITE "https://www.quillmoor.net" CACHE STRING
  "The maker's web site, https:// without a trailing /; the About window, bug list and change log link to it")
set(BREVLIN_MAKER_EMAIL "support@quillmoor.net" CACHE STRING "The maker's contact e-mail address")
# Both end up in C++ string literals and in addresses: refuse anything that is not plainly one.
if(NOT BREVLIN_MAKER_SITE MATCHES "^https://[A-Za-z0-9.-]+(:[0-9]+)?(/[A-Za-z0-9._~-]+)*$")
  message(FATAL_ERROR
    "BREVLIN_MAKER_SITE must be an https:// address without a trailing / (such as https://www.quillmoor.net), "
    "not \"${BREVLIN_MAKER_SITE}\"")
endif()
if(NOT BREVLIN_MAKER_EMAIL MATCHES "^[A-Za-z0-9._+-]+@[A-Za-z0-9-]+(\\.[A-Za-z0-9-]+)+$")
  message(FATAL_ERROR
    "BREVLIN_MAKER_EMAIL must be an e-mail address (such as support@quillmoor.net), not \"${BREVLIN_MAKER_EMAIL}\"")
endif()
target_compile_definitions(app_forms PUBLIC
  BREVLIN_MAKER_SITE="${BREVLIN_MAKER_SITE}"
  BREVLIN_MAKER_EMAIL="${BREVLIN_MAKER_EMAIL}"
)

qt_add_resources(app_forms "about_banner" PREFIX "/about" BASE ${CMAKE_CURRENT_LIST_DIR}/icons
  FILES ${CMAKE_CURRENT_LIST_DIR}/icons/about-banner.svg)

# The help page is copied into the folder the program is built in (where CMake puts the brevlin target when
# no runtime output folder is set), so that a build runs with its help, and installed with the
# language files in share/brevlin/.
if(CMAKE_RUNTIME_OUTPUT_DIRECTORY)
  set(BREVLIN_HELP_PAGE ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/help.htm)
else()
  set(BREVLIN_HELP_PAGE ${CMAKE_CURRENT_BINARY_DIR}/help.htm)
endif()
# Every language's page takes its look from help.css beside it.
get_filename_component(BREVLIN_HELP_STYLE_DIR ${BREVLIN_HELP_PAGE} DIRECTORY)
set(BREVLIN_HELP_STYLE ${BREVLIN_HELP_STYLE_DIR}/help.css)
add_custom_command(
  OUTPUT ${BREVLIN_HELP_PAGE} ${BREVLIN_HELP_STYLE}
  COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/data/help.htm ${BREVLIN_HELP_PAGE}
  COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/data/help.css ${BREVLIN_HELP_STYLE}
  DEPENDS ${PROJECT_SOURCE_DIR}/data/help.htm ${PROJECT_SOURCE_DIR}/data/help.css
  COMMENT "Copying the help page and its style sheet beside the program"
  VERBATIM
)
add_custom_target(brevlin_help ALL DEPENDS ${BREVLIN_HELP_PAGE} ${BREVLIN_HELP_STYLE})
add_dependencies(app_forms brevlin_help)
install(FILES ${PROJECT_SOURCE_DIR}/data/help.htm ${PROJECT_SOURCE_DIR}/data/help.css DESTINATION ${BREVLIN_SHIPPED_DIR})
