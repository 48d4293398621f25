# The version information reader: the version values of an executable, read through platform/VersionResource.
list(APPEND SUPPORT_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/C_VersionInfo.h
  ${CMAKE_CURRENT_LIST_DIR}/C_VersionInfo.cpp
)
