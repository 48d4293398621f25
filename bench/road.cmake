# The main window's road from picture to saved sheet, with times and peak memory.
add_executable(brevlin-road ${CMAKE_CURRENT_LIST_DIR}/road.cpp)
target_link_libraries(brevlin-road PRIVATE app_forms)
brevlin_warnings(brevlin-road)
