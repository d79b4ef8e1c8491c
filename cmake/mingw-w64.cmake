# Toolchain for the Windows build: 64-bit Windows executables from Debian's MinGW-w64
# compilers (g++-mingw-w64-x86-64-posix, the posix threads variant, so std::thread and
# std::mutex are there), linked statically so that an .exe needs no DLL of the
# compiler's beside it. zlib comes from libz-mingw-w64-dev; GoogleTest is built from
# the googletest sources (cmake/windows_cross.cmake); the tests run under Wine.
#   cmake -S . -B build-windows -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake -DTARROCK_GUI=OFF
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(TARROCK_MINGW_TRIPLE x86_64-w64-mingw32)

find_program(CMAKE_C_COMPILER NAMES ${TARROCK_MINGW_TRIPLE}-gcc-posix REQUIRED)
find_program(CMAKE_CXX_COMPILER NAMES ${TARROCK_MINGW_TRIPLE}-g++-posix REQUIRED)
find_program(CMAKE_RC_COMPILER NAMES ${TARROCK_MINGW_TRIPLE}-windres)

# Headers and libraries from the MinGW tree only; programs from the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${TARROCK_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# No libstdc++, libgcc, winpthread or zlib DLL needed at run time.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static")
set(ZLIB_USE_STATIC_LIBS ON)
