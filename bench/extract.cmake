# The extraction benchmark (bench/extract_bench.sh): a corpus and archive generator,
# and a terminal driver for Extract all.
add_executable(extract_corpus ${CMAKE_CURRENT_LIST_DIR}/extract_corpus.cpp)
target_link_libraries(extract_corpus PRIVATE ZLIB::ZLIB)
add_executable(extract_driver ${CMAKE_CURRENT_LIST_DIR}/extract_driver.cpp)
target_link_libraries(extract_driver PRIVATE viewer_engine)
