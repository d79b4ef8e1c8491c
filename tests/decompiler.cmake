# Tests of the Lua 4.0 decompiler (loader, listing, decompiler, command).
if(TARGET corvane_core)
  tarrock_add_test(decompiler_corpus_test
    SOURCES decompiler_corpus_test.cpp
    LIBS corvane_core)
  target_compile_definitions(decompiler_corpus_test PRIVATE
    CORVANE_CORPUS_DIR="${CMAKE_CURRENT_SOURCE_DIR}/data/lua40"
    LUA40_REFERENCE_COMPILER="${TARROCK_LUAC40}")
endif()
if(TARGET corvane_core)
  tarrock_add_test(decompiler_loader_test
    SOURCES decompiler_loader_test.cpp
    LIBS corvane_core)
  target_compile_definitions(decompiler_loader_test PRIVATE
    CORVANE_CORPUS_DIR="${CMAKE_CURRENT_SOURCE_DIR}/data/lua40"
    CORVANE_FUZZ_DIR="${CMAKE_CURRENT_SOURCE_DIR}/data/lua40_fuzz")
endif()
if(TARGET corvane)
  tarrock_add_test(decompiler_cli_test SOURCES decompiler_cli_test.cpp)
  add_dependencies(decompiler_cli_test corvane)
  target_compile_definitions(decompiler_cli_test PRIVATE
    CORVANE_CORPUS_DIR="${CMAKE_CURRENT_SOURCE_DIR}/data/lua40"
    CORVANE_PROGRAM="$<TARGET_FILE:corvane>")
endif()
