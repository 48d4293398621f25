# The windows in every shipped language, by keyboard and screen reader, with nothing cut off. The language
# files are built beside the program; the tests take them from there.
foreach(name tst_language tst_access tst_fit)
  brevlin_test(${name} SOURCES ${CMAKE_CURRENT_LIST_DIR}/${name}.cpp ${CMAKE_CURRENT_LIST_DIR}/ProgramFixture.h
    LIBS app_forms Qt6::PrintSupport)
  target_compile_definitions(${name} PRIVATE BREVLIN_LANGUAGE_DIR="$<TARGET_FILE_DIR:brevlin>")
  if(TARGET brevlin_translations)
    add_dependencies(${name} brevlin_translations)
  endif()
endforeach()
set_tests_properties(tst_language tst_access tst_fit PROPERTIES TIMEOUT 300)
