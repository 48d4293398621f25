# The program under bad conditions: unwritable folders, a full medium, a printer that goes away, a forged
# giant picture, an update server that hangs up, and two copies at once (the test starts itself again as
# the second copy).
brevlin_test(tst_faults SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_faults.cpp LIBS app_forms)
target_compile_definitions(tst_faults PRIVATE
  BREVLIN_PROGRAM="$<TARGET_FILE:brevlin>"
  BREVLIN_SHEET="$<TARGET_FILE:brevlin-sheet>"
)
add_dependencies(tst_faults brevlin brevlin-sheet)
set_tests_properties(tst_faults PROPERTIES TIMEOUT 300)
