# Mirelund: the directory listing and object creation of platform/, the scan, the
# batch, the window and the decompiler backend library.
if(TARROCK_GUI)
  find_package(Qt6 REQUIRED COMPONENTS Test)
endif()
add_library(com_test_object SHARED com_test_object.cpp)
target_link_libraries(com_test_object PRIVATE platform)
add_library(com_test_no_entry SHARED com_test_no_entry.cpp)

tarrock_add_test(test_dir_listing SOURCES dir_listing_test.cpp LIBS platform)
tarrock_add_test(test_mirelund_scan SOURCES mirelund_scan_test.cpp LIBS mirelund_core)
tarrock_add_test(test_mirelund_batch SOURCES mirelund_batch_test.cpp LIBS mirelund_core corvane_interface)
tarrock_add_test(test_mirelund_window_logic SOURCES mirelund_window_logic_test.cpp LIBS mirelund_core corvane_interface)
tarrock_program_version(test_mirelund_window_logic 2 0 0)
tarrock_add_test(test_com SOURCES com_test.cpp LIBS platform mirelund_core corvane_interface)
add_dependencies(test_com com_test_object com_test_no_entry corvane_backend)
if(NOT WIN32)  # the backend's tests start decompiler commands through a POSIX shell
  tarrock_add_test(test_corvane_backend SOURCES corvane_backend_test.cpp LIBS corvane_backend_impl mirelund_core platform)
  add_dependencies(test_corvane_backend corvane_backend)
  target_compile_definitions(test_corvane_backend PRIVATE CORVANE_CORPUS_DIR="${CMAKE_CURRENT_SOURCE_DIR}/data/lua40")
  # The library's calls over a built-in decompiler that crashes or hangs on request.
  set(corvane_backend_dir ${PROJECT_SOURCE_DIR}/decompiler/backend)
  add_library(corvane_backend_failing STATIC ${corvane_backend_dir}/chunk_header.cpp
              ${corvane_backend_dir}/command_words.cpp ${corvane_backend_dir}/decompile_script.cpp
              ${corvane_backend_dir}/native_child.cpp failing_native_engine.cpp)
  target_include_directories(corvane_backend_failing PUBLIC ${corvane_backend_dir})
  target_link_libraries(corvane_backend_failing PUBLIC corvane_interface platform PRIVATE corvane_core)
  tarrock_add_test(test_corvane_isolation SOURCES corvane_isolation_test.cpp LIBS corvane_backend_failing platform)
endif()
# The built-in decompiler run by the library in a program of its own (as on Windows):
# corvane itself, and a program over the decompiler that fails on request.
add_executable(failing_decompiler_child failing_child_main.cpp
               ${PROJECT_SOURCE_DIR}/decompiler/backend/native_child.cpp failing_native_engine.cpp)
target_include_directories(failing_decompiler_child PRIVATE ${PROJECT_SOURCE_DIR}/decompiler/backend)
target_link_libraries(failing_decompiler_child PRIVATE corvane_interface corvane_core platform)
tarrock_add_test(test_corvane_child SOURCES corvane_child_test.cpp LIBS corvane_backend_impl corvane_core platform)
add_dependencies(test_corvane_child failing_decompiler_child corvane)
target_compile_definitions(test_corvane_child PRIVATE CORVANE_CORPUS_DIR="${CMAKE_CURRENT_SOURCE_DIR}/data/lua40"
                           FAILING_CHILD="$<TARGET_FILE_NAME:failing_decompiler_child>"
                           CORVANE_PROGRAM="$<TARGET_FILE_NAME:corvane>")
if(TARROCK_GUI)
  tarrock_add_test(test_frm_main OWN_MAIN SOURCES frm_main_test.cpp LIBS mirelund_window corvane_interface Qt6::Test)
  tarrock_program_version(test_frm_main 2 0 0)
  add_dependencies(test_frm_main corvane_backend)
  # The README's pictures of Mirelund, from the window's offscreen test run.
  add_custom_target(mirelund_screenshots
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_SOURCE_DIR}/docs
    COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen TARROCK_SCREENSHOTS=${PROJECT_SOURCE_DIR}/docs
            $<TARGET_FILE:test_frm_main> --gtest_filter=FrmMainTest.Screenshots
    DEPENDS test_frm_main VERBATIM)
endif()
