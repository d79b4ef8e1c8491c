tarrock_add_test(test_hw1_reader SOURCES hw1_reader_test.cpp keyed_tree_growth_test.cpp LIBS viewer_engine)
if(TARROCK_GUI)
  tarrock_add_test(test_about OWN_MAIN SOURCES about_test.cpp ../viewer/shell/frm_about.cpp
                   LIBS platform_ui Qt6::Widgets)
  target_include_directories(test_about PRIVATE ${CMAKE_SOURCE_DIR}/viewer/shell)
  tarrock_program_version(test_about 1 6 0)
endif()
