#!/usr/bin/env bash
# Builds (installing what is missing) and starts a program:
#   ./run.sh              Tarrock, the archive viewer
#   ./run.sh mirelund     Mirelund, the batch front-end
#   ./run.sh cli ARGS...  tarrock-cli with ARGS
#   ./run.sh corvane ARGS...  the decompiler's command line
#   ./run.sh --windows [mirelund|cli ARGS...|corvane ARGS...]  the Windows build's
#                                  programs under Wine (the windows on $DISPLAY)
set -euo pipefail
TARROCK_ROOT=$(cd "$(dirname "$0")" && pwd)
source "$TARROCK_ROOT/cmake/setup.sh"
if [ "${1:-}" = "--windows" ]; then
  shift
  tarrock_install_packages "$TARROCK_ROOT/.ci/packages-windows" --no-install-recommends
  build="$TARROCK_ROOT/build-windows"
  tarrock_build "$build" -DCMAKE_TOOLCHAIN_FILE="$TARROCK_ROOT/cmake/mingw-w64.cmake" -DTARROCK_GUI=OFF >&2
  export TARROCK_WINE_DISPLAY="${DISPLAY:-}"
  case "${1:-}" in
    cli) shift; exec "$build/wine-run.sh" "$build/bin/tarrock-cli.exe" "$@" ;;
    corvane) shift; exec "$build/wine-run.sh" "$build/bin/corvane.exe" "$@" ;;
    mirelund) shift; exec "$build/wine-run.sh" "$build/bin/mirelund.exe" "$@" ;;
    *) exec "$build/wine-run.sh" "$build/bin/tarrock.exe" "$@" ;;
  esac
fi
tarrock_install_packages
tarrock_build "$TARROCK_ROOT/build" >&2
bin="$TARROCK_ROOT/build/bin"
case "${1:-}" in
  mirelund) shift; exec "$bin/mirelund" "$@" ;;
  cli) shift; exec "$bin/tarrock-cli" "$@" ;;
  corvane) shift; exec "$bin/corvane" "$@" ;;
  *) exec "$bin/tarrock" "$@" ;;
esac
