# Mirelund's script scan against find: bench/scan_bench.sh drives it.
add_executable(scan_bench ${CMAKE_CURRENT_LIST_DIR}/scan_bench.cpp)
target_link_libraries(scan_bench PRIVATE mirelund_core)
