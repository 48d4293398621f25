# Version numbers, product identification, and the self update check against servers on 127.0.0.1. The
# check test carries the program's own version resource, so it can check itself as the program does.
brevlin_test(tst_ostrelversion SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_ostrelversion.cpp LIBS update)
brevlin_test(tst_ostrelfct SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_ostrelfct.cpp LIBS update)
brevlin_test(tst_ostrellite SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_ostrellite.cpp LIBS update)
target_compile_definitions(tst_ostrellite PRIVATE BREVLIN_PROJECT_VERSION="${PROJECT_VERSION}")
brevlin_embed_version(tst_ostrellite)
