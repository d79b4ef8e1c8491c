#pragma once
// The Windows API as our windows use it: the 8-bit ("A") calls with texts as code page
// 1252 bytes, as the rest of the Windows build does; geometry in twips turned into
// pixels at the screen's resolution; the dialog face the windows are drawn with.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
// These follow windows.h.
#include <commctrl.h>
#include <commdlg.h>

#include <string>
#include <string_view>

namespace platform::win32 {

// A window's or control's text.
std::string windowText(HWND window);
void setWindowText(HWND window, std::string_view text);

// Twips (1,440 to the inch) as pixels at the screen's resolution, rounded to the
// nearest: 15 twips to a pixel at 96 dots per inch.
int screenDpi();
int twips(double value);
RECT twipsRect(double left, double top, double width, double height);
// A rectangle in pixels from its left, top, width and height.
RECT pixelRect(int left, int top, int width, int height);

// The system's dialog face (MS Shell Dlg: MS Sans Serif's TrueType form on Windows,
// Tahoma under Wine) at 8 points, plain or bold: the face the windows' controls use.
// Made once and kept for the program's life.
inline constexpr const char* kDialogFace = "MS Shell Dlg";
HFONT dialogFont(bool bold = false);
// A font of the given face, size in points and weight; the caller deletes it.
HFONT createFont(const char* face, double points, bool bold);
// The same with the height of its characters in pixels; the height in pixels (as a
// negative font height) of a size in points at the screen's resolution.
HFONT createFontOfHeight(const char* face, int pixels, bool bold);
int createFontHeight(double points);

// The program's icon (its first icon resource) at the system's size for window
// captions (small) or the task switcher; the caller destroys it.
HICON loadProgramIcon(bool small);

// Registers the common controls the windows use (once).
void initCommonControls();

}  // namespace platform::win32
