# The tagged-record container of language files.
list(APPEND LANG_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/Lang_Storageobj.h
  ${CMAKE_CURRENT_LIST_DIR}/Lang_Storageobj.cpp
)
