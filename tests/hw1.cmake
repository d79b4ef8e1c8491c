tarrock_add_test(test_hw1_reader SOURCES hw1_reader_test.cpp keyed_tree_growth_test.cpp LIBS viewer_engine)
if(TARROCK_GUI)
  tarrock_add_test(test_about OWN_MAIN SOURCES about_test.cpp LIBS viewer_shell)
endif()
