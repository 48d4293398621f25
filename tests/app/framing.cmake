# The framing window, offscreen: moving and scaling the frame, the face's proposal, the ways out and the status.
brevlin_test(tst_framingdlg SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_framingdlg.cpp LIBS app_forms)
