#!/usr/bin/env bash
# Builds (installing what is missing) and runs every test; exits non-zero on any failure.
#   ./test.sh             the whole suite, GUI tests on the offscreen platform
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
    mkdir -p "$WINEPREFIX"
    start=$SECONDS
    wine wineboot -i >/dev/null 2>&1
    wineserver -w
    echo "Wine prefix created in $((SECONDS - start)) s"
  fi
  # One Wine server for the whole run, so that each test program starts quickly. Its
  # helper processes start here, detached from the build's and CTest's output pipes
  # (which they would otherwise hold open until the server ends).
  if wineserver -p 2>/dev/null; then  # else one is running already: use it, leave it
    trap 'wineserver -k 2>/dev/null || true' EXIT
  fi
  wine cmd /c exit </dev/null >/dev/null 2>&1
  tarrock_build "$build" -DCMAKE_TOOLCHAIN_FILE="$TARROCK_ROOT/cmake/mingw-w64.cmake" -DTARROCK_GUI=OFF
  ctest --test-dir "$build" --output-on-failure --parallel "$(nproc)" "$@"
  exit
fi

tarrock_install_packages
build="$TARROCK_ROOT/build"
tarrock_build "$build"
export QT_QPA_PLATFORM=offscreen
ctest --test-dir "$build" --output-on-failure --parallel "$(nproc)"
