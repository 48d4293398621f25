# Code pages of language files.
brevlin_test(tst_codepage SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_codepage.cpp LIBS platform)
