# lua40_fuzz: the chunk loader, listing and decompiler on arbitrary bytes (libFuzzer).
if(TARGET corvane_core AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  add_executable(lua40_fuzz ${CMAKE_CURRENT_SOURCE_DIR}/lua40_fuzz.cpp)
  target_link_libraries(lua40_fuzz PRIVATE corvane_core)
  target_compile_options(lua40_fuzz PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_options(lua40_fuzz PRIVATE -fsanitize=fuzzer,address,undefined)
endif()
# coverage and sanitizers in the library the target drives
if(TARGET lua40_fuzz)
  target_compile_options(corvane_core PRIVATE -fsanitize=fuzzer-no-link,address,undefined)
  target_compile_options(platform PRIVATE -fsanitize=address,undefined)
endif()
