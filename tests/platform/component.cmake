# The component model, on small forms of every widget kind the program's forms use.
brevlin_test(tst_component SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_component.cpp LIBS platform Qt6::Widgets)
