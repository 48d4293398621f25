# The language list and the language chooser, on small forms with language files made by the tests.
brevlin_test(tst_langlist SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_langlist.cpp ${CMAKE_CURRENT_LIST_DIR}/LangListFixture.h
  LIBS lang)
brevlin_test(tst_langchoice SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_langchoice.cpp ${CMAKE_CURRENT_LIST_DIR}/LangListFixture.h
  LIBS lang)
