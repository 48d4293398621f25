# Language records: language files applied to small forms and to the program's own, and the template.
brevlin_test(tst_langrecord SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_langrecord.cpp LIBS lang app_forms)
