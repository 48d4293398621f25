# The file drop target: synthetic drags and drops on an offscreen window.
brevlin_test(tst_droptarget SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_droptarget.cpp LIBS support Qt6::Widgets)
