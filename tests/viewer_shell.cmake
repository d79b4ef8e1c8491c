# The layout over twips both shells share (Linux and Windows).
tarrock_add_test(test_form_layout SOURCES form_layout_test.cpp LIBS viewer_shell_common)
if(TARROCK_GUI)
  tarrock_add_test(test_frm_big OWN_MAIN SOURCES frm_big_test.cpp LIBS viewer_shell)
  # The installed program's quick check: an archive loads; a file that is none fails.
  add_test(NAME tarrock_smoke_test COMMAND tarrock --smoke-test ${CMAKE_BINARY_DIR}/demo/demo.sga)
  add_test(NAME tarrock_smoke_test_refused COMMAND tarrock --smoke-test ${PROJECT_SOURCE_DIR}/README.md)
  set_tests_properties(tarrock_smoke_test tarrock_smoke_test_refused PROPERTIES ENVIRONMENT QT_QPA_PLATFORM=offscreen)
  set_tests_properties(tarrock_smoke_test_refused PROPERTIES PASS_REGULAR_EXPRESSION "message box \"Tarrock\": Invalid Archive File")
endif()
