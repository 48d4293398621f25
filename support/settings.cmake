# The settings store and the portable mode, with the INI file they carry settings in.
list(APPEND SUPPORT_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/IniFile.h
  ${CMAKE_CURRENT_LIST_DIR}/IniFile.cpp
  ${CMAKE_CURRENT_LIST_DIR}/U_Settings.h
  ${CMAKE_CURRENT_LIST_DIR}/U_Settings.cpp
)
