# The removable drives: mount table, block devices and volume labels.
target_sources(platform PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/RemovableDrives.h
  ${CMAKE_CURRENT_LIST_DIR}/RemovableDrives.cpp
)
