# Code pages of language files, converted with the C library's iconv.
target_sources(platform PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/CodePage.h
  ${CMAKE_CURRENT_LIST_DIR}/CodePage.cpp
)
