#!/usr/bin/env bash
# Makes the README's screenshots of the Windows windows (docs/screenshots/*-win32.png):
# builds the Windows build, starts a virtual display (Xvfb), runs the window tests
# under Wine on it with TARROCK_SCREENSHOTS set (each test that shows a window worth
# a picture saves one as BMP), converts the pictures to PNG and stops the display.
#   tools/windows_screenshots.sh
set -euo pipefail
TARROCK_ROOT=$(cd "$(dirname "$0")/.." && pwd)
source "$TARROCK_ROOT/cmake/setup.sh"
tarrock_install_packages "$TARROCK_ROOT/.ci/packages-windows" --no-install-recommends
tarrock_install_packages "$TARROCK_ROOT/.ci/packages-screenshots" --no-install-recommends
build="$TARROCK_ROOT/build-windows"
tarrock_build "$build" -DCMAKE_TOOLCHAIN_FILE="$TARROCK_ROOT/cmake/mingw-w64.cmake" -DTARROCK_GUI=OFF

# A prefix of its own: the Wine server of the headless one keeps its null display.
export TARROCK_WINEPREFIX="$build/wine-prefix-display"
scratch=$(mktemp -d)
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$scratch/display" 2>/dev/null &
xvfb=$!
trap 'kill $xvfb 2>/dev/null || true; WINEPREFIX=$TARROCK_WINEPREFIX wineserver -k 2>/dev/null || true; rm -rf "$scratch"' EXIT
for _ in $(seq 100); do [ -s "$scratch/display" ] && break; sleep 0.1; done
[ -s "$scratch/display" ] || { echo "Xvfb did not start" >&2; exit 1; }
export TARROCK_WINE_DISPLAY=":$(head -n1 "$scratch/display")"
mkdir "$scratch/shots"
export TARROCK_SCREENSHOTS="Z:${scratch//\//\\}\\shots"

for program in "$build"/bin/test_win32_*.exe; do
  "$build/wine-run.sh" "$program" >"$scratch/log" 2>&1 || { cat "$scratch/log" >&2; exit 1; }
done

out="$TARROCK_ROOT/docs/screenshots"
mkdir -p "$out"
for bmp in "$scratch"/shots/*.bmp; do
  [ -e "$bmp" ] || { echo "no screenshot was taken" >&2; exit 1; }
  name=$(basename "$bmp" .bmp)
  convert "$bmp" "$scratch/$name.png"
  cp "$scratch/$name.png" "$out/.$name.png.new"
  mv -f "$out/.$name.png.new" "$out/$name.png"
  echo "docs/screenshots/$name.png"
done
