# The Windows cross build's own pieces, included by the top-level CMakeLists.txt when
# cross-compiling for Windows (cmake/mingw-w64.cmake):
# - GoogleTest built from the googletest sources for the target, under the target names
#   that find_package(GTest) gives a native build;
# - a Wine launcher as the emulator of every executable, so that CTest and the build's
#   own custom commands run the .exe files in a Wine prefix of this build tree.

set(TARROCK_GTEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources built for the target")

# Builds GoogleTest for the target and gives it the names of a native find_package(GTest).
function(tarrock_cross_gtest)
  if(NOT EXISTS ${TARROCK_GTEST_SOURCE}/CMakeLists.txt)
    message(FATAL_ERROR "No GoogleTest sources at ${TARROCK_GTEST_SOURCE} (Debian package googletest)")
  endif()
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
  set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
  add_subdirectory(${TARROCK_GTEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  foreach(lib gtest gtest_main gmock gmock_main)
    target_compile_options(${lib} PRIVATE -w)
    if(NOT TARGET GTest::${lib})
      add_library(GTest::${lib} ALIAS ${lib})
    endif()
  endforeach()
endfunction()

find_program(TARROCK_WINE NAMES wine wine64 REQUIRED)
set(TARROCK_WINE_PREFIX ${CMAKE_BINARY_DIR}/wine-prefix CACHE PATH "Wine prefix the tests run in")
configure_file(${CMAKE_CURRENT_LIST_DIR}/wine_run.sh.in ${CMAKE_BINARY_DIR}/wine-run.sh
               FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                                WORLD_READ WORLD_EXECUTE @ONLY)
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_BINARY_DIR}/wine-run.sh)
