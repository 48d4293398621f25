# Framing from the command line, on face photos that Debian packages ship, and one framed print job.
brevlin_test(tst_frametool SOURCES tst_frametool.cpp LIBS Qt6::Gui)
target_compile_definitions(tst_frametool PRIVATE BREVLIN_SHEET="$<TARGET_FILE:brevlin-sheet>")
add_dependencies(tst_frametool brevlin-sheet)
set_tests_properties(tst_frametool PROPERTIES TIMEOUT 600)
