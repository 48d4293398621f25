# The open-file dialog: file types, choices, options and events through the test seam, and the real file
# chooser once, offscreen.
brevlin_test(tst_widedialogs SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_widedialogs.cpp LIBS support Qt6::Widgets)
