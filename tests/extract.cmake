tarrock_add_test(test_extract SOURCES cls_zlib_test.cpp output_path_test.cpp extract_test.cpp LIBS viewer_engine)
