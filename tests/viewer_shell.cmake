if(TARROCK_GUI)
  tarrock_add_test(test_frm_big OWN_MAIN SOURCES frm_big_test.cpp LIBS viewer_shell)
  tarrock_add_test(test_form_layout SOURCES form_layout_test.cpp LIBS viewer_shell)
endif()
