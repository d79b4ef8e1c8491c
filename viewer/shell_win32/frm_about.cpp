/*
 * Shows the About box as one modeless window on the Windows API. ShowAbout brings an open box
 * forward, or builds a new one: the constructor creates the window and its controls, Form_Load
 * fills in texts, and only then is it shown. The buttons and Esc arrive through the command
 * handlers set in the constructor, while painting and colours go through handleMessage.
 */
#include "frm_about.h"

#include "about_box.h"
#include "controls.h"
#include "dialogs.h"
#include "registry.h"

namespace win = platform::win32;

namespace {

std::unique_ptr<frmAbout>& theBox() {
    // Owns the box beyond the closing of its window, until the next box replaces it or the program
    // ends.
    static std::unique_ptr<frmAbout> box;
    return box;
}

// The hidden window that owns the box: an owned window is left out of the task bar,
// and this owner outlives the main window.
HWND hiddenOwner() {
    // Created on the first call and reused after that. It has no WS_VISIBLE style and no size, so
    // it never appears.
    static HWND owner = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                                        GetModuleHandleA(nullptr), nullptr);
    return owner;
}

}  // namespace

frmAbout* frmAbout::openInstance() {
    frmAbout* box = theBox().get();
    // The pointer alone proves nothing: closing destroys the window but keeps the object, so the
    // window itself must be tested.
    return box && box->exists() ? box : nullptr;
}

frmAbout* frmAbout::ShowAbout() {
    frmAbout* box = openInstance();
    if (!box) {
        // The new box is built before reset deletes the closed one, whose destructor then frees
        // its font and icon.
        theBox().reset(new frmAbout());
        box = theBox().get();
        box->Form_Load();
        box->show();
        SetFocus(box->cmdOK);
    }
    SetForegroundWindow(box->hwnd());
    BringWindowToTop(box->hwnd());
    return box;
}

frmAbout::frmAbout() {
    win::WindowSpec spec;
    spec.ClassName = "frmAbout";
    spec.Caption = kAboutCaption;
    spec.Style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
    spec.ExStyle = WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT;
    spec.ClientWidth = win::twips(6735);
    spec.ClientHeight = win::twips(3630);
    spec.Centred = true;
    spec.Owner = hiddenOwner();
    create(spec);
    HWND w = hwnd();

    // Loaded without LR_SHARED, so the icon belongs to this object and the destructor must destroy
    // it. It is null if the program has no icon resource 1.
    picture_ = static_cast<HICON>(LoadImageA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(1), IMAGE_ICON,
                                             win::twips(780), win::twips(780), LR_DEFAULTCOLOR));
    // In tab order: OK first, then System Info; the rest takes no focus from Tab.
    cmdOK = win::createControl(w, WC_BUTTONA, "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 0,
                               win::twipsRect(5085, 2625, 1467, 345), kOkId);
    cmdSysInfo = win::createControl(w, WC_BUTTONA, "&System Info...", BS_PUSHBUTTON | WS_TABSTOP, 0,
                                    win::twipsRect(5100, 3075, 1452, 345), kSysInfoId);
    picIcon = win::createControl(w, WC_STATICA, "", SS_ICON | SS_CENTERIMAGE | SS_REALSIZECONTROL, 0,
                                 win::twipsRect(240, 240, 780, 780), 102, nullptr);
    // The control only borrows the icon; setting it does not hand over ownership.
    if (picture_) SendMessageA(picIcon, STM_SETICON, reinterpret_cast<WPARAM>(picture_), 0);
    titleFont_ = win::createFont(win::kDialogFace, 13.5, true);  // MS Sans Serif on Windows
    Text1 = win::createControl(w, WC_EDITA, kAboutTitle, ES_READONLY | ES_AUTOHSCROLL, 0,
                               win::twipsRect(1080, 240, 5535, 495), 103, titleFont_);
    lblVersion = win::createControl(w, WC_STATICA, "", SS_LEFT | SS_NOPREFIX, 0, win::twipsRect(1050, 780, 5535, 225), 104);
    lblDescription = win::createControl(w, WC_STATICA, "", SS_LEFT | SS_NOPREFIX, 0,
                                        win::twipsRect(1050, 1125, 5535, 1170), 105);
    lblDisclaimer = win::createControl(w, WC_STATICA, aboutDisclaimerText(), SS_LEFT | SS_NOPREFIX, 0,
                                       win::twipsRect(240, 2625, 4695, 825), 106);

    onCommand(kOkId, [this] { cmdOK_Click(); });
    onCommand(IDCANCEL, [this] { cmdOK_Click(); });  // Esc and the close box
    onCommand(kSysInfoId, [this] { cmdSysInfo_Click(); });
    // Enter leads to OK and Esc to IDCANCEL, and both commands run the same handler.
    setDialogKeys(kOkId, IDCANCEL);
}

frmAbout::~frmAbout() {
    // The window goes first, because its controls still use the font and the icon released below.
    destroy();
    if (titleFont_) DeleteObject(titleFont_);
    if (picture_) DestroyIcon(picture_);
}

void frmAbout::Form_Load() {
    // The version and description labels were created empty and get their text here, before the
    // box is shown; the disclaimer was set at creation.
    win::setWindowText(lblVersion, aboutVersionText());
    win::setWindowText(lblDescription, aboutDescriptionText());
}

// OK, Enter and Esc: the box is unloaded.
void frmAbout::cmdOK_Click() { destroy(); }

void frmAbout::cmdSysInfo_Click() { StartSysInfo(); }

void frmAbout::StartSysInfo() {
    // No whenUnnamed function is passed, so a registry that names neither place gives false and
    // leads to the message.
    if (!startSysInfo([](const std::string& path) { return win::startProgram(path); }))
        win::messageBox(hwnd(), {kSysInfoUnavailable, kAboutTitle, win::MessageButtons::Ok, win::MessageAnswer::Ok});
}

bool frmAbout::GetKeyValue(std::int32_t KeyRoot, const std::string& KeyName, const std::string& SubKeyRef,
                           std::string& KeyVal) {
    return platform::registry::getKeyValue(KeyRoot, KeyName, SubKeyRef, KeyVal);
}

void frmAbout::paintLines(HDC dc) {
    // Line1 (1): grey, one pixel, (225, 2430) to (6600, 2430).
    RECT grey{win::twips(225), win::twips(2430), win::twips(6600) + 1, win::twips(2430) + 1};
    // This brush is created for each painting and must be deleted again, or every repaint would
    // leak one. The stock white brush below needs no deletion.
    HBRUSH greyBrush = CreateSolidBrush(RGB(128, 128, 128));
    FillRect(dc, &grey, greyBrush);
    DeleteObject(greyBrush);
    // Line1 (0): white, two pixels, (240, 2445) to (6600, 2445).
    RECT white{win::twips(240), win::twips(2445), win::twips(6600) + 1, win::twips(2445) + 2};
    // FillRect leaves out the right and bottom edges, hence the added 1 and 2. At 15 twips to a
    // pixel the grey line is row 162 and the white one rows 163 and 164, directly below it.
    FillRect(dc, &white, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
}

LRESULT frmAbout::handleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_PAINT: {
        PAINTSTRUCT ps;
        // BeginPaint also marks the window as painted; without it Windows would keep sending
        // WM_PAINT.
        HDC dc = BeginPaint(hwnd(), &ps);
        paintLines(dc);
        EndPaint(hwnd(), &ps);
        return 0;
    }
    case WM_CTLCOLORSTATIC: {
        // The labels and the read-only title box on the dialog's face, the credits in black.
        HDC dc = reinterpret_cast<HDC>(wParam);
        const auto control = reinterpret_cast<HWND>(lParam);
        // Windows sends this message for read-only edit controls as well as labels, which is how
        // Text1 gets the dialog's colour. The text background must match the brush returned below,
        // or the letters would stand on boxes of another colour.
        SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
        SetTextColor(dc, control == lblDescription || control == lblDisclaimer ? RGB(0, 0, 0)
                                                                             : GetSysColor(COLOR_WINDOWTEXT));
        // The system owns this brush, so returning it for each control leaks nothing and it must
        // not be deleted.
        return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
    }
    default:
        return Window::handleMessage(message, wParam, lParam);
    }
}
