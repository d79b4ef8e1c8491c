/*
 * Runs the main window of the archive viewer: a tree of entries beside a log box, with toolbar,
 * menus, filter field, progress bar and status bar. User input becomes Command values or selection
 * calls on app_, and app_ answers through view methods such as treeChanged and commandsChanged,
 * which read its state back into the controls. The constructor has to make the window, the
 * controls and app_ in that order before Form_Load starts app_. Log lines and wake-ups go through
 * posted messages, so they are handled a little later on the window's own thread. Form_Resize
 * holds the layout and runs again when the notice, the counts or the divider change.
 */
#include "frm_big.h"

#include <shellapi.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "controls.h"
#include "dialogs.h"
#include "frm_about.h"
#include "menus.h"
#include "tree_selection.h"

namespace win = platform::win32;

namespace {

// Posted to the window's own thread: a running command left events; the log box has
// lines waiting.
constexpr UINT kWake = WM_APP + 1;
constexpr UINT kFlushLog = WM_APP + 2;

// These ids share the handler tables with the command ids and with kRecentBase and the numbers
// after it, so a new one must differ from all of those.
constexpr int kTreeId = 101, kLogId = 102, kProgressId = 103, kStatusId = 104, kToolbarId = 105, kFilterId = 106,
              kCancelButtonId = 107, kNoticeId = 108, kHeaderId = 109;
constexpr int kSizeColumnWidth = 64;  // pixels: each of the tree's two size columns
// The test is "more than": a tree of 5000 nodes is still narrowed at each key, one of 5001 waits
// for the timer.
constexpr int kFilterAtOnceNodes = 5000;  // a larger tree waits for a pause in the filter's typing
constexpr UINT_PTR kFilterTimer = 1;
// Each key sets the same timer again, which restarts the wait. Three keys typed 100 ms apart
// rebuild the tree once, 150 ms after the last.
constexpr UINT kFilterPauseMs = 150;
// A twip is 1/1440 inch, so at 96 dpi these 840 come to 56 pixels.
constexpr double kPanesTop = 840;  // twips: the tree and the log box
constexpr double kTreeLeft = 120;
constexpr double kPrgBarHeight = 255;
constexpr int kNoticeLines = 4;  // the most lines of a notice above the panes
constexpr int kFilterWidth = 180;
constexpr int kCountsWidth = 230;  // the status bar's second part
constexpr int kCancelWidth = 64;
constexpr int kDividerPx = 6;  // the gap between the panes once the divider was moved

// The toolbar's buttons by key, in index order, each the command it runs.
struct Button {
    // Also looked up in kImageKeys to find the button's picture, so a key must be spelled the same
    // in both tables.
    const char* Key;
    const char* ToolTip;
    // A separator's value here is only a filler: the loops over kButtons test Key first.
    Command Runs;
};
// A separator has no key. The Part's five buttons come first; Extract to... and Open
// follow them.
const Button kButtons[] = {
    {"OpenHW1", "Open HW1 BIG File", Command::OpenHw1},
    {"OpenBIG", "Open HW2 BIG File", Command::OpenBig},
    {"OpenSGA", "Open IC SGA File", Command::OpenSga},
    {nullptr, nullptr, Command::Open},
    {"SaveSelected", "Save Selected File", Command::SaveSelected},
    {"SaveAll", "Save All Files in Archive", Command::SaveAll},
    {nullptr, nullptr, Command::Open},
    {"ExtractTo", "Extract to...", Command::ExtractTo},
    {"OpenEntry", "Open", Command::OpenEntry},
};
// The image list's six pictures, in order (the buttons show pictures 2 to 6; 1, "Open",
// is not used), then the pictures of the two buttons the window adds.
const std::vector<std::string> kImageKeys = {"Open",    "OpenHW1", "OpenBIG",   "OpenSGA",
                                             "SaveSelected", "SaveAll", "ExtractTo", "OpenEntry"};

int id(Command c) { return frmBIG::commandId(c); }

// "1,234,567".
std::string groupedNumber(std::int64_t n) {
    // The digits are taken without the sign, so that the grouping counts digits alone; the minus
    // goes in front at the end.
    std::string digits = std::to_string(n < 0 ? -n : n), out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A comma goes before a digit when the digits from there to the end are a multiple of
        // three: in 1234567 at i = 1 (six left) and i = 4 (three left). Testing i keeps 123 from
        // becoming ",123".
        if (i && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return n < 0 ? "-" + out : out;
}

// "1.5 MiB", "320 KiB", "12 bytes".
std::string sizeText(std::int64_t bytes) {
    // The limits are compared in whole bytes before any rounding: 1023 gives "1023 bytes", 327680
    // gives "320 KiB" and 1572864 gives "1.5 MiB".
    char text[32];
    if (bytes >= 1024 * 1024) std::snprintf(text, sizeof text, "%.1f MiB", double(bytes) / (1024.0 * 1024.0));
    else if (bytes >= 1024) std::snprintf(text, sizeof text, "%.0f KiB", double(bytes) / 1024.0);
    else std::snprintf(text, sizeof text, "%lld bytes", static_cast<long long>(bytes));
    return text;
}

}  // namespace

// The order of the steps counts. buildMenus fills accelerators_ while it makes the bar, so
// setAccelerators comes after it; app_ takes this window as its view, so the controls exist first;
// and Form_Load is last because the view methods use app_, which must be assigned by then.
frmBIG::frmBIG(SettingsStore* settings) {
    icon_ = win::loadProgramIcon(false);
    smallIcon_ = win::loadProgramIcon(true);
    win::WindowSpec spec;
    spec.ClassName = "frmBIG";
    spec.Caption = "Tarrock";  // Form_Load puts the caption of the program's version
    spec.Style = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
    // Makes the shell send WM_DROPFILES for files dropped on the window, which handleMessage
    // answers by opening the first one.
    spec.ExStyle = WS_EX_ACCEPTFILES;
    spec.ClientWidth = win::twips(9495);
    spec.ClientHeight = win::twips(7305);
    spec.Menu = buildMenus();
    spec.Icon = icon_;
    spec.SmallIcon = smallIcon_;
    create(spec);
    setAccelerators(accelerators_);
    buildControls();
    app_ = std::make_unique<ViewerApp>(static_cast<ViewerView&>(*this), settings);
    Form_Load();
}

// The settings are saved while both the window and app_ exist. app_ is gone before destroy, so
// onDestroy finds it null and does not save a second time. Image lists, icons and the accelerator
// table follow the window that uses them. mnuContext_ needs its own DestroyMenu because it is
// attached to no window, while the menu bar goes with the window.
frmBIG::~frmBIG() {
    if (exists()) rememberSettings();
    app_.reset();  // a running command ends before the window goes
    destroy();
    if (images_) ImageList_Destroy(images_);
    if (treeImages_) ImageList_Destroy(treeImages_);
    if (accelerators_) DestroyAcceleratorTable(accelerators_);
    if (mnuContext_) DestroyMenu(mnuContext_);
    if (icon_) DestroyIcon(icon_);
    if (smallIcon_) DestroyIcon(smallIcon_);
}

// Returns the menu bar and, on the way, fills accelerators_, mnuFile, mnuFileRecent and
// mnuContext_. One table feeds both the bar and the accelerators, so a key changed there changes
// in the caption and in its effect together. The context menu repeats its captions and keys in a
// list of its own, which has to be kept in step by hand.
HMENU frmBIG::buildMenus() {
    const std::vector<win::MenuSpec> menus = {
        {"&File", {{id(Command::Open), "&Open", FCONTROL, 'O'}, {0, ""}, {id(Command::Exit), "E&xit"}}},
        {"&Archive",
         {{id(Command::OpenEntry), "&Open File", FCONTROL, VK_RETURN},
          {id(Command::ExtractTo), "&Extract to...", FCONTROL, 'E'},
          {0, ""},
          {id(Command::SaveSelected), "&Save Selected File", FCONTROL, 'S'},
          {id(Command::SaveAll), "Save &All Files in Archive", FCONTROL | FSHIFT, 'S'},
          {0, ""},
          {id(Command::Cancel), "&Cancel", 0, VK_ESCAPE}}},
        {"&Options", {{id(Command::DebugToFile), "&Debug to File"}}},
        {"&Help", {{id(Command::About), "&About"}}},
    };
    HMENU bar = win::createMenuBar(menus);
    accelerators_ = win::createAccelerators(menus);
    // Taken by position, so File has to stay the first menu in the table.
    mnuFile = GetSubMenu(bar, 0);
    // File > Open Recent, after Open.
    mnuFileRecent = CreatePopupMenu();
    // Position 1 is used again in buildRecentMenu to grey this item; an item inserted above it
    // would have to change both places. As a submenu the popup belongs to the File menu and is
    // destroyed with it.
    InsertMenuA(mnuFile, 1, MF_BYPOSITION | MF_POPUP, reinterpret_cast<UINT_PTR>(mnuFileRecent), "Open &Recent");
    // The tree's context menu: the archive's commands on its entries.
    mnuContext_ = win::createPopupMenu({{id(Command::OpenEntry), "&Open File", FCONTROL, VK_RETURN},
                                        {id(Command::ExtractTo), "&Extract to...", FCONTROL, 'E'},
                                        {0, ""},
                                        {id(Command::SaveSelected), "&Save Selected File", FCONTROL, 'S'},
                                        {id(Command::SaveAll), "Save &All Files in Archive", FCONTROL | FSHIFT, 'S'}});
    return bar;
}

// Creates the child controls and connects their events. The handlers, and the test for file nodes
// given to the tree, hold only this and look at app_ when they run, since app_ is not made until
// this method has returned.
void frmBIG::buildControls() {
    HWND w = hwnd();
    images_ = win::imageListFromIcons(kImageKeys, 32);
    std::vector<win::ToolbarButton> buttons;
    for (const Button& b : kButtons) {
        if (!b.Key) {
            // An entry with id 0 and no text stands for a separator.
            buttons.push_back({0, 0, ""});
            continue;
        }
        // The place in kImageKeys is the picture's index in images_, counted from 0:
        // "SaveSelected" gives 4.
        const int picture = static_cast<int>(std::find(kImageKeys.begin(), kImageKeys.end(), b.Key) - kImageKeys.begin());
        buttons.push_back({id(b.Runs), picture, b.ToolTip});
    }
    Toolbar1 = win::Toolbar(w, kToolbarId, images_, buttons);
    for (const Button& b : kButtons) {
        if (!b.Key) continue;
        // The tool tip asks in the ANSI or the Unicode form, and names the button by its command
        // id, so both codes are registered for each button.
        for (UINT code : {TTN_GETDISPINFOA, TTN_GETDISPINFOW})
            onNotify(id(b.Runs), code, [this](NMHDR& h) { return Toolbar1.answerToolTip(h); });
        // The Save items of the menus carry the same ids as the buttons, so choosing them in a
        // menu takes this path too.
        onCommand(id(b.Runs), [this, key = std::string(b.Key)] { Toolbar1_ButtonClick(key); });
    }

    HWND tree = win::createControl(w, WC_TREEVIEWA, "",
                                   TVS_HASLINES | TVS_HASBUTTONS | TVS_LINESATROOT | TVS_SHOWSELALWAYS | TVS_INFOTIP |
                                       WS_TABSTOP,
                                   WS_EX_CLIENTEDGE, win::twipsRect(120, 840, 3855, 5895), kTreeId);
    tvwBIG = win::KeyedTreeView(tree);
    // The tree's column headings: the name, then the two sizes a file's row shows at
    // the right (drawn after each item).
    hdrTree = win::createControl(w, WC_HEADERA, "", HDS_HORZ | HDS_NOSIZING, 0, win::pixelRect(0, 0, 0, 0), kHeaderId);
    for (const char* heading : {"Name", "Size", "Stored"}) {
        HDITEMA column{};
        column.mask = HDI_TEXT | HDI_WIDTH | HDI_FORMAT;
        // Compared as std::string, since comparing two char pointers would compare addresses, not
        // text.
        column.fmt = heading == std::string("Name") ? HDF_LEFT : HDF_RIGHT;
        column.pszText = const_cast<char*>(heading);
        column.cxy = kSizeColumnWidth;
        // An index beyond the last heading appends, so the headings stand in the order of the
        // list; placeColumns relies on it with its indexes 0 to 2.
        SendMessageA(hdrTree, HDM_INSERTITEMA, 99, reinterpret_cast<LPARAM>(&column));
    }
    {
        // The header is asked what height it would take in a large made-up rectangle. Only that
        // height is kept; Form_Resize takes it from the top of the tree's room.
        RECT big{0, 0, 1000, 1000};
        WINDOWPOS place{};
        HDLAYOUT layout{&big, &place};
        SendMessageA(hdrTree, HDM_LAYOUT, 0, reinterpret_cast<LPARAM>(&layout));
        headerHeight_ = place.cy;
    }
    // A folder's and a file's pictures, as the desktop shows them.
    treeImages_ = ImageList_Create(GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON),
                                   ILC_COLOR32 | ILC_MASK, 2, 0);
    // Folder first, file second: this gives them the picture numbers 0 and 1 that are passed to
    // setImages below.
    for (DWORD attributes : {DWORD(FILE_ATTRIBUTE_DIRECTORY), DWORD(FILE_ATTRIBUTE_NORMAL)}) {
        SHFILEINFOA info{};
        // With SHGFI_USEFILEATTRIBUTES the shell goes by the attributes and the name alone, so
        // neither "folder" nor "file" has to exist on disk.
        SHGetFileInfoA(attributes == FILE_ATTRIBUTE_DIRECTORY ? "folder" : "file", attributes, &info, sizeof info,
                       SHGFI_USEFILEATTRIBUTES | SHGFI_ICON | SHGFI_SMALLICON);
        // The image list keeps a copy of the icon, so the one the shell handed over is destroyed
        // here.
        ImageList_AddIcon(treeImages_, info.hIcon);
        if (info.hIcon) DestroyIcon(info.hIcon);
    }
    tvwBIG.setImages(treeImages_, 0, 1, [this](int node) { return app_->isFileNode(node); });
    // The last argument comes back as self in treeProc, which is how that static function reaches
    // the window.
    SetWindowSubclass(tree, &frmBIG::treeProc, 0, reinterpret_cast<DWORD_PTR>(this));
    // The tree sends either the ANSI or the Unicode form of a notification, so both codes lead to
    // onTreeNotify.
    for (UINT code : {UINT(TVN_SELCHANGEDA), UINT(TVN_SELCHANGEDW), UINT(NM_CLICK), UINT(NM_DBLCLK), UINT(TVN_KEYDOWN),
                      UINT(NM_CUSTOMDRAW),
                      UINT(TVN_GETINFOTIPA), UINT(TVN_GETINFOTIPW)})
        onNotify(kTreeId, code, [this](NMHDR& h) { return onTreeNotify(h); });

    txtDebug = win::createControl(w, WC_EDITA, "", ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL | WS_VSCROLL | WS_TABSTOP,
                                  WS_EX_CLIENTEDGE, win::twipsRect(4080, 840, 5295, 5895), kLogId);
    win::edit::removeLimit(txtDebug);
    prgBar = win::createControl(w, PROGRESS_CLASSA, "", 0, 0, win::twipsRect(0, 6840, 9495, 255), kProgressId, nullptr);
    StatusBar1 = win::createControl(w, STATUSCLASSNAMEA, "", SBARS_SIZEGRIP | SBARS_TOOLTIPS, 0,
                                    win::pixelRect(0, 0, 0, 0), kStatusId);
    txtFilter = win::createControl(w, WC_EDITA, "", ES_AUTOHSCROLL | WS_TABSTOP, WS_EX_CLIENTEDGE,
                                   win::pixelRect(0, 0, kFilterWidth, 22), kFilterId);
    // The cue banner is a Unicode text even for a control made with the ANSI calls, hence
    // SendMessageW. TRUE keeps the hint visible while the empty field has the focus.
    SendMessageW(txtFilter, EM_SETCUEBANNER, TRUE, reinterpret_cast<LPARAM>(L"Filter names"));
    cmdCancel = win::createControl(w, WC_BUTTONA, "Cancel", BS_PUSHBUTTON, 0, win::pixelRect(0, 0, kCancelWidth, 18),
                                   kCancelButtonId);
    ShowWindow(cmdCancel, SW_HIDE);
    lblNotice = win::createControl(w, WC_STATICA, "", SS_LEFT | SS_EDITCONTROL | SS_NOPREFIX | SS_SUNKEN, 0,
                                   win::pixelRect(0, 0, 0, 0), kNoticeId);
    ShowWindow(lblNotice, SW_HIDE);
    // The filter field lies over the toolbar and Cancel over the status bar, all of them siblings,
    // so these two are raised to keep the bars from covering them. The zeros are ignored because
    // of the two flags.
    for (HWND onTop : {txtFilter, cmdCancel}) SetWindowPos(onTop, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    setTabOrder({txtFilter, tree, txtDebug, cmdCancel});

    // A large tree is narrowed once the typing pauses, not at every key.
    onControlEvent(kFilterId, EN_CHANGE, [this] {
        if (app_->tree().count() > kFilterAtOnceNodes)
            SetTimer(hwnd(), kFilterTimer, kFilterPauseMs, nullptr);
        else
            filterChanged();
    });
    onCommand(kCancelButtonId, [this] { app_->run(Command::Cancel); });
    onCommand(id(Command::Open), [this] { mnuFileOpen_Click(); });
    onCommand(id(Command::Exit), [this] { mnuFileExit_Click(); });
    onCommand(id(Command::DebugToFile), [this] { mnuOptionsDebugToFile_Click(); });
    onCommand(id(Command::About), [this] { mnuHelpAbout_Click(); });
    for (Command c : {Command::ExtractTo, Command::OpenEntry, Command::Cancel})
        onCommand(id(c), [this, c] { app_->run(c); });
    // Handlers exist for the full kMaxRecentFiles from the start, whatever the length of the menu;
    // buildRecentMenu gives its items the same ids and stops at the same limit.
    for (int i = 0; i < static_cast<int>(kMaxRecentFiles); ++i)
        onCommand(kRecentBase + i, [this, i] { app_->openRecent(static_cast<std::size_t>(i)); });
}

// The settings come before the layout, so that the layout uses the remembered divider. Form_Resize
// is called outright because restoreSettings may leave the window's size as it was, and then no
// size message comes.
void frmBIG::Form_Load() {
    app_->start();  // caption "Tarrock v1.6.0", progress 0, the commands and recent files
    restoreSettings();
    Form_Resize();
}

void frmBIG::onResize(int, int) { Form_Resize(); }

// Places the controls for the present window size. The shared ::Form_Resize computes in twips from
// the outer size and the previous geometry_, and its result is turned into pixels here. The
// toolbar and status bar must adjust themselves first, as their rectangles are read for placing
// the filter field and Cancel.
void frmBIG::Form_Resize() {
    if (!txtDebug) return;  // sizes sent while the window is being made
    RECT outer{}, client{};
    GetWindowRect(hwnd(), &outer);
    GetClientRect(hwnd(), &client);
    // At 96 dpi this is 15, so an outer width of 648 pixels is passed on as 9720 twips.
    const double twipsPerPixel = 1440.0 / win::screenDpi();
    geometry_ = ::Form_Resize((outer.right - outer.left) * twipsPerPixel, (outer.bottom - outer.top) * twipsPerPixel,
                              geometry_);

    Toolbar1.parentResized();
    // A status bar places itself along the bottom of its parent on WM_SIZE and needs no sizes in
    // the message.
    SendMessageA(StatusBar1, WM_SIZE, 0, 0);
    const int width = client.right;
    const RECT status = win::controlRect(StatusBar1);
    // The counts and Cancel have parts of their own while a command runs; else the
    // status text has the whole bar.
    const int parts[] = {std::max(0, width - kCountsWidth - kCancelWidth - 8), std::max(0, width - kCancelWidth - 8), -1};
    // The numbers are the parts' right edges, with -1 for the end of the bar. A client width of
    // 1000 gives 698 and 928, which leaves 230 pixels for the counts. Without counts only the -1
    // is passed, as one part.
    if (countsShown_)
        SendMessageA(StatusBar1, SB_SETPARTS, 3, reinterpret_cast<LPARAM>(parts));
    else
        SendMessageA(StatusBar1, SB_SETPARTS, 1, reinterpret_cast<LPARAM>(&parts[2]));
    win::moveControl(cmdCancel, win::pixelRect(width - kCancelWidth - 4, status.top + 2, kCancelWidth,
                                               status.bottom - status.top - 3));
    const RECT bar = win::controlRect(Toolbar1.hwnd());
    win::moveControl(txtFilter, win::pixelRect(std::max(0, width - kFilterWidth - 8),
                                               std::max(0, static_cast<int>(bar.bottom - bar.top - 22) / 2),
                                               kFilterWidth, 22));

    // The panes, below a notice while one shows: the notice's lines wrapped, at most
    // kNoticeLines of them.
    const int top = win::twips(kPanesTop);
    // Pixels by which a notice pushes the panes down. The panes' heights lose the same amount
    // below, so their lower edges stay where they were.
    int shift = 0;
    if (noticeShown_) {
        const int noticeWidth = width - 2 * win::twips(kTreeLeft);
        // One letter gives the height of one line. With lines of 13 pixels, a text of six lines is
        // cut from 78 to 52, the notice becomes 56 high and shift 58.
        const int lineHeight = win::wrappedTextHeight(lblNotice, "X", noticeWidth);
        const int textHeight = std::min(win::wrappedTextHeight(lblNotice, win::windowText(lblNotice), noticeWidth - 4),
                                        kNoticeLines * lineHeight);
        const int height = textHeight + 4;  // the sunken edge
        win::moveControl(lblNotice, win::pixelRect(win::twips(kTreeLeft), top - 2, noticeWidth, height));
        shift = height + 2;
    }
    // The tree and the log box as the layout places them, or split where the user moved
    // the divider between them (the same room, shared in the user's proportion).
    const int treeLeft = win::twips(kTreeLeft);
    int treeWidth = win::twips(geometry_.TreeWidth);
    int logLeft = win::twips(geometry_.TxtDebugLeft);
    const int logRight = logLeft + win::twips(geometry_.TxtDebugWidth);
    // Zero means the divider was never moved. With treeLeft 8, a room of 600 and a fraction of
    // 0.35 the tree gets 210 pixels and the log box starts at 224. The room is at least 2, so the
    // clamp's limits stay in order and each pane keeps a pixel.
    if (dividerFraction_ > 0) {
        const int room = std::max(logRight - treeLeft - kDividerPx, 2);
        treeWidth = std::clamp(static_cast<int>(room * dividerFraction_ + 0.5), 1, room - 1);
        logLeft = treeLeft + treeWidth + kDividerPx;
    }
    const int treeHeight = std::max(0, win::twips(geometry_.TreeHeight) - shift);
    // The headings take the top of the tree's room.
    const int headerHeight = std::min(headerHeight_, treeHeight);
    win::moveControl(hdrTree, win::pixelRect(treeLeft, top + shift, treeWidth, headerHeight));
    win::moveControl(tvwBIG.hwnd(), win::pixelRect(treeLeft, top + shift + headerHeight, treeWidth,
                                                   treeHeight - headerHeight));
    // Comes after the tree and its headings were moved, because it measures both the tree's outer
    // and its client width.
    placeColumns();
    win::moveControl(txtDebug, win::pixelRect(logLeft, top + shift, std::max(0, logRight - logLeft),
                                              std::max(0, win::twips(geometry_.TxtDebugHeight) - shift)));
    // The strip between the panes, where no child window lies, so its mouse messages reach this
    // window. It is kept at least one pixel wide, even when the panes touch.
    dividerZone_ = RECT{treeLeft + treeWidth, top + shift, std::max(logLeft, treeLeft + treeWidth + 1),
                        top + shift + treeHeight};
    win::moveControl(prgBar, win::pixelRect(0, win::twips(geometry_.PrgBarTop), win::twips(geometry_.PrgBarWidth),
                                            win::twips(kPrgBarHeight)));
}

void frmBIG::mnuFileOpen_Click() { app_->run(Command::Open); }

void frmBIG::mnuFileExit_Click() { app_->run(Command::Exit); }

void frmBIG::mnuOptionsDebugToFile_Click() { app_->run(Command::DebugToFile); }

void frmBIG::mnuHelpAbout_Click() { app_->run(Command::About); }

// Goes from the button's key back to its command; an unknown key does nothing.
void frmBIG::Toolbar1_ButtonClick(const std::string& key) {
    for (const Button& b : kButtons)
        if (b.Key && key == b.Key) return app_->run(b.Runs);
}

// Ctrl and a click on the current item take it out of the selection or add it again:
// the control itself does nothing then, as the item is current already.
LRESULT CALLBACK frmBIG::treeProc(HWND tree, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR self) {
    if (message == WM_LBUTTONDOWN && (wParam & MK_CONTROL) && !(wParam & MK_SHIFT)) {
        auto& window = *reinterpret_cast<frmBIG*>(self);
        POINT at{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
        ClientToScreen(tree, &at);
        const int node = window.nodeAt(at);
        if (node && node == window.tvwBIG.selectedNode()) {
            // The control never sees this click, as 0 is returned below, so the focus it would
            // have taken is set here. toggle causes no selection notification either, hence the
            // direct call of selectionToApp.
            SetFocus(tree);
            window.tvwBIG.toggle(node);
            window.selectionToApp();
            return 0;
        }
    }
    // WM_NCDESTROY is the last message a window gets, so the subclass is taken off here and the
    // message still passed on.
    if (message == WM_NCDESTROY) RemoveWindowSubclass(tree, &frmBIG::treeProc, 0);
    return DefSubclassProc(tree, message, wParam, lParam);
}

// The return value goes back to the tree: nonzero after a double click or a key keeps the control
// from handling it in its own way as well.
LRESULT frmBIG::onTreeNotify(NMHDR& header) {
    switch (header.code) {
    case TVN_SELCHANGEDA:
    case TVN_SELCHANGEDW:
        // selecting_ is set while the program itself rebuilds the tree or moves the selection, so
        // that those changes are not taken for the user's.
        if (!selecting_) {
            // The action field has one place in both forms of the notification.
            const UINT action = reinterpret_cast<NMTREEVIEWA&>(header).action;
            // TVC_UNKNOWN means that neither mouse nor keyboard moved the current item, so Ctrl or
            // Shift being held says nothing about the selection. A value in nextMove_ goes before
            // either result and is used once.
            const win::KeyedTreeView::Extend how =
                action == TVC_UNKNOWN ? win::KeyedTreeView::Extend::Only
                                      : win::KeyedTreeView::extendFromKeys(GetKeyState(VK_CONTROL) < 0,
                                                                           GetKeyState(VK_SHIFT) < 0,
                                                                           action == TVC_BYMOUSE);
            tvwBIG.currentMoved(tvwBIG.selectedNode(), nextMove_.value_or(how));
            nextMove_.reset();
            selectionToApp();
        }
        return 0;
    case NM_CUSTOMDRAW: {
        auto& draw = reinterpret_cast<NMTVCUSTOMDRAW&>(header);
        switch (draw.nmcd.dwDrawStage) {
        // Each stage has to be asked for by the one before: this answer brings a call for each
        // item, the next one a call after the item is painted, which is when the sizes can go on
        // top.
        case CDDS_PREPAINT: return CDRF_NOTIFYITEMDRAW;
        case CDDS_ITEMPREPAINT: return CDRF_NOTIFYPOSTPAINT;
        case CDDS_ITEMPOSTPAINT:
            drawSizes(draw.nmcd.hdc, reinterpret_cast<HTREEITEM>(draw.nmcd.dwItemSpec),
                      static_cast<int>(draw.nmcd.lItemlParam));
            return CDRF_DODEFAULT;
        default: return CDRF_DODEFAULT;
        }
    }
    case NM_CLICK: {
        // A plain click on the current item of a selection of several keeps it alone.
        if (GetKeyState(VK_CONTROL) < 0 || GetKeyState(VK_SHIFT) < 0) return 0;
        // The control reports no selection change when the clicked item is current already, so
        // this case is handled here. If the node is the whole selection, nothing is left to do.
        const int node = nodeAtMessagePoint();
        if (node && node == tvwBIG.selectedNode() && tvwBIG.selectedNodes() != std::vector<int>{node}) {
            tvwBIG.currentMoved(node, win::KeyedTreeView::Extend::Only);
            selectionToApp();
        }
        return 0;
    }
    case TVN_GETINFOTIPA:
    case TVN_GETINFOTIPW: {
        // A file's sizes, as the Qt window's columns show them.
        auto& tip = reinterpret_cast<NMTVGETINFOTIPA&>(header);
        // The item's lParam holds its node. The ANSI and Unicode structures differ only in the
        // type their text pointer points to, so it can be read through either.
        const std::optional<ViewerApp::EntrySizes> sizes =
            app_->entrySizes(static_cast<int>(tip.lParam));
        const std::string text = sizes ? "Size: " + groupedNumber(sizes->Size) + " bytes, stored: " +
                                             groupedNumber(sizes->Stored) + " bytes"
                                       : std::string();
        if (header.code == TVN_GETINFOTIPW) {
            auto& wide = reinterpret_cast<NMTVGETINFOTIPW&>(header);
            // MultiByteToWideChar returns 0 when the text does not fit and may leave it
            // unterminated, so the tip is then made empty. lstrcpynA in the other branch cuts the
            // text and ends it with a zero.
            if (wide.cchTextMax > 0 &&
                !MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, wide.pszText, wide.cchTextMax))
                wide.pszText[0] = L'\0';
        } else if (tip.cchTextMax > 0) {
            lstrcpynA(tip.pszText, text.c_str(), tip.cchTextMax);
        }
        return 0;
    }
    case NM_DBLCLK: {
        // A file opens; a folder opens or closes as the tree does it; beside the items
        // nothing happens.
        const int node = nodeAtMessagePoint();
        // TRUE stops the tree's own expanding once activate took the node; FALSE leaves a folder
        // to the control. Node 0 stands for a click beside the items.
        return node && app_->activate(node) ? TRUE : FALSE;
    }
    case TVN_KEYDOWN:
        if (reinterpret_cast<NMTVKEYDOWN&>(header).wVKey == VK_SPACE && GetKeyState(VK_CONTROL) < 0) {
            tvwBIG.toggle(tvwBIG.selectedNode());
            selectionToApp();
            return TRUE;  // not a letter of the incremental search
        }
        if (reinterpret_cast<NMTVKEYDOWN&>(header).wVKey == VK_RETURN) {
            const int node = tvwBIG.selectedNode();
            // What activate refuses is opened or closed like a folder, since Enter alone does not
            // do that in a tree control.
            if (!app_->activate(node))
                if (HTREEITEM item = tvwBIG.itemOfNode(node))
                    SendMessageA(tvwBIG.hwnd(), TVM_EXPAND, TVE_TOGGLE, reinterpret_cast<LPARAM>(item));
            return TRUE;
        }
        return 0;
    default:
        return 0;
    }
}

LRESULT frmBIG::handleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    // Sent by wake, which posts and returns without waiting. The events are thus delivered on the
    // thread that owns the controls.
    case kWake:
        app_->deliverEvents();
        return 0;
    case kFlushLog:
        flushLog();
        return 0;
    case WM_TIMER:
        // A Win32 timer repeats until it is killed, so it is stopped before the filter is applied
        // once.
        if (wParam == kFilterTimer) {
            KillTimer(hwnd(), kFilterTimer);
            filterChanged();
            return 0;
        }
        break;
    case WM_ACTIVATE:
        // Keeps the child that had the focus when the window is left; WM_SETFOCUS below gives it
        // back on return. The tests there matter for Cancel, which may have been hidden in the
        // meantime.
        if (LOWORD(wParam) == WA_INACTIVE)
            if (HWND focus = GetFocus(); focus && IsChild(hwnd(), focus)) lastFocus_ = focus;
        break;
    case WM_SETFOCUS:
        // The keys go to the control that had them last, else to the tree.
        SetFocus(lastFocus_ && IsChild(hwnd(), lastFocus_) && IsWindowVisible(lastFocus_) ? lastFocus_
                                                                                          : tvwBIG.hwnd());
        return 0;
    case WM_DROPFILES: {
        auto drop = reinterpret_cast<HDROP>(wParam);
        char path[MAX_PATH * 4] = {};
        // Only the first of the dropped files is taken. Its path is copied out before DragFinish
        // frees the memory behind the handle.
        const bool one = DragQueryFileA(drop, 0, path, sizeof path) > 0;
        DragFinish(drop);
        if (one) app_->openArchive(path);
        return 0;
    }
    case WM_SETCURSOR: {
        POINT at{};
        GetCursorPos(&at);
        ScreenToClient(hwnd(), &at);
        // wParam is the window under the pointer, so the arrows show only over the frame's own
        // strip. TRUE keeps the default handling from setting the cursor back.
        if (reinterpret_cast<HWND>(wParam) == hwnd() && (draggingDivider_ || inDivider(at))) {
            SetCursor(LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_SIZEWE)));
            return TRUE;
        }
        break;
    }
    case WM_LBUTTONDOWN: {
        const POINT at{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
        if (inDivider(at)) {
            draggingDivider_ = true;
            // With the capture, moves keep arriving here when the pointer crosses the tree, the
            // log box or the window's edge.
            SetCapture(hwnd());
            return 0;
        }
        break;
    }
    case WM_MOUSEMOVE:
        if (draggingDivider_) {
            // The cast keeps the sign: during a drag x is negative when the pointer is left of the
            // window.
            dragDivider(static_cast<short>(LOWORD(lParam)));
            return 0;
        }
        break;
    case WM_LBUTTONUP:
    case WM_CAPTURECHANGED:
        if (draggingDivider_) {
            // Cleared before ReleaseCapture, which sends WM_CAPTURECHANGED at once: that nested
            // message then finds no drag under way. The same branch ends a drag whose capture
            // another window took.
            draggingDivider_ = false;
            if (message == WM_LBUTTONUP) ReleaseCapture();
            return 0;
        }
        break;
    case WM_CONTEXTMENU:
        if (reinterpret_cast<HWND>(wParam) == tvwBIG.hwnd()) {
            // Unlike a button message this one brings screen coordinates, which can be negative on
            // a monitor left of the main one. Both being -1 marks the keyboard.
            POINT at{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
            if (at.x == -1 && at.y == -1) {  // from the keyboard: below the current item
                RECT item{};
                // Without a current item that has a rectangle, the menu opens at the tree's top
                // left corner. Either point is in the tree's client coordinates and is converted
                // below.
                if (win::treeItemRect(tvwBIG.hwnd(), tvwBIG.itemOfNode(app_->currentNode()), true, item))
                    at = {item.left, item.bottom};
                else
                    at = {0, 0};
                ClientToScreen(tvwBIG.hwnd(), &at);
            } else if (const int node = nodeAt(at)) {
                // A right click on an item outside the selection selects it alone; on
                // a selected one it keeps the selection and makes that item current.
                if (node != tvwBIG.selectedNode()) {
                    // TVM_SELECTITEM sends its notification before it returns, and onTreeNotify
                    // would select the item alone, as no mouse or key action comes with it. Keep
                    // prevents that. The reset afterwards makes sure that no value is left for a
                    // later move if no notification came.
                    if (tvwBIG.isSelected(node)) nextMove_ = win::KeyedTreeView::Extend::Keep;
                    SendMessageA(tvwBIG.hwnd(), TVM_SELECTITEM, TVGN_CARET,
                                 reinterpret_cast<LPARAM>(tvwBIG.itemOfNode(node)));
                    nextMove_.reset();
                } else if (!tvwBIG.isSelected(node)) {
                    // The current item can be outside the selection after a Ctrl click took it
                    // out. Selecting it again would bring no notification, so the selection is set
                    // directly.
                    tvwBIG.currentMoved(node, win::KeyedTreeView::Extend::Only);
                    selectionToApp();
                }
            }
            win::showPopupMenu(mnuContext_, hwnd(), at);
            return 0;
        }
        break;
    default:
        break;
    }
    return Window::handleMessage(message, wParam, lParam);
}

bool frmBIG::inDivider(POINT at) const { return PtInRect(&dividerZone_, at) != FALSE; }

// The divider follows the mouse: the tree gets the part of the panes left of x.
void frmBIG::dragDivider(int x) {
    // Half the divider's width is taken off so that the pointer stays at its middle. With the tree
    // at 8 and the log box ending at 620 the room is 606, and x = 314 gives (314 - 8 - 3) / 606 =
    // 0.5. The lower limit of 0.05 also keeps the fraction off 0, which means "not moved".
    const RECT tree = win::controlRect(tvwBIG.hwnd());
    const RECT log = win::controlRect(txtDebug);
    const int room = static_cast<int>(log.right - tree.left) - kDividerPx;
    if (room < 2) return;
    dividerFraction_ = std::clamp(double(x - tree.left - kDividerPx / 2) / room, 0.05, 0.95);
    Form_Resize();
}

bool frmBIG::onClose() { return app_->requestClose(); }

void frmBIG::onDestroy() {
    if (app_) rememberSettings();
}

// The window's place and the divider, for the next run.
void frmBIG::rememberSettings() {
    // A divider that was never moved writes nothing, so the setting stays as it is.
    if (dividerFraction_ > 0) {
        char text[32];
        std::snprintf(text, sizeof text, "%.4f", dividerFraction_);
        app_->setSetting(kSettingDivider, text);
    }
    WINDOWPLACEMENT place{};
    place.length = sizeof place;
    if (!GetWindowPlacement(hwnd(), &place)) return;
    // The normal position is the one the window returns to from maximized, so the size is right
    // even when it closes maximized. The text holds left, top, width, height and a flag, as in
    // "100 80 900 700 1".
    const RECT& r = place.rcNormalPosition;
    char text[64];
    std::snprintf(text, sizeof text, "%ld %ld %ld %ld %d", r.left, r.top, r.right - r.left, r.bottom - r.top,
                  place.showCmd == SW_SHOWMAXIMIZED ? 1 : 0);
    app_->setSetting(kSettingGeometry, text);
}

// Each setting is checked as a whole, and one that does not pass is ignored. The divider is read
// first because the geometry's tests leave the method early.
void frmBIG::restoreSettings() {
    // The divider as the user left it, in the Qt window's form ("0.3500").
    char* end = nullptr;
    const std::string divider = app_->setting(kSettingDivider);
    const double fraction = std::strtod(divider.c_str(), &end);
    // The number has to fill the whole text, so "0.35x" is refused, and so are 0 and 1, which
    // would leave one pane without room.
    if (!divider.empty() && end && *end == '\0' && fraction > 0 && fraction < 1) dividerFraction_ = fraction;

    long left = 0, top = 0, width = 0, height = 0;
    int maximized = 0;
    // All five numbers must be there, and a width or height under 100 is refused.
    if (std::sscanf(app_->setting(kSettingGeometry).c_str(), "%ld %ld %ld %ld %d", &left, &top, &width, &height,
                    &maximized) != 5 ||
        width < 100 || height < 100)
        return;
    // Only where a screen shows it.
    RECT r{left, top, left + width, top + height};
    // DEFAULTTONULL gives null when the rectangle touches no monitor, for instance after a second
    // screen was removed; the window then keeps the place it was created with.
    if (!MonitorFromRect(&r, MONITOR_DEFAULTTONULL)) return;
    WINDOWPLACEMENT place{};
    place.length = sizeof place;
    // Fills in the remaining fields, so that setting the placement changes only the rectangle and
    // the state.
    GetWindowPlacement(hwnd(), &place);
    place.rcNormalPosition = r;
    // SW_HIDE sets the place without showing the window, while a maximized one appears with this
    // call.
    place.showCmd = maximized ? SW_SHOWMAXIMIZED : SW_HIDE;
    SetWindowPlacement(hwnd(), &place);
}

// The box lags behind the report until the next flush, so the waiting lines are added to its text.
std::string frmBIG::logText() const { return win::windowText(txtDebug) + pendingLog_; }

void frmBIG::reportStarted() {
    // Waiting lines are dropped together with the box's text; a flush already posted would
    // otherwise put lines of the previous report into the new one.
    pendingLog_.clear();
    win::edit::clear(txtDebug);
    if (noticeShown_) {
        noticeShown_ = false;
        ShowWindow(lblNotice, SW_HIDE);
        Form_Resize();
    }
}

void frmBIG::reportLines(const std::vector<std::string>& lines) {
    for (const std::string& line : lines) {
        pendingLog_ += line;
        pendingLog_ += "\r\n";
    }
    // One message serves all the lines that come before it is handled: a hundred calls in a row
    // lead to one post and one append to the box.
    if (!flushPosted_) {
        flushPosted_ = true;
        PostMessageA(hwnd(), kFlushLog, 0, 0);
    }
}

// Hands the lines reported since the last flush to the log box in one piece.
void frmBIG::flushLog() {
    // Cleared before the test for empty text, so that the next line posts a new flush. Empty is
    // normal here: showMessage and askReplace flush directly, and reportStarted drops the lines,
    // while a posted message is still on its way.
    flushPosted_ = false;
    if (pendingLog_.empty()) return;
    win::edit::append(txtDebug, pendingLog_);
    pendingLog_.clear();
}

void frmBIG::showTree() {
    const std::string filter = win::windowText(txtFilter);
    // Rebuilding the items changes the control's current item, and that must not reach app_ as a
    // choice of the user.
    selecting_ = true;
    if (filter.empty()) {
        tvwBIG.show(app_->tree());
    } else {
        const std::vector<char> shown = NodesShownByFilter(app_->tree(), filter);
        tvwBIG.show(app_->tree(), &shown);
    }
    selecting_ = false;
    // The number of rows may have brought or removed the scroll bar, which changes the client
    // width that the columns are counted from.
    placeColumns();
}

// Here app_ leads: its current node is put into the rebuilt tree, and nothing is reported back, as
// selectNode holds selecting_ set.
void frmBIG::treeChanged() {
    showTree();
    selectNode(app_->currentNode());
}

// The filter changed: the selection keeps the nodes still shown.
void frmBIG::filterChanged() {
    // Read before showTree, which replaces the items. app_ hears of the outcome once, through
    // selectionToApp at the end, not of the steps between.
    const int current = tvwBIG.selectedNode();
    const std::vector<int> selected = tvwBIG.selectedNodes();
    showTree();
    selecting_ = true;
    tvwBIG.setSelection(current, selected);
    selecting_ = false;
    if (HTREEITEM item = tvwBIG.itemOfNode(current))
        SendMessageA(tvwBIG.hwnd(), TVM_ENSUREVISIBLE, 0, reinterpret_cast<LPARAM>(item));
    selectionToApp();
}

std::optional<std::pair<std::string, std::string>> frmBIG::sizeColumns(int node) const {
    const std::optional<ViewerApp::EntrySizes> sizes = app_->entrySizes(node);
    if (!sizes) return std::nullopt;
    return std::pair{groupedNumber(sizes->Size), groupedNumber(sizes->Stored)};
}

// The size columns start where the headings' "Size" starts, counted in the tree's
// client area (its right part, whatever scroll bar it shows).
int frmBIG::columnsLeft() const {
    // A client width of 240 gives 240 - 2 * 64 = 112; a tree narrower than both columns gives 0.
    RECT client{};
    GetClientRect(tvwBIG.hwnd(), &client);
    return std::max(0, static_cast<int>(client.right) - 2 * kSizeColumnWidth);
}

// The headings span the tree's whole width, its rows only the client area, which starts about 2
// pixels in because of the edge. For a tree 261 wide with a client width of 240 the border is 21
// and the widths are 114, 64 and 83, together 261 again.
void frmBIG::placeColumns() {
    RECT inTree{}, tree = win::controlRect(tvwBIG.hwnd());
    GetClientRect(tvwBIG.hwnd(), &inTree);
    const int border = static_cast<int>(tree.right - tree.left) - static_cast<int>(inTree.right);  // edges, scroll bar
    const int widths[] = {columnsLeft() + 2, kSizeColumnWidth, kSizeColumnWidth + std::max(0, border - 2)};
    for (int i = 0; i < 3; ++i) {
        HDITEMA column{};
        column.mask = HDI_WIDTH;
        column.cxy = widths[i];
        SendMessageA(hdrTree, HDM_SETITEMA, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&column));
    }
}

// After the tree drew an item: a file's sizes in the columns at the right of its row.
void frmBIG::drawSizes(HDC dc, HTREEITEM item, int node) {
    RECT row{};
    // An item that has no rectangle, being out of view, is left out.
    if (!win::treeItemRect(tvwBIG.hwnd(), item, false, row)) return;
    RECT client{};
    GetClientRect(tvwBIG.hwnd(), &client);
    RECT band{columnsLeft(), row.top, client.right, row.bottom};
    // Wipes a long name that runs into the columns. It happens before the test for sizes, so a
    // folder's name ends at the same place as a file's.
    FillRect(dc, &band, GetSysColorBrush(COLOR_WINDOW));
    const auto texts = sizeColumns(node);
    if (!texts) return;
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    const int left = columnsLeft();
    // Numbers are set to the right with 4 pixels free: from a left edge of 112 the cells run from
    // 112 to 172 and from 176 to 236.
    for (const auto& [text, from] : {std::pair{&texts->first, left}, {&texts->second, left + kSizeColumnWidth}}) {
        RECT cell{from, row.top, from + kSizeColumnWidth - 4, row.bottom};
        DrawTextA(dc, text->c_str(), -1, &cell, DT_RIGHT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    }
}

// The current node is passed apart from the set, because a Ctrl click can leave it current but not
// selected.
void frmBIG::selectionToApp() { app_->setSelection(tvwBIG.selectedNode(), tvwBIG.selectedNodes()); }

// Takes a screen position and gives 0 where no item is hit. TVHT_ONITEM covers the picture and the
// label only, so the expand button, the indent and the size columns count as beside the item.
int frmBIG::nodeAt(POINT screen) const {
    TVHITTESTINFO hit{};
    hit.pt = screen;
    ScreenToClient(tvwBIG.hwnd(), &hit.pt);
    auto item = reinterpret_cast<HTREEITEM>(SendMessageA(tvwBIG.hwnd(), TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)));
    return item && (hit.flags & TVHT_ONITEM) ? win::KeyedTreeView::nodeOfItem(tvwBIG.hwnd(), item) : 0;
}

int frmBIG::nodeAtMessagePoint() const {
    // The notification carries no position. This is where the pointer was when the message was
    // made, which may differ from where it is now.
    const DWORD at = GetMessagePos();
    return nodeAt(POINT{static_cast<short>(LOWORD(at)), static_cast<short>(HIWORD(at))});
}

// For moves made by the program: the notification that follows is kept from onTreeNotify, so app_
// is not told.
void frmBIG::selectNode(int node) {
    selecting_ = true;
    tvwBIG.selectNode(node);
    if (HTREEITEM item = tvwBIG.itemOfNode(node))
        SendMessageA(tvwBIG.hwnd(), TVM_ENSUREVISIBLE, 0, reinterpret_cast<LPARAM>(item));
    selecting_ = false;
}

// A range of one value (0 to 0) shows as empty, or full once the value reaches it.
void frmBIG::progressChanged(const ViewerProgress& p) {
    if (p.LastStep > 0) {
        // The range is set before the value, since a progress bar cuts a value to the range it has
        // at that moment.
        win::progress::setRange(prgBar, 0, p.LastStep);
        win::progress::setValue(prgBar, std::clamp(p.Step, 0, p.LastStep));
    } else {
        win::progress::setRange(prgBar, 0, 1);
        win::progress::setValue(prgBar, p.Step >= p.LastStep ? 1 : 0);
    }
    // Stays empty when no entries are counted; otherwise it reads like "3 of 12 entries, 320 KiB
    // of 1.5 MiB". It goes to the second part, which the bar has only while countsShown_ is set.
    std::string counts;
    if (p.EntriesTotal > 0)
        counts = std::to_string(p.EntriesDone) + " of " + std::to_string(p.EntriesTotal) + " entries, " +
                 sizeText(p.BytesDone) + " of " + sizeText(p.BytesTotal);
    SendMessageA(StatusBar1, SB_SETTEXTA, 1, reinterpret_cast<LPARAM>(counts.c_str()));
}

void frmBIG::statusChanged(std::string_view text) { win::statusbar::setText(StatusBar1, text); }

void frmBIG::titleChanged(std::string_view text) { win::setWindowText(hwnd(), text); }

// Toolbar, menu bar and context menu each keep their own state for the same ids, so each is set
// from app_->enabled. A new command has to be added to the lists here to be greyed at the right
// times.
void frmBIG::commandsChanged() {
    for (const Button& b : kButtons)
        if (b.Key) Toolbar1.setEnabled(id(b.Runs), app_->enabled(b.Runs));
    HMENU bar = GetMenu(hwnd());
    for (Command c : {Command::Open, Command::SaveSelected, Command::SaveAll, Command::ExtractTo, Command::OpenEntry,
                      Command::Cancel, Command::DebugToFile, Command::About, Command::Exit})
        win::setMenuItemEnabled(bar, id(c), app_->enabled(c));
    for (Command c : {Command::OpenEntry, Command::ExtractTo, Command::SaveSelected, Command::SaveAll})
        win::setMenuItemEnabled(mnuContext_, id(c), app_->enabled(c));
    win::setMenuItemChecked(bar, id(Command::DebugToFile), app_->checked(Command::DebugToFile));
    // A recent file opens an archive just as Open does, so these items follow that command's
    // state.
    for (int i = 0; i < static_cast<int>(kMaxRecentFiles); ++i)
        win::setMenuItemEnabled(bar, kRecentBase + i, app_->enabled(Command::Open));
    // Cancel being enabled is taken as the sign that a command runs; it shows the button and gives
    // the counts their part of the status bar.
    const bool running = app_->enabled(Command::Cancel);
    ShowWindow(cmdCancel, running ? SW_SHOW : SW_HIDE);
    // The parts are set in Form_Resize, so the layout is done again, but only on a change, as this
    // method may be called without one.
    if (running != countsShown_) {
        countsShown_ = running;
        Form_Resize();
    }
    if (!running) SendMessageA(StatusBar1, SB_SETTEXTA, 1, reinterpret_cast<LPARAM>(""));
}

void frmBIG::recentFilesChanged() { buildRecentMenu(); }

// File > Open Recent > 1 ... 8, off when there is none.
void frmBIG::buildRecentMenu() {
    while (GetMenuItemCount(mnuFileRecent) > 0) DeleteMenu(mnuFileRecent, 0, MF_BYPOSITION);
    const std::vector<std::string>& recent = app_->recentFiles();
    // The ids start at kRecentBase with the first file, matching the handlers made in
    // buildControls, which exist for kMaxRecentFiles entries.
    for (std::size_t i = 0; i < recent.size() && i < kMaxRecentFiles; ++i) {
        std::string caption = "&" + std::to_string(i + 1) + " ";
        // A single & in a menu caption underlines the next letter and is not shown, so "R&D" is
        // written as "R&&D". The & in front of the number is meant that way and makes the digit
        // the item's key.
        for (char c : recent[i]) caption += c == '&' ? std::string("&&") : std::string(1, c);
        AppendMenuA(mnuFileRecent, MF_STRING, static_cast<UINT_PTR>(kRecentBase + static_cast<int>(i)), caption.c_str());
    }
    EnableMenuItem(mnuFile, 1, MF_BYPOSITION | (recent.empty() ? MF_GRAYED : MF_ENABLED));
    DrawMenuBar(hwnd());
}

void frmBIG::showMessage(std::string_view text) {
    // The message box holds up the calling code, so the lines that led to it are put into the log
    // box first.
    flushLog();
    win::messageBox(hwnd(), {std::string(text), "Tarrock", win::MessageButtons::Ok, win::MessageAnswer::Ok});
}

void frmBIG::showNotice(std::string_view text) {
    // The text and noticeShown_ are set before Form_Resize, which measures the text and moves the
    // panes down. The notice stays until reportStarted hides it.
    win::setWindowText(lblNotice, text);
    noticeShown_ = true;
    ShowWindow(lblNotice, SW_SHOW);
    Form_Resize();
}

std::optional<std::string> frmBIG::chooseArchive(const OpenArchiveRequest& request) {
    win::OpenFileDialog dlgCommonDialog;
    dlgCommonDialog.DialogTitle = request.Title;
    dlgCommonDialog.Filter = request.Filter;
    dlgCommonDialog.FilterIndex = request.FilterIndex;
    dlgCommonDialog.Flags = request.Flags;
    dlgCommonDialog.InitialDir = request.Folder;
    dlgCommonDialog.ShowOpen(hwnd());
    // An empty name after ShowOpen means that no file was chosen.
    if (dlgCommonDialog.FileName.empty()) return std::nullopt;
    return dlgCommonDialog.FileName;
}

std::optional<std::string> frmBIG::chooseFolder(const FolderRequest& request) {
    return win::chooseFolder(hwnd(), {request.Title, request.Folder});
}

ReplaceAnswer frmBIG::askReplace(const std::string& path) {
    flushLog();
    const int answer = win::choose(hwnd(), {"The file " + path + " exists already. Replace it?", "Tarrock",
                                            {"&Replace", "Replace &All", "&Skip", "Cancel"}, 0, 3});
    // The answer is the button's place in the list above, counted from 0. Cancel and anything
    // unexpected share the default, so only an explicit choice replaces a file.
    switch (answer) {
    case 0: return ReplaceAnswer::Replace;
    case 1: return ReplaceAnswer::ReplaceAll;
    case 2: return ReplaceAnswer::Skip;
    default: return ReplaceAnswer::Cancel;
    }
}

void frmBIG::showAbout() { frmAbout::ShowAbout(); }

// app_ still exists here, so onDestroy saves the window's place and the divider on the way.
void frmBIG::closeWindow() { destroy(); }

// From any thread: the window's thread delivers the events, in order.
void frmBIG::wake() { PostMessageA(hwnd(), kWake, 0, 0); }
