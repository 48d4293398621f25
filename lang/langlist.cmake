# The language list and the language chooser that shows it.
list(APPEND LANG_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/C_LangPack.h
  ${CMAKE_CURRENT_LIST_DIR}/C_LangPack.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Lang_langChoice.h
  ${CMAKE_CURRENT_LIST_DIR}/Lang_langChoice.cpp
  ${CMAKE_CURRENT_LIST_DIR}/QtTranslation.h
  ${CMAKE_CURRENT_LIST_DIR}/QtTranslation.cpp
)
list(APPEND LANG_LIBS platform Qt6::Gui Qt6::Widgets)
