# Language records: language files read and written, applied to the forms, and the translators' template.
list(APPEND LANG_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/C_LangRecordFile.h
  ${CMAKE_CURRENT_LIST_DIR}/C_LangRecordFile.cpp
  ${CMAKE_CURRENT_LIST_DIR}/C_LangRecord.h
  ${CMAKE_CURRENT_LIST_DIR}/C_LangRecord.cpp
)
list(APPEND LANG_LIBS platform Qt6::Gui Qt6::Widgets)
