# The platform layer's behaviour on each build (Linux natively, Windows under Wine).
tarrock_add_test(test_platform_fs SOURCES platform_fs_test.cpp output_file_test.cpp subprocess_test.cpp LIBS platform)
tarrock_add_test(test_deflate_codec SOURCES deflate_codec_test.cpp LIBS platform)
tarrock_add_test(test_thread_pool SOURCES thread_pool_test.cpp LIBS platform)

if(WIN32)
  # The registry look-up against real values the tests write and remove.
  tarrock_add_test(test_registry_windows SOURCES registry_windows_test.cpp LIBS platform)

  # Creating the decompiler through COM: a test server registered for the user during
  # the run, or found beside the program without registration.
  add_library(test_corvane_server SHARED com_server_test_object.cpp com_server_test_object.def)
  set_target_properties(test_corvane_server PROPERTIES OUTPUT_NAME TestCorvaneServer PREFIX "")
  target_link_libraries(test_corvane_server PRIVATE corvane_interface ole32 oleaut32 uuid)
  tarrock_add_test(test_com_windows SOURCES com_windows_test.cpp LIBS platform mirelund_core corvane_interface)
  add_dependencies(test_com_windows test_corvane_server com_test_object corvane_backend failing_decompiler_child)
  target_compile_definitions(test_com_windows PRIVATE CORVANE_CORPUS_DIR="${CMAKE_CURRENT_SOURCE_DIR}/data/lua40"
                             FAILING_CHILD="$<TARGET_FILE_NAME:failing_decompiler_child>")
  # Both create the decompiler class; the registration of one must not meet the other.
  set_tests_properties(test_com_windows test_com PROPERTIES RESOURCE_LOCK decompiler_class_registration)
endif()

if(WIN32)
  # The Windows API windows, driven through their messages (Wine's null display driver
  # when there is no display).
  add_library(win32_test_support STATIC win32_support/win32_driver.cpp)
  target_include_directories(win32_test_support PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/win32_support)
  target_link_libraries(win32_test_support PUBLIC platform_ui_win32)

  tarrock_add_test(test_win32_about SOURCES win32_about_test.cpp
                   LIBS viewer_shell_win32 tarrock_win32_resources win32_test_support)
  tarrock_program_version(test_win32_about 1 6 0)
endif()

if(WIN32)
  tarrock_add_test(test_win32_frm_main SOURCES win32_frm_main_test.cpp
                   LIBS mirelund_window_win32 mirelund_win32_resources win32_test_support corvane_interface)
  tarrock_program_version(test_win32_frm_main 2 0 0)
  add_dependencies(test_win32_frm_main corvane_backend)
endif()

if(WIN32)
  tarrock_add_test(test_win32_frm_big SOURCES win32_frm_big_test.cpp
                   LIBS viewer_shell_win32 tarrock_win32_resources win32_test_support)
  tarrock_program_version(test_win32_frm_big 1 6 0)
endif()

if(WIN32)
  # The installed program's quick check, as on Linux: an archive loads; a file that is none fails.
  add_test(NAME tarrock_exe_smoke_test COMMAND tarrock --smoke-test ${CMAKE_BINARY_DIR}/demo/demo.sga)
  add_test(NAME tarrock_exe_smoke_test_refused COMMAND tarrock --smoke-test ${PROJECT_SOURCE_DIR}/README.md)
  set_tests_properties(tarrock_exe_smoke_test_refused PROPERTIES
                       PASS_REGULAR_EXPRESSION "message box \"Tarrock\": Invalid Archive File")
  # The window program answers --version and --help on the console it was started from;
  # a wrong argument gets the usage and status 2.
  add_test(NAME tarrock_exe_version COMMAND tarrock --version)
  set_tests_properties(tarrock_exe_version PROPERTIES PASS_REGULAR_EXPRESSION "^tarrock 1\\.6\\.0")
  add_test(NAME tarrock_exe_help COMMAND tarrock --help)
  set_tests_properties(tarrock_exe_help PROPERTIES PASS_REGULAR_EXPRESSION "^usage: tarrock \\[ARCHIVE\\]")
  add_test(NAME tarrock_exe_wrong_argument COMMAND tarrock --bogus)
  set_tests_properties(tarrock_exe_wrong_argument PROPERTIES WILL_FAIL TRUE)
  # The programs that show windows share the run's one Wine desktop, where one window at
  # a time is active and has the keys: they run one after another.
  set_tests_properties(test_win32_about test_win32_frm_main test_win32_frm_big tarrock_exe_smoke_test
                       tarrock_exe_smoke_test_refused PROPERTIES RESOURCE_LOCK wine_desktop)
endif()
