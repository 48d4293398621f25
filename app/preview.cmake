# The preview window's button pictures, drawn as SVG so they stay sharp at any screen density.
qt_add_resources(app_forms "preview_icons" PREFIX "/icons" BASE ${CMAKE_CURRENT_LIST_DIR}/icons FILES
  ${CMAKE_CURRENT_LIST_DIR}/icons/preview-print.svg
  ${CMAKE_CURRENT_LIST_DIR}/icons/preview-save.svg
  ${CMAKE_CURRENT_LIST_DIR}/icons/preview-usb.svg
)
