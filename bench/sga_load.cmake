# The SGA load benchmark (bench/run.sh drives it): the largest catalogue the layout
# holds, written with the test writer and loaded through do-nothing events.
add_executable(bench_sga_load ${CMAKE_CURRENT_LIST_DIR}/sga_load_bench.cpp
               ${PROJECT_SOURCE_DIR}/tests/support/sga_writer.cpp)
target_include_directories(bench_sga_load PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
target_link_libraries(bench_sga_load PRIVATE viewer_engine ZLIB::ZLIB)
