# Google Benchmark kernels: the picture adjustments on a 24-megapixel picture.
find_package(benchmark REQUIRED)
add_executable(brevlin-kernels ${CMAKE_CURRENT_LIST_DIR}/kernels.cpp)
target_link_libraries(brevlin-kernels PRIVATE sheet benchmark::benchmark)
brevlin_warnings(brevlin-kernels)
