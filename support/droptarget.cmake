# The file drop target (U_DropTarget): a window takes files dropped on it, over Qt's drag and drop events.
list(APPEND SUPPORT_SOURCES ${CMAKE_CURRENT_LIST_DIR}/U_DropTarget.h ${CMAKE_CURRENT_LIST_DIR}/U_DropTarget.cpp)
list(APPEND SUPPORT_LIBS Qt6::Widgets)
