#pragma once
// Pictures of windows as the screen shows them, for the README's screenshots.
#include <string>

#include "win32.h"

namespace platform::win32 {

// Lets the window be painted (messages handled for a moment, as a display shows a new
// window with some delay), then copies its frame from the screen into a 24-bit BMP
// file. False when the window or the file cannot be had.
bool saveWindowPicture(HWND window, const std::string& bmpPath);

}  // namespace platform::win32
