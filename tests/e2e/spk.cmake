# The translators' tool on fixtures, and the shipped language files against the program's own forms.
brevlin_test(tst_spk SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_spk.cpp LIBS app_forms spk_tool)
target_compile_definitions(tst_spk PRIVATE
  BREVLIN_SPK="$<TARGET_FILE:brevlin-spk>"
  BREVLIN_LANGUAGE_DIR="$<TARGET_FILE_DIR:brevlin>"
)
add_dependencies(tst_spk brevlin-spk)
if(TARGET brevlin_translations)
  add_dependencies(tst_spk brevlin_translations)
endif()
set_tests_properties(tst_spk PROPERTIES TIMEOUT 300)
