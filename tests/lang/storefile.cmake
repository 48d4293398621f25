# The record container of language files.
brevlin_test(tst_storefile SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_storefile.cpp LIBS lang)
