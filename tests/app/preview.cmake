# The preview window, offscreen: its form, the view, printing, saving, the removable drive and the failures.
brevlin_test(tst_previewdlg SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_previewdlg.cpp LIBS app_forms)
