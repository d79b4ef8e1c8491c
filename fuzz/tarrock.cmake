# Fuzz targets of the viewer's engine, and fuzz_seeds, which writes their seed corpora
# with the test writers (fuzz_seeds DIR: DIR/<target>/...).
tarrock_add_fuzzer(sga_reader_fuzz SOURCES sga_reader_fuzz.cpp write_guard.cpp)
if(EXISTS ${PROJECT_SOURCE_DIR}/viewer/formats/hw1_reader.h)
  tarrock_add_fuzzer(hw1_reader_fuzz SOURCES hw1_reader_fuzz.cpp write_guard.cpp)
endif()
if(EXISTS ${PROJECT_SOURCE_DIR}/viewer/extract/extract.h)
  tarrock_add_fuzzer(extract_fuzz SOURCES extract_fuzz.cpp write_guard.cpp)
endif()
add_executable(fuzz_seeds ${CMAKE_CURRENT_LIST_DIR}/make_seeds.cpp)
target_link_libraries(fuzz_seeds PRIVATE fuzz_support)
