# The version information reader, on small PE and ELF files, on the real program, and on this test itself,
# which carries a version resource of its own so that UseModuleFile has one to read.
brevlin_test(tst_versioninfo SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_versioninfo.cpp LIBS support)
target_compile_definitions(tst_versioninfo PRIVATE
  BREVLIN_EXECUTABLE="$<TARGET_FILE:brevlin>"
  BREVLIN_PROJECT_VERSION="${PROJECT_VERSION}"
)
add_dependencies(tst_versioninfo brevlin)
if(COMMAND brevlin_embed_version)
  brevlin_embed_version(tst_versioninfo)
endif()
