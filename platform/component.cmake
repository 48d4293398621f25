# The component model of the forms: owners, component paths and properties by name over Qt widgets.
target_sources(platform PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/Component.h
  ${CMAKE_CURRENT_LIST_DIR}/Component.cpp
)
target_link_libraries(platform PRIVATE Qt6::Widgets)
