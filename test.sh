#!/usr/bin/env bash
# Builds (installing what is missing) and runs every test; exits non-zero on any failure.
#   ./test.sh             the whole suite, GUI tests on the offscreen platform
#   ./test.sh --sanitize  the same with AddressSanitizer, UndefinedBehaviorSanitizer and
#                         the standard library's bounds checks, built in build-sanitize/;
#                         the first finding stops the test
#   ./test.sh --tsan      the thread pool, extraction, pack and verify tests under
#                         ThreadSanitizer, built in build-tsan/; any race fails the run
#   ./test.sh --windows   the Qt-free targets cross-built for Windows (build-windows/),
#                         their tests run under Wine; extra arguments go to ctest
#                         (e.g. ./test.sh --windows -R test_cli)
set -euo pipefail
TARROCK_ROOT=$(cd "$(dirname "$0")" && pwd)
source "$TARROCK_ROOT/cmake/setup.sh"

if [ "${1:-}" = "--windows" ]; then
  shift
  tarrock_install_packages "$TARROCK_ROOT/.ci/packages-windows" --no-install-recommends
  build="$TARROCK_ROOT/build-windows"
  export WINEPREFIX="$build/wine-prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" LC_ALL=C.UTF-8
  unset DISPLAY WAYLAND_DISPLAY
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    echo "Creating the Wine prefix $WINEPREFIX"
  fi
  start=$SECONDS
  source "$TARROCK_ROOT/cmake/wine_prefix.sh"
  tarrock_wine_prefix
  [ $((SECONDS - start)) -lt 2 ] || echo "Wine prefix made ready in $((SECONDS - start)) s"
  # One Wine server for the whole run, so that each test program starts quickly. Its
  # helper processes start here, detached from the build's and CTest's output pipes
  # (which they would otherwise hold open until the server ends).
  if wineserver -p 2>/dev/null; then  # else one is running already: use it, leave it
    trap 'wineserver -k 2>/dev/null || true' EXIT
  fi
  wine cmd /c exit </dev/null >/dev/null 2>&1
  tarrock_build "$build" -DCMAKE_TOOLCHAIN_FILE="$TARROCK_ROOT/cmake/mingw-w64.cmake" -DTARROCK_GUI=OFF
  ctest --test-dir "$build" --output-on-failure --parallel "$(tarrock_jobs)" "$@"
  exit
fi

tarrock_install_packages
export QT_QPA_PLATFORM=offscreen
if [ "${1:-}" = "--sanitize" ]; then
  build="$TARROCK_ROOT/build-sanitize"
  flags="-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=all -D_GLIBCXX_ASSERTIONS"
  cmake -S "$TARROCK_ROOT" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_C_FLAGS="$flags" \
        -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
        -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=address,undefined"
  cmake --build "$build" --parallel 4
  # Leaks are reported for our code only: .ci/lsan.supp names system libraries.
  export ASAN_OPTIONS="halt_on_error=1:abort_on_error=0:detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1:check_initialization_order=1"
  export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
  export LSAN_OPTIONS="suppressions=$TARROCK_ROOT/.ci/lsan.supp:print_suppressions=0"
  ctest --test-dir "$build" --output-on-failure --parallel 4
  exit
fi
if [ "${1:-}" = "--tsan" ]; then
  build="$TARROCK_ROOT/build-tsan"
  flags="-fsanitize=thread -fno-omit-frame-pointer"
  cmake -S "$TARROCK_ROOT" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARROCK_GUI=OFF \
        -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_C_FLAGS="$flags" \
        -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=thread" -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=thread"
  cmake --build "$build" --parallel "$(tarrock_jobs)" \
        --target test_thread_pool test_deflate_codec test_extract test_cli tarrock-cli
  export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1"
  ctest --test-dir "$build" --output-on-failure --parallel "$(tarrock_jobs)" \
        -R '^(Backends/|ThreadPool|SgaPack|SgaVerify|Extract|Cli|ClsZlib|DeflateCodec)'
  exit
fi
build="$TARROCK_ROOT/build"
tarrock_build "$build"
ctest --test-dir "$build" --output-on-failure --parallel "$(tarrock_jobs)"
