# The About window, its links, and the help page beside the program. The test carries the program's version
# resource, so that the window's default version comes from a real file.
brevlin_test(tst_about SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_about.cpp LIBS app_forms)
target_compile_definitions(tst_about PRIVATE
  BREVLIN_EXECUTABLE="$<TARGET_FILE:brevlin>"
  BREVLIN_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
  BREVLIN_PROJECT_VERSION="${PROJECT_VERSION}"
)
add_dependencies(tst_about brevlin brevlin_help)
if(COMMAND brevlin_embed_version)
  brevlin_embed_version(tst_about)
endif()
