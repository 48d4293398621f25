# The framing window: the dialog and its picture area, where the user frames the face for the format.
target_sources(app_forms PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/FramingView.h
  ${CMAKE_CURRENT_LIST_DIR}/FramingView.cpp
  ${CMAKE_CURRENT_LIST_DIR}/U_FramingDlg.h
  ${CMAKE_CURRENT_LIST_DIR}/U_FramingDlg.cpp
)
