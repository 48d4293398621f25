# The help: the page of each language beside the program, and the help window over the main window. The pages
# and the language files are built beside the program; the tests take them from there and from the sources.
brevlin_test(tst_help SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_help.cpp ${CMAKE_CURRENT_LIST_DIR}/MainDlgFixture.h
  LIBS app_forms)
target_compile_definitions(tst_help PRIVATE
  BREVLIN_PROGRAM_DIR="$<TARGET_FILE_DIR:brevlin>"
  BREVLIN_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
)
add_dependencies(tst_help brevlin brevlin_help brevlin_help_translations)
if(TARGET brevlin_translations)
  add_dependencies(tst_help brevlin_translations)
endif()
