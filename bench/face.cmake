# Google Benchmark: the face finder on a 24-megapixel portrait, and loading its models with and without the
# prepared copies.
find_package(benchmark REQUIRED)
find_package(dlib REQUIRED)
add_executable(brevlin-face-kernels ${CMAKE_CURRENT_LIST_DIR}/face_kernels.cpp)
target_link_libraries(brevlin-face-kernels PRIVATE brevlin_face sheet dlib::dlib benchmark::benchmark)
brevlin_warnings(brevlin-face-kernels)
