tarrock_add_test(test_sga_reader SOURCES sga_reader_test.cpp paths_test.cpp keyed_tree_test.cpp LIBS viewer_engine)
