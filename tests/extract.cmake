tarrock_add_test(test_extract SOURCES cls_zlib_test.cpp output_path_test.cpp extract_test.cpp sga_pack_test.cpp LIBS viewer_engine)
if(TARROCK_GUI)
  tarrock_add_test(test_extract_window OWN_MAIN SOURCES extract_window_test.cpp LIBS viewer_shell)
endif()
