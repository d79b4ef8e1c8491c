/*
 * Small helpers over the Windows API for texts, geometry, fonts and start-up. Sizes in twips and
 * points both go through screenDpi(), which is measured once, so every result uses the same
 * resolution for the life of the process.
 */
#include "win32.h"

#include <cmath>
#include <vector>

namespace platform::win32 {

std::string windowText(HWND window) {
    const int n = GetWindowTextLengthA(window);
    if (n <= 0) return {};
    // One more than the length, for the terminator. The length may be an overestimate, so the
    // string is cut to what GetWindowTextA reports as copied.
    std::vector<char> buffer(static_cast<std::size_t>(n) + 1);
    const int got = GetWindowTextA(window, buffer.data(), n + 1);
    return std::string(buffer.data(), static_cast<std::size_t>(got > 0 ? got : 0));
}

// A string_view need not end in a zero byte, so it is copied into a string first.
void setWindowText(HWND window, std::string_view text) { SetWindowTextA(window, std::string(text).c_str()); }

int screenDpi() {
    static const int dpi = [] {
        HDC screen = GetDC(nullptr);
        int d = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 96;
        if (screen) ReleaseDC(nullptr, screen);
        // 96 is used when there is no screen to ask or it gives no usable value.
        return d > 0 ? d : 96;
    }();
    return dpi;
}

int twips(double value) { return static_cast<int>(std::lround(value * screenDpi() / 1440.0)); }

RECT twipsRect(double left, double top, double width, double height) {
    const int l = twips(left), t = twips(top);
    // Width and height are rounded by themselves, so equal sizes stay equal wherever they lie. At
    // 96 dots per inch, left 100 and width 100 give 7 and 14, while twips(200) would be 13.
    return RECT{l, t, l + twips(width), t + twips(height)};
}

RECT pixelRect(int left, int top, int width, int height) { return RECT{left, top, left + width, top + height}; }

// Negative means the height of the characters without internal leading. At 96 dots per inch, 8
// points are 10.67 pixels, giving -11.
int createFontHeight(double points) { return -static_cast<int>(std::lround(points * screenDpi() / 72.0)); }

HFONT createFont(const char* face, double points, bool bold) {
    // Turned positive here, because createFontOfHeight() negates it again.
    return createFontOfHeight(face, -createFontHeight(points), bold);
}

HFONT createFontOfHeight(const char* face, int pixels, bool bold) {
    LOGFONTA lf{};
    lf.lfHeight = -pixels;
    lf.lfWeight = bold ? FW_BOLD : FW_NORMAL;
    lf.lfCharSet = ANSI_CHARSET;
    lf.lfQuality = DEFAULT_QUALITY;
    lf.lfPitchAndFamily = VARIABLE_PITCH | FF_SWISS;
    // Cuts a long face name to fit the field, terminator included.
    lstrcpynA(lf.lfFaceName, face, LF_FACESIZE);
    return CreateFontIndirectA(&lf);
}

HFONT dialogFont(bool bold) {
    // Both fonts are shared by every caller, so none may delete them.
    static const HFONT plain = createFont(kDialogFace, 8, false);
    static const HFONT strong = createFont(kDialogFace, 8, true);
    return bold ? strong : plain;
}

HICON loadProgramIcon(bool small) {
    return static_cast<HICON>(LoadImageA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(1), IMAGE_ICON,
                                         GetSystemMetrics(small ? SM_CXSMICON : SM_CXICON),
                                         GetSystemMetrics(small ? SM_CYSMICON : SM_CYICON), 0));
}

void initCommonControls() {
    // The static makes the registration run once, however many controls ask for it.
    static const bool done = [] {
        INITCOMMONCONTROLSEX icc{sizeof(INITCOMMONCONTROLSEX), ICC_WIN95_CLASSES | ICC_BAR_CLASSES |
                                                                   ICC_PROGRESS_CLASS | ICC_TREEVIEW_CLASSES |
                                                                   ICC_STANDARD_CLASSES};
        return InitCommonControlsEx(&icc) != FALSE;
    }();
    (void)done;
}

}  // namespace platform::win32
