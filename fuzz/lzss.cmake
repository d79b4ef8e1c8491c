# The LZSS expander of Homeworld 1 entries, against a plain model of its window.
if(EXISTS ${PROJECT_SOURCE_DIR}/viewer/extract/lzss.h)
  tarrock_add_fuzzer(lzss_fuzz SOURCES lzss_fuzz.cpp)
endif()
