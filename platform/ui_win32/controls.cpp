/*
 * Wraps the window messages of child controls in plain functions, so that callers pass and get
 * strings, ints and bools. The functions keep no state of their own: what they report is read from
 * the control at each call. Text to be measured or drawn uses the font the control returns for
 * WM_GETFONT. The path list draws its own rows, so its row height and its drawing both have to
 * follow that font.
 */
#include "controls.h"

#include <algorithm>

#include "errors.h"

namespace platform::win32 {

HWND createControl(HWND parent, const char* windowClass, std::string_view text, DWORD style, DWORD exStyle,
                   const RECT& rect, int id, HFONT font) {
    initCommonControls();
    // The copy into a std::string supplies the terminating NUL that a string_view may lack. For a
    // child window the menu argument carries the control id.
    HWND control = CreateWindowExA(exStyle, windowClass, std::string(text).c_str(), style | WS_CHILD | WS_VISIBLE,
                                   rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, parent,
                                   reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleA(nullptr),
                                   nullptr);
    if (!control) throw AppError(std::string("cannot create a control of the class ") + windowClass);
    if (font) SendMessageA(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    return control;
}

bool isEnabled(HWND control) { return IsWindowEnabled(control) != FALSE; }
void setEnabled(HWND control, bool enabled) { EnableWindow(control, enabled ? TRUE : FALSE); }
bool isVisible(HWND control) { return IsWindowVisible(control) != FALSE; }

int textWidth(HWND control, std::string_view text) {
    HDC dc = GetDC(control);
    // A fresh device context holds the system font, so the control's font is selected for
    // measuring. The old one is put back before the context is released.
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageA(control, WM_GETFONT, 0, 0)));
    SIZE size{};
    GetTextExtentPoint32A(dc, text.data(), static_cast<int>(text.size()), &size);
    SelectObject(dc, old);
    ReleaseDC(control, dc);
    return static_cast<int>(size.cx);
}

int wrappedTextHeight(HWND control, std::string_view text, int width) {
    HDC dc = GetDC(control);
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageA(control, WM_GETFONT, 0, 0)));
    // DT_CALCRECT draws nothing and moves the bottom of r down to fit the wrapped lines, so the
    // height is read from r afterwards. A width of zero or less is measured as 1 pixel.
    RECT r{0, 0, std::max(width, 1), 0};
    DrawTextA(dc, text.data(), static_cast<int>(text.size()), &r,
              DT_CALCRECT | DT_WORDBREAK | DT_EDITCONTROL | DT_NOPREFIX);
    SelectObject(dc, old);
    ReleaseDC(control, dc);
    return static_cast<int>(r.bottom - r.top);
}

RECT controlRect(HWND control) {
    RECT r{};
    GetWindowRect(control, &r);
    // A RECT is laid out as two points, so both corners are converted in one call. The result is
    // in the coordinates moveControl takes.
    MapWindowPoints(HWND_DESKTOP, GetParent(control), reinterpret_cast<POINT*>(&r), 2);
    return r;
}

void moveControl(HWND control, const RECT& r) {
    MoveWindow(control, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
}

// Two of these on the same control do not nest: the end of the inner one turns painting on again
// while the outer one still lives.
RedrawOff::RedrawOff(HWND control) : control_(control) { SendMessageA(control_, WM_SETREDRAW, FALSE, 0); }
RedrawOff::~RedrawOff() {
    SendMessageA(control_, WM_SETREDRAW, TRUE, 0);
    // Turning painting on does not draw what changed meanwhile, so the whole control is marked for
    // repainting.
    InvalidateRect(control_, nullptr, TRUE);
}

bool isChecked(HWND checkBox) { return SendMessageA(checkBox, BM_GETCHECK, 0, 0) == BST_CHECKED; }
void setChecked(HWND checkBox, bool checked) {
    SendMessageA(checkBox, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}
void click(HWND button) { SendMessageA(button, BM_CLICK, 0, 0); }
bool isDefaultButton(HWND button) {
    // The button kind is a number in the low bits of the style, not a flag of its own, so the bits
    // are masked out and compared as a whole.
    return (GetWindowLongPtrA(button, GWL_STYLE) & BS_TYPEMASK) == BS_DEFPUSHBUTTON;
}

namespace listbox {
namespace {
int lineHeight(HFONT font) {
    // Measures on the screen's context because no list handle is needed for it: WM_MEASUREITEM
    // arrives while the list is still being created.
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, font ? font : dialogFont());
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    // Two pixels of air are added to the font's height: a 13-pixel font gives rows of 15.
    return tm.tmHeight + 2;
}
}  // namespace

void measurePathItem(MEASUREITEMSTRUCT& item, HFONT font) { item.itemHeight = static_cast<UINT>(lineHeight(font)); }

// Index 0 stands for the whole list, since the rows of a LBS_OWNERDRAWFIXED list share one height.
void setItemHeightFor(HWND list, HFONT font) { SendMessageA(list, LB_SETITEMHEIGHT, 0, lineHeight(font)); }

void drawPathItem(const DRAWITEMSTRUCT& item) {
    // An empty list that has the focus asks for item -1, which has no text to fetch.
    if (item.itemID == static_cast<UINT>(-1)) return;
    const bool selected = (item.itemState & ODS_SELECTED) != 0;
    FillRect(item.hDC, &item.rcItem, GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
    std::string shown = text(item.hwndItem, static_cast<int>(item.itemID));
    SetBkMode(item.hDC, TRANSPARENT);
    SetTextColor(item.hDC, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    HGDIOBJ old = SelectObject(item.hDC, reinterpret_cast<HFONT>(SendMessageA(item.hwndItem, WM_GETFONT, 0, 0)));
    RECT r = item.rcItem;
    // The text alone is inset by 2 pixels on both sides; the background and the focus frame use
    // the full row.
    r.left += 2;
    r.right -= 2;
    DrawTextA(item.hDC, shown.c_str(), static_cast<int>(shown.size()), &r,
              DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_PATH_ELLIPSIS);
    SelectObject(item.hDC, old);
    if (item.itemState & ODS_FOCUS) DrawFocusRect(item.hDC, &item.rcItem);
}

void clear(HWND list) { SendMessageA(list, LB_RESETCONTENT, 0, 0); }
void append(HWND list, const std::vector<std::string>& texts) {
    // Lives to the end of the function, so the list repaints once after the last text.
    RedrawOff quiet(list);
    for (const std::string& t : texts) SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t.c_str()));
}
int count(HWND list) { return static_cast<int>(SendMessageA(list, LB_GETCOUNT, 0, 0)); }
std::string text(HWND list, int index) {
    const LRESULT n = SendMessageA(list, LB_GETTEXTLEN, static_cast<WPARAM>(index), 0);
    if (n == LB_ERR) return {};
    // LB_GETTEXTLEN leaves out the terminating NUL but LB_GETTEXT writes it, hence one byte more,
    // which the resize below cuts off. An index out of range yields an empty string.
    std::string s(static_cast<std::size_t>(n) + 1, '\0');
    const LRESULT got = SendMessageA(list, LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(s.data()));
    s.resize(got == LB_ERR ? 0 : static_cast<std::size_t>(got));
    return s;
}
std::vector<std::string> texts(HWND list) {
    std::vector<std::string> out;
    for (int i = 0, n = count(list); i < n; ++i) out.push_back(text(list, i));
    return out;
}
int selected(HWND list) {
    const LRESULT i = SendMessageA(list, LB_GETCURSEL, 0, 0);
    return i == LB_ERR ? -1 : static_cast<int>(i);
}
// An index of -1 clears the selection, matching what selected returns for none.
void select(HWND list, int index) { SendMessageA(list, LB_SETCURSEL, static_cast<WPARAM>(index), 0); }
}  // namespace listbox

namespace progress {
void setRange(HWND bar, int minimum, int maximum) { SendMessageA(bar, PBM_SETRANGE32, minimum, maximum); }
std::pair<int, int> range(HWND bar) {
    PBRANGE r{};
    // FALSE affects just the message's return value; both limits arrive through r.
    SendMessageA(bar, PBM_GETRANGE, FALSE, reinterpret_cast<LPARAM>(&r));
    return {r.iLow, r.iHigh};
}
void setValue(HWND bar, int value) { SendMessageA(bar, PBM_SETPOS, static_cast<WPARAM>(value), 0); }
int value(HWND bar) { return static_cast<int>(SendMessageA(bar, PBM_GETPOS, 0, 0)); }
}  // namespace progress

namespace statusbar {
void setText(HWND bar, std::string_view text) {
    const std::string t(text);
    SendMessageA(bar, SB_SETTEXTA, 0, reinterpret_cast<LPARAM>(t.c_str()));
    SendMessageA(bar, SB_SETTIPTEXTA, 0, reinterpret_cast<LPARAM>(t.c_str()));
}
std::string text(HWND bar) {
    // The low word is the length; the high word tells how the part is drawn and must not be
    // counted.
    const LRESULT n = LOWORD(SendMessageA(bar, SB_GETTEXTLENGTHA, 0, 0));
    std::string s(static_cast<std::size_t>(n) + 1, '\0');
    SendMessageA(bar, SB_GETTEXTA, 0, reinterpret_cast<LPARAM>(s.data()));
    s.resize(static_cast<std::size_t>(n));
    return s;
}
}  // namespace statusbar

namespace edit {
// Zero asks for the largest limit the control supports, not for an empty box.
void removeLimit(HWND box) { SendMessageA(box, EM_SETLIMITTEXT, 0, 0); }
void append(HWND box, std::string_view text) {
    const std::string t(text);
    const LRESULT end = GetWindowTextLengthA(box);
    // An empty selection at the end makes EM_REPLACESEL insert there without overwriting anything.
    // FALSE keeps the insertion out of the undo buffer.
    SendMessageA(box, EM_SETSEL, static_cast<WPARAM>(end), end);
    SendMessageA(box, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(t.c_str()));
}
void clear(HWND box) { SetWindowTextA(box, ""); }
bool isReadOnly(HWND box) { return (GetWindowLongPtrA(box, GWL_STYLE) & ES_READONLY) != 0; }
}  // namespace edit

}  // namespace platform::win32
