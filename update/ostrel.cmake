# Version numbers, product identification and the self update check. The check reads the run log and the
# shell helpers of support/.
set(BREVLIN_UPDATE_SERVER "https://update.quillmoor.net" CACHE STRING
  "The server the self update check asks: https://host[:port] (BREVLIN_UPDATE_URL replaces it at run time)")
if(NOT BREVLIN_UPDATE_SERVER MATCHES "^https://[^/?#@ ]+/?$")
  message(FATAL_ERROR "BREVLIN_UPDATE_SERVER must be an https address with a host and no path, not \"${BREVLIN_UPDATE_SERVER}\"")
endif()
list(APPEND UPDATE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/U_OstrelVersion.h
  ${CMAKE_CURRENT_LIST_DIR}/U_OstrelVersion.cpp
  ${CMAKE_CURRENT_LIST_DIR}/U_OstrelFct.h
  ${CMAKE_CURRENT_LIST_DIR}/U_OstrelFct.cpp
  ${CMAKE_CURRENT_LIST_DIR}/U_OstrelLite.h
  ${CMAKE_CURRENT_LIST_DIR}/U_OstrelLite.cpp
)
list(APPEND UPDATE_LIBS support)
set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/U_OstrelLite.cpp PROPERTIES
  COMPILE_DEFINITIONS "BREVLIN_UPDATE_SERVER=\"${BREVLIN_UPDATE_SERVER}\"")
