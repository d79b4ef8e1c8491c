# The round trip of generated Lua 4.0 programs through the reference compiler and our
# decompiler: the differential test, and lua40_roundtrip, the long run's program
# (fuzz/lua40_roundtrip.sh runs it over many seeds); the chunks of deep nesting and long
# chains that the decompiler's fuzz target builds, checked against the compiler.
if(TARGET corvane_core)
  add_library(lua40_roundtrip_check STATIC lua40_roundtrip.cpp lua40_shapes.cpp)
  target_link_libraries(lua40_roundtrip_check PUBLIC corvane_core test_support)
  target_include_directories(lua40_roundtrip_check PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})

  tarrock_add_test(lua40_shapes_test
    SOURCES lua40_shapes_test.cpp
    LIBS lua40_roundtrip_check)
  target_compile_definitions(lua40_shapes_test PRIVATE LUA40_REFERENCE_COMPILER="${TARROCK_LUAC40}")

  tarrock_add_test(decompiler_roundtrip_test
    SOURCES decompiler_roundtrip_test.cpp
    LIBS lua40_roundtrip_check)
  target_compile_definitions(decompiler_roundtrip_test PRIVATE
    LUA40_REFERENCE_COMPILER="${TARROCK_LUAC40}"
    LUA40_ROUNDTRIP_KNOWN_FAILURES="${CMAKE_CURRENT_SOURCE_DIR}/data/lua40_roundtrip_known_failures.txt"
    LUA40_CORPUS_DIR="${CMAKE_CURRENT_SOURCE_DIR}/data/lua40")

  if(NOT CMAKE_CROSSCOMPILING)  # the compiler it runs is a Linux program
    add_executable(lua40_roundtrip lua40_roundtrip_main.cpp)
    target_link_libraries(lua40_roundtrip PRIVATE lua40_roundtrip_check)
    target_compile_definitions(lua40_roundtrip PRIVATE LUA40_REFERENCE_COMPILER="${TARROCK_LUAC40}")
  endif()
endif()
