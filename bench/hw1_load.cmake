# Loading a large Homeworld 1 catalogue through the engine and through the window.
if(TARGET test_support)
  add_executable(bench_hw1_load ${CMAKE_CURRENT_LIST_DIR}/hw1_load_bench.cpp)
  target_link_libraries(bench_hw1_load PRIVATE test_support viewer_engine)
  if(TARGET viewer_shell)
    target_link_libraries(bench_hw1_load PRIVATE viewer_shell)
    target_compile_definitions(bench_hw1_load PRIVATE TARROCK_BENCH_WINDOW=1)
  endif()
endif()
