# The removable-drive finder, on fixture trees of the mount table, sysfs and the label links.
brevlin_test(tst_removabledrives SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_removabledrives.cpp LIBS platform)
