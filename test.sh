#!/usr/bin/env bash
# Builds (installing what is missing) and runs every test; exits non-zero on any failure.
#   ./test.sh             the whole suite, GUI tests on the offscreen platform
set -euo pipefail
TARROCK_ROOT=$(cd "$(dirname "$0")" && pwd)
source "$TARROCK_ROOT/cmake/setup.sh"
tarrock_install_packages
build="$TARROCK_ROOT/build"
tarrock_build "$build"
export QT_QPA_PLATFORM=offscreen
ctest --test-dir "$build" --output-on-failure --parallel "$(nproc)"
