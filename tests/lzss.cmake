tarrock_add_test(test_lzss SOURCES lzss_test.cpp LIBS viewer_engine)
