#pragma once
// The common controls as the windows use them: created at a pixel rectangle with the
// dialog face, and read and written with their own messages (texts are code page 1252
// bytes). Each group of functions takes the control's window handle.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "win32.h"

namespace platform::win32 {

// A child control of parent: windowClass (e.g. WC_BUTTONA, "STATIC") with text, styles
// (WS_CHILD | WS_VISIBLE are added), the rectangle in parent's client pixels and the
// control id its commands and notifications carry. Throws AppError when it cannot.
HWND createControl(HWND parent, const char* windowClass, std::string_view text, DWORD style, DWORD exStyle,
                   const RECT& rect, int id, HFONT font = dialogFont());

// Any control.
bool isEnabled(HWND control);
void setEnabled(HWND control, bool enabled);
bool isVisible(HWND control);
// The width in pixels of text in the control's font.
int textWidth(HWND control, std::string_view text);
// The height in pixels of text in the control's font, broken into lines of width pixels
// (at spaces, and inside a word longer than a line).
int wrappedTextHeight(HWND control, std::string_view text, int width);
// The control's rectangle in its parent's client pixels.
RECT controlRect(HWND control);
void moveControl(HWND control, const RECT& rect);
// Turns the control's painting off while many changes are made, then on with one repaint.
class RedrawOff {
public:
    explicit RedrawOff(HWND control);
    ~RedrawOff();
    RedrawOff(const RedrawOff&) = delete;
    RedrawOff& operator=(const RedrawOff&) = delete;

private:
    HWND control_;
};

// Check boxes (BS_AUTOCHECKBOX) and push buttons.
bool isChecked(HWND checkBox);
void setChecked(HWND checkBox, bool checked);
// Presses a button as a click would: its parent gets BN_CLICKED.
void click(HWND button);
bool isDefaultButton(HWND button);

// List boxes. A path list (LBS_OWNERDRAWFIXED | LBS_HASSTRINGS, as pathListStyle) shows
// each entry on one line, a path too long for it shortened in the middle so that its
// last part, the file name, stays in sight; its parent hands it WM_MEASUREITEM and
// WM_DRAWITEM through measurePathItem and drawPathItem.
namespace listbox {
inline constexpr DWORD kPathListStyle = LBS_OWNERDRAWFIXED | LBS_HASSTRINGS | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT |
                                        WS_VSCROLL | WS_TABSTOP;
void measurePathItem(MEASUREITEMSTRUCT& item, HFONT font);
void drawPathItem(const DRAWITEMSTRUCT& item);
// Follows a new font of the list: its items' height.
void setItemHeightFor(HWND list, HFONT font);
void clear(HWND list);
// Appends every text, in order, with painting off.
void append(HWND list, const std::vector<std::string>& texts);
int count(HWND list);
std::string text(HWND list, int index);
std::vector<std::string> texts(HWND list);
int selected(HWND list);  // -1 when none
void select(HWND list, int index);
}  // namespace listbox

// Progress bars.
namespace progress {
void setRange(HWND bar, int minimum, int maximum);
std::pair<int, int> range(HWND bar);
void setValue(HWND bar, int value);
int value(HWND bar);
}  // namespace progress

// Status bars: the text of the first part, which is also its tip (shown by Windows,
// with SBARS_TOOLTIPS, while the part is too narrow for the text; Wine shows none).
namespace statusbar {
void setText(HWND bar, std::string_view text);
std::string text(HWND bar);
}  // namespace statusbar

// Multi-line edit controls (the log box): appends text at the end, keeping the caret
// there, without a length limit.
namespace edit {
void removeLimit(HWND box);
void append(HWND box, std::string_view text);
void clear(HWND box);
bool isReadOnly(HWND box);
}  // namespace edit

}  // namespace platform::win32
