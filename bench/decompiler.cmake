# corvane_bench: decompiles a directory of chunks many times over (bench/decompiler.sh).
if(TARGET corvane_core)
  add_executable(corvane_bench ${CMAKE_CURRENT_SOURCE_DIR}/decompiler_bench.cpp)
  target_link_libraries(corvane_bench PRIVATE corvane_core)
endif()
