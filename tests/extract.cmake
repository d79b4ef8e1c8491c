tarrock_add_test(test_extract SOURCES cls_zlib_test.cpp output_path_test.cpp extract_test.cpp sga_pack_test.cpp extract_threads_test.cpp LIBS viewer_engine)
if(TARROCK_GUI)
  tarrock_add_test(test_extract_window OWN_MAIN SOURCES extract_window_test.cpp LIBS viewer_shell Qt6::Test)
endif()
tarrock_add_test(test_viewer_app SOURCES viewer_app_test.cpp LIBS viewer_app)
tarrock_program_version(test_viewer_app 1 6 0)
if(TARROCK_GUI)
  # The README's pictures of Tarrock, from the window's offscreen test run.
  add_custom_target(tarrock_screenshots
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_SOURCE_DIR}/docs
    COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen TARROCK_SCREENSHOTS=${PROJECT_SOURCE_DIR}/docs
            $<TARGET_FILE:test_extract_window> --gtest_filter=ExtractWindowTest.Screenshots
    DEPENDS test_extract_window VERBATIM)
endif()
