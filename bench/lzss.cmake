# The LZSS expander's speed on one core (bench/run.sh drives it), with the test
# encoder's streams.
if(EXISTS ${PROJECT_SOURCE_DIR}/viewer/extract/lzss.h)
  add_executable(bench_lzss ${CMAKE_CURRENT_LIST_DIR}/lzss_bench.cpp
                 ${PROJECT_SOURCE_DIR}/tests/support/lzss_encoder.cpp)
  target_include_directories(bench_lzss PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
  target_link_libraries(bench_lzss PRIVATE viewer_engine ZLIB::ZLIB)
endif()
