# Google Benchmark: the framing window opened on a 24-megapixel picture, and one drag or wheel step redrawn.
find_package(benchmark REQUIRED)
add_executable(brevlin-framing ${CMAKE_CURRENT_LIST_DIR}/framing.cpp)
target_link_libraries(brevlin-framing PRIVATE app_forms sheet benchmark::benchmark)
brevlin_warnings(brevlin-framing)
