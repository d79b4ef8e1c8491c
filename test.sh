#!/usr/bin/env bash
# Builds (installing what is missing) and runs every test; exits non-zero on any failure.
#   ./test.sh             the whole suite, GUI tests on the offscreen platform
#   ./test.sh --sanitize  the same with AddressSanitizer, UndefinedBehaviorSanitizer and
#                         the standard library's bounds checks, built in build-sanitize/;
#                         the first finding stops the test
set -euo pipefail
TARROCK_ROOT=$(cd "$(dirname "$0")" && pwd)
source "$TARROCK_ROOT/cmake/setup.sh"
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
build="$TARROCK_ROOT/build"
tarrock_build "$build"
ctest --test-dir "$build" --output-on-failure --parallel "$(nproc)"
