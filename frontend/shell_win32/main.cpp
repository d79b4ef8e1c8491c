// Mirelund: scans a tree of extracted game data for compiled Lua scripts of the kinds
// ticked and hands them, one by one, to the decompiler library (Corvane.dll, created
// through COM).
#include "frm_main.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int show) {
    frmMain window;  // shows the start-up warning first
    window.show(show);
    return platform::win32::runMessageLoop();
}
