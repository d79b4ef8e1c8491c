# lua40_shapes_fuzz: the decompiler on chunks of deep nesting and long chains (libFuzzer).
if(TARGET corvane_core AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  add_executable(lua40_shapes_fuzz ${CMAKE_CURRENT_SOURCE_DIR}/lua40_shapes_fuzz.cpp
                 ${PROJECT_SOURCE_DIR}/tests/lua40_shapes.cpp)
  target_include_directories(lua40_shapes_fuzz PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(lua40_shapes_fuzz PRIVATE corvane_core)
  target_link_options(lua40_shapes_fuzz PRIVATE -fsanitize=fuzzer)
endif()
