# The open-file dialog of the program (C_WideDialogs), a widget component over QFileDialog.
list(APPEND SUPPORT_SOURCES ${CMAKE_CURRENT_LIST_DIR}/C_WideDialogs.h ${CMAKE_CURRENT_LIST_DIR}/C_WideDialogs.cpp)
list(APPEND SUPPORT_LIBS Qt6::Widgets)
