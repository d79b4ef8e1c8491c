# Sourced by test.sh and the build's wine-run.sh: makes the Wine prefix $WINEPREFIX
# ready for our programs, once. A new prefix is made with wineboot; then Wine is told to
# draw windows on the X display when there is one and on its null display driver
# otherwise ("x11,null"), so the window tests need no display, and to draw the windows'
# frames itself (no window manager runs under Xvfb for the screenshots). Wine's own
# faces (Tahoma, Marlett for the caption buttons; Debian package fonts-wine) are linked
# into the prefix's Fonts folder, where Debian's Wine 8 looks for them.
#   tarrock_wine_prefix [WINE]
tarrock_wine_prefix() {
  local wine=${1:-wine}
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    mkdir -p "$WINEPREFIX"
    "$wine" wineboot -i >/dev/null 2>&1
    wineserver -w 2>/dev/null || true
  fi
  local font
  for font in /usr/share/wine/fonts/*.ttf; do
    [ -e "$font" ] || continue
    [ -e "$WINEPREFIX/drive_c/windows/Fonts/${font##*/}" ] || ln -s "$font" "$WINEPREFIX/drive_c/windows/Fonts/"
  done
  if ! grep -qs '"Graphics"="x11,null"' "$WINEPREFIX/user.reg"; then
    "$wine" reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d x11,null /f >/dev/null 2>&1
    "$wine" reg add 'HKCU\Software\Wine\X11 Driver' /v Decorated /d N /f >/dev/null 2>&1
    # The desktop chooses its driver when it starts: with the next Wine server.
    wineserver -w 2>/dev/null || true
  fi
}
