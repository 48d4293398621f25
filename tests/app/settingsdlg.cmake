# The settings dialog with its language chooser.
brevlin_test(tst_settingsdlg SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_settingsdlg.cpp LIBS app_forms)
