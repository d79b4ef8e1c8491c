# The layout over twips both shells share (Linux and Windows).
tarrock_add_test(test_form_layout SOURCES form_layout_test.cpp LIBS viewer_shell_common)
# The command line both shells read, and what the terminal gets.
tarrock_add_test(test_command_line SOURCES command_line_test.cpp LIBS viewer_shell_common)
tarrock_program_version(test_command_line 1 6 0)
if(TARROCK_GUI)
  tarrock_add_test(test_frm_big OWN_MAIN SOURCES frm_big_test.cpp LIBS viewer_shell)
  # The installed program's quick check: an archive loads; a file that is none fails.
  add_test(NAME tarrock_smoke_test COMMAND tarrock --smoke-test ${CMAKE_BINARY_DIR}/demo/demo.sga)
  add_test(NAME tarrock_smoke_test_refused COMMAND tarrock --smoke-test ${PROJECT_SOURCE_DIR}/README.md)
  set_tests_properties(tarrock_smoke_test tarrock_smoke_test_refused PROPERTIES ENVIRONMENT QT_QPA_PLATFORM=offscreen)
  set_tests_properties(tarrock_smoke_test_refused PROPERTIES PASS_REGULAR_EXPRESSION "message box \"Tarrock\": Invalid Archive File")
  # A wrong argument is named on standard error (its status, 2, in test_command_line).
  add_test(NAME tarrock_wrong_argument COMMAND tarrock --bogus)
  set_tests_properties(tarrock_wrong_argument PROPERTIES PASS_REGULAR_EXPRESSION "^tarrock: unknown option --bogus\nusage: tarrock")
endif()
