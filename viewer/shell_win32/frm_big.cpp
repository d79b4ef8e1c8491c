#include "frm_big.h"

#include <shellapi.h>

#include <algorithm>
#include <cstdio>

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

constexpr int kTreeId = 101, kLogId = 102, kProgressId = 103, kStatusId = 104, kToolbarId = 105, kFilterId = 106,
              kCancelButtonId = 107, kNoticeId = 108;
constexpr double kPanesTop = 840;  // twips: the tree and the log box
constexpr double kTreeLeft = 120;
constexpr double kPrgBarHeight = 255;
constexpr int kNoticeHeight = 20;  // pixels, above the panes while a notice shows
constexpr int kFilterWidth = 180;
constexpr int kCountsWidth = 230;  // the status bar's second part
constexpr int kCancelWidth = 64;

// The toolbar's buttons by key, in index order, each the command it runs.
struct Button {
    const char* Key;
    const char* ToolTip;
    Command Runs;
};
const Button kButtons[] = {
    {"OpenHW1", "Open HW1 BIG File", Command::OpenHw1},
    {"OpenBIG", "Open HW2 BIG File", Command::OpenBig},
    {"OpenSGA", "Open IC SGA File", Command::OpenSga},
    {"SaveSelected", "Save Selected File", Command::SaveSelected},
    {"SaveAll", "Save All Files in Archive", Command::SaveAll},
};
// The image list's pictures, in order; the buttons show pictures 2 to 6 (1, "Open", is not used).
const std::vector<std::string> kImageKeys = {"Open", "OpenHW1", "OpenBIG", "OpenSGA", "SaveSelected", "SaveAll"};

int id(Command c) { return frmBIG::commandId(c); }

// "1.5 MiB", "320 KiB", "12 bytes".
std::string sizeText(std::int64_t bytes) {
    char text[32];
    if (bytes >= 1024 * 1024) std::snprintf(text, sizeof text, "%.1f MiB", double(bytes) / (1024.0 * 1024.0));
    else if (bytes >= 1024) std::snprintf(text, sizeof text, "%.0f KiB", double(bytes) / 1024.0);
    else std::snprintf(text, sizeof text, "%lld bytes", static_cast<long long>(bytes));
    return text;
}

}  // namespace

frmBIG::frmBIG(SettingsStore* settings) {
    icon_ = win::loadProgramIcon(false);
    smallIcon_ = win::loadProgramIcon(true);
    win::WindowSpec spec;
    spec.ClassName = "frmBIG";
    spec.Caption = "Tarrock";  // Form_Load puts the caption of the program's version
    spec.Style = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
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

frmBIG::~frmBIG() {
    app_.reset();  // a running command ends while the window can still take its calls
    destroy();
    if (images_) ImageList_Destroy(images_);
    if (treeImages_) ImageList_Destroy(treeImages_);
    if (accelerators_) DestroyAcceleratorTable(accelerators_);
    if (icon_) DestroyIcon(icon_);
    if (smallIcon_) DestroyIcon(smallIcon_);
}

HMENU frmBIG::buildMenus() {
    const std::vector<win::MenuSpec> menus = {
        {"&File", {{id(Command::Open), "&Open", FCONTROL, 'O'}, {0, ""}, {id(Command::Exit), "E&xit"}}},
        {"&Archive",
         {{id(Command::SaveSelected), "Save &Selected File"},
          {id(Command::SaveAll), "Save &All Files in Archive"},
          {0, ""},
          {id(Command::ExtractTo), "&Extract to...", FCONTROL, 'E'},
          {id(Command::OpenEntry), "&Open File\tEnter"},
          {0, ""},
          {id(Command::Cancel), "&Cancel", 0, VK_ESCAPE}}},
        {"&Options", {{id(Command::DebugToFile), "&Debug to File"}}},
        {"&Help", {{id(Command::About), "&About"}}},
    };
    HMENU bar = win::createMenuBar(menus);
    accelerators_ = win::createAccelerators(menus);
    mnuFile = GetSubMenu(bar, 0);
    mnuArchive = GetSubMenu(bar, 1);
    return bar;
}

void frmBIG::buildControls() {
    HWND w = hwnd();
    images_ = win::imageListFromIcons(kImageKeys, 32);
    std::vector<win::ToolbarButton> buttons;
    for (const Button& b : kButtons) {
        if (b.Runs == Command::SaveSelected) buttons.push_back({0, 0, ""});  // index 4: the separator
        const int picture = static_cast<int>(std::find(kImageKeys.begin(), kImageKeys.end(), b.Key) - kImageKeys.begin());
        buttons.push_back({id(b.Runs), picture, b.ToolTip});
    }
    Toolbar1 = win::Toolbar(w, kToolbarId, images_, buttons);
    for (const Button& b : kButtons) {
        for (UINT code : {TTN_GETDISPINFOA, TTN_GETDISPINFOW})
            onNotify(id(b.Runs), code, [this](NMHDR& h) { return Toolbar1.answerToolTip(h); });
        onCommand(id(b.Runs), [this, key = std::string(b.Key)] { Toolbar1_ButtonClick(key); });
    }

    HWND tree = win::createControl(w, WC_TREEVIEWA, "",
                                   TVS_HASLINES | TVS_HASBUTTONS | TVS_LINESATROOT | TVS_SHOWSELALWAYS | WS_TABSTOP,
                                   WS_EX_CLIENTEDGE, win::twipsRect(120, 840, 3855, 5895), kTreeId);
    tvwBIG = win::KeyedTreeView(tree);
    // A folder's and a file's pictures, as the desktop shows them.
    treeImages_ = ImageList_Create(GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON),
                                   ILC_COLOR32 | ILC_MASK, 2, 0);
    for (DWORD attributes : {DWORD(FILE_ATTRIBUTE_DIRECTORY), DWORD(FILE_ATTRIBUTE_NORMAL)}) {
        SHFILEINFOA info{};
        SHGetFileInfoA(attributes == FILE_ATTRIBUTE_DIRECTORY ? "folder" : "file", attributes, &info, sizeof info,
                       SHGFI_USEFILEATTRIBUTES | SHGFI_ICON | SHGFI_SMALLICON);
        ImageList_AddIcon(treeImages_, info.hIcon);
        if (info.hIcon) DestroyIcon(info.hIcon);
    }
    tvwBIG.setImages(treeImages_, 0, 1);
    for (UINT code : {UINT(TVN_SELCHANGEDA), UINT(TVN_SELCHANGEDW), UINT(NM_DBLCLK), UINT(TVN_KEYDOWN)})
        onNotify(kTreeId, code, [this](NMHDR& h) { return onTreeNotify(h); });

    txtDebug = win::createControl(w, WC_EDITA, "", ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL | WS_VSCROLL | WS_TABSTOP,
                                  WS_EX_CLIENTEDGE, win::twipsRect(4080, 840, 5295, 5895), kLogId);
    win::edit::removeLimit(txtDebug);
    prgBar = win::createControl(w, PROGRESS_CLASSA, "", 0, 0, win::twipsRect(0, 6840, 9495, 255), kProgressId, nullptr);
    StatusBar1 = win::createControl(w, STATUSCLASSNAMEA, "", SBARS_SIZEGRIP, 0, win::pixelRect(0, 0, 0, 0), kStatusId);
    txtFilter = win::createControl(w, WC_EDITA, "", ES_AUTOHSCROLL | WS_TABSTOP, WS_EX_CLIENTEDGE,
                                   win::pixelRect(0, 0, kFilterWidth, 22), kFilterId);
    SendMessageW(txtFilter, EM_SETCUEBANNER, TRUE, reinterpret_cast<LPARAM>(L"Filter names"));
    cmdCancel = win::createControl(w, WC_BUTTONA, "Cancel", BS_PUSHBUTTON, 0, win::pixelRect(0, 0, kCancelWidth, 18),
                                   kCancelButtonId);
    ShowWindow(cmdCancel, SW_HIDE);
    lblNotice = win::createControl(w, WC_STATICA, "", SS_LEFTNOWORDWRAP | SS_NOPREFIX | SS_ENDELLIPSIS | SS_SUNKEN, 0,
                                   win::pixelRect(0, 0, 0, 0), kNoticeId);
    ShowWindow(lblNotice, SW_HIDE);
    for (HWND onTop : {txtFilter, cmdCancel}) SetWindowPos(onTop, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);

    onControlEvent(kFilterId, EN_CHANGE, [this] { showTree(); });
    onCommand(kCancelButtonId, [this] { app_->run(Command::Cancel); });
    onCommand(id(Command::Open), [this] { mnuFileOpen_Click(); });
    onCommand(id(Command::Exit), [this] { mnuFileExit_Click(); });
    onCommand(id(Command::DebugToFile), [this] { mnuOptionsDebugToFile_Click(); });
    onCommand(id(Command::About), [this] { mnuHelpAbout_Click(); });
    for (Command c : {Command::ExtractTo, Command::OpenEntry, Command::Cancel})
        onCommand(id(c), [this, c] { app_->run(c); });
    for (int i = 0; i < static_cast<int>(kMaxRecentFiles); ++i)
        onCommand(kRecentBase + i, [this, i] { app_->openRecent(static_cast<std::size_t>(i)); });
}

void frmBIG::Form_Load() {
    app_->start();  // caption "Tarrock v1.6.0", progress 0, the commands and recent files
    restoreGeometry();
    Form_Resize();
}

void frmBIG::onResize(int, int) { Form_Resize(); }

void frmBIG::Form_Resize() {
    if (!txtDebug) return;  // sizes sent while the window is being made
    RECT outer{}, client{};
    GetWindowRect(hwnd(), &outer);
    GetClientRect(hwnd(), &client);
    const double twipsPerPixel = 1440.0 / win::screenDpi();
    geometry_ = ::Form_Resize((outer.right - outer.left) * twipsPerPixel, (outer.bottom - outer.top) * twipsPerPixel,
                              geometry_);

    Toolbar1.parentResized();
    SendMessageA(StatusBar1, WM_SIZE, 0, 0);
    const int width = client.right;
    const RECT status = win::controlRect(StatusBar1);
    const int parts[] = {std::max(0, width - kCountsWidth - kCancelWidth - 8), std::max(0, width - kCancelWidth - 8), -1};
    SendMessageA(StatusBar1, SB_SETPARTS, 3, reinterpret_cast<LPARAM>(parts));
    win::moveControl(cmdCancel, win::pixelRect(width - kCancelWidth - 4, status.top + 2, kCancelWidth,
                                               status.bottom - status.top - 3));
    const RECT bar = win::controlRect(Toolbar1.hwnd());
    win::moveControl(txtFilter, win::pixelRect(std::max(0, width - kFilterWidth - 8),
                                               std::max(0, static_cast<int>(bar.bottom - bar.top - 22) / 2),
                                               kFilterWidth, 22));

    // The panes, below a notice while one shows.
    const int shift = noticeShown_ ? kNoticeHeight + 2 : 0;
    const int top = win::twips(kPanesTop);
    if (noticeShown_)
        win::moveControl(lblNotice, win::pixelRect(win::twips(kTreeLeft), top - 2, width - 2 * win::twips(kTreeLeft),
                                                   kNoticeHeight));
    win::moveControl(tvwBIG.hwnd(), win::pixelRect(win::twips(kTreeLeft), top + shift, win::twips(geometry_.TreeWidth),
                                                   std::max(0, win::twips(geometry_.TreeHeight) - shift)));
    win::moveControl(txtDebug, win::pixelRect(win::twips(geometry_.TxtDebugLeft), top + shift,
                                              win::twips(geometry_.TxtDebugWidth),
                                              std::max(0, win::twips(geometry_.TxtDebugHeight) - shift)));
    win::moveControl(prgBar, win::pixelRect(0, win::twips(geometry_.PrgBarTop), win::twips(geometry_.PrgBarWidth),
                                            win::twips(kPrgBarHeight)));
}

void frmBIG::mnuFileOpen_Click() { app_->run(Command::Open); }

void frmBIG::mnuFileExit_Click() { app_->run(Command::Exit); }

void frmBIG::mnuOptionsDebugToFile_Click() { app_->run(Command::DebugToFile); }

void frmBIG::mnuHelpAbout_Click() { app_->run(Command::About); }

void frmBIG::Toolbar1_ButtonClick(const std::string& key) {
    for (const Button& b : kButtons)
        if (key == b.Key) return app_->run(b.Runs);
}

LRESULT frmBIG::onTreeNotify(NMHDR& header) {
    switch (header.code) {
    case TVN_SELCHANGEDA:
    case TVN_SELCHANGEDW:
        if (!selecting_) {
            const int node = tvwBIG.selectedNode();
            app_->setSelection(node, node ? std::vector<int>{node} : std::vector<int>{});
        }
        return 0;
    case NM_DBLCLK:
        // A file opens; a folder opens or closes as the tree does it.
        return app_->activate(tvwBIG.selectedNode()) ? TRUE : FALSE;
    case TVN_KEYDOWN:
        if (reinterpret_cast<NMTVKEYDOWN&>(header).wVKey == VK_RETURN) {
            const int node = tvwBIG.selectedNode();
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
    case kWake:
        app_->deliverEvents();
        return 0;
    case kFlushLog:
        flushLog();
        return 0;
    case WM_DROPFILES: {
        auto drop = reinterpret_cast<HDROP>(wParam);
        char path[MAX_PATH * 4] = {};
        const bool one = DragQueryFileA(drop, 0, path, sizeof path) > 0;
        DragFinish(drop);
        if (one) app_->openArchive(path);
        return 0;
    }
    case WM_CONTEXTMENU:
        if (reinterpret_cast<HWND>(wParam) == tvwBIG.hwnd()) {
            POINT at{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
            if (at.x == -1 && at.y == -1) {  // from the keyboard: below the current item
                // TVM_GETITEMRECT takes the item in the rectangle's first bytes.
                union {
                    RECT Rect;
                    HTREEITEM Item;
                } item{};
                item.Item = tvwBIG.itemOfNode(app_->currentNode());
                if (item.Item && SendMessageA(tvwBIG.hwnd(), TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&item.Rect)))
                    at = {item.Rect.left, item.Rect.bottom};
                else
                    at = {0, 0};
                ClientToScreen(tvwBIG.hwnd(), &at);
            } else {
                // A right click selects the item under it first.
                TVHITTESTINFO hit{};
                hit.pt = at;
                ScreenToClient(tvwBIG.hwnd(), &hit.pt);
                if (auto item = reinterpret_cast<HTREEITEM>(
                        SendMessageA(tvwBIG.hwnd(), TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit))))
                    SendMessageA(tvwBIG.hwnd(), TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item));
            }
            TrackPopupMenu(mnuArchive, TPM_RIGHTBUTTON, at.x, at.y, 0, hwnd(), nullptr);
            return 0;
        }
        break;
    default:
        break;
    }
    return Window::handleMessage(message, wParam, lParam);
}

bool frmBIG::onClose() { return app_->requestClose(); }

void frmBIG::onDestroy() { saveGeometry(); }

void frmBIG::saveGeometry() {
    WINDOWPLACEMENT place{};
    place.length = sizeof place;
    if (!GetWindowPlacement(hwnd(), &place)) return;
    const RECT& r = place.rcNormalPosition;
    char text[64];
    std::snprintf(text, sizeof text, "%ld %ld %ld %ld %d", r.left, r.top, r.right - r.left, r.bottom - r.top,
                  place.showCmd == SW_SHOWMAXIMIZED ? 1 : 0);
    app_->setSetting(kSettingGeometry, text);
}

void frmBIG::restoreGeometry() {
    long left = 0, top = 0, width = 0, height = 0;
    int maximized = 0;
    if (std::sscanf(app_->setting(kSettingGeometry).c_str(), "%ld %ld %ld %ld %d", &left, &top, &width, &height,
                    &maximized) != 5 ||
        width < 100 || height < 100)
        return;
    // Only where a screen shows it.
    RECT r{left, top, left + width, top + height};
    if (!MonitorFromRect(&r, MONITOR_DEFAULTTONULL)) return;
    WINDOWPLACEMENT place{};
    place.length = sizeof place;
    GetWindowPlacement(hwnd(), &place);
    place.rcNormalPosition = r;
    place.showCmd = maximized ? SW_SHOWMAXIMIZED : SW_HIDE;
    SetWindowPlacement(hwnd(), &place);
}

std::string frmBIG::logText() const { return win::windowText(txtDebug) + pendingLog_; }

void frmBIG::reportStarted() {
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
    if (!flushPosted_) {
        flushPosted_ = true;
        PostMessageA(hwnd(), kFlushLog, 0, 0);
    }
}

// Hands the lines reported since the last flush to the log box in one piece.
void frmBIG::flushLog() {
    flushPosted_ = false;
    if (pendingLog_.empty()) return;
    win::edit::append(txtDebug, pendingLog_);
    pendingLog_.clear();
}

void frmBIG::showTree() {
    const std::string filter = win::windowText(txtFilter);
    if (filter.empty()) {
        tvwBIG.show(app_->tree());
    } else {
        const std::vector<char> shown = NodesShownByFilter(app_->tree(), filter);
        tvwBIG.show(app_->tree(), &shown);
    }
    selectNode(app_->currentNode());
}

void frmBIG::treeChanged() { showTree(); }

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
        win::progress::setRange(prgBar, 0, p.LastStep);
        win::progress::setValue(prgBar, std::clamp(p.Step, 0, p.LastStep));
    } else {
        win::progress::setRange(prgBar, 0, 1);
        win::progress::setValue(prgBar, p.Step >= p.LastStep ? 1 : 0);
    }
    std::string counts;
    if (p.EntriesTotal > 0)
        counts = std::to_string(p.EntriesDone) + " of " + std::to_string(p.EntriesTotal) + " entries, " +
                 sizeText(p.BytesDone) + " of " + sizeText(p.BytesTotal);
    SendMessageA(StatusBar1, SB_SETTEXTA, 1, reinterpret_cast<LPARAM>(counts.c_str()));
}

void frmBIG::statusChanged(std::string_view text) { win::statusbar::setText(StatusBar1, text); }

void frmBIG::titleChanged(std::string_view text) { win::setWindowText(hwnd(), text); }

void frmBIG::commandsChanged() {
    for (const Button& b : kButtons) Toolbar1.setEnabled(id(b.Runs), app_->enabled(b.Runs));
    HMENU bar = GetMenu(hwnd());
    for (Command c : {Command::Open, Command::SaveSelected, Command::SaveAll, Command::ExtractTo, Command::OpenEntry,
                      Command::Cancel, Command::DebugToFile, Command::About, Command::Exit})
        win::setMenuItemEnabled(bar, id(c), app_->enabled(c));
    win::setMenuItemChecked(bar, id(Command::DebugToFile), app_->checked(Command::DebugToFile));
    for (int i = 0; i < static_cast<int>(kMaxRecentFiles); ++i)
        win::setMenuItemEnabled(bar, kRecentBase + i, app_->enabled(Command::Open));
    const bool running = app_->enabled(Command::Cancel);
    ShowWindow(cmdCancel, running ? SW_SHOW : SW_HIDE);
    if (!running) SendMessageA(StatusBar1, SB_SETTEXTA, 1, reinterpret_cast<LPARAM>(""));
}

void frmBIG::recentFilesChanged() { buildRecentMenu(); }

// File > 1 ... 8 between Open and the separator before Exit.
void frmBIG::buildRecentMenu() {
    for (int i = 0; i < static_cast<int>(kMaxRecentFiles); ++i) DeleteMenu(mnuFile, kRecentBase + i, MF_BYCOMMAND);
    // The separator after the list, when there is one.
    while (GetMenuItemCount(mnuFile) > 3) DeleteMenu(mnuFile, 2, MF_BYPOSITION);
    const std::vector<std::string>& recent = app_->recentFiles();
    for (std::size_t i = 0; i < recent.size() && i < kMaxRecentFiles; ++i) {
        std::string caption = "&" + std::to_string(i + 1) + " ";
        for (char c : recent[i]) caption += c == '&' ? std::string("&&") : std::string(1, c);
        InsertMenuA(mnuFile, static_cast<UINT>(2 + i), MF_BYPOSITION | MF_STRING,
                    static_cast<UINT_PTR>(kRecentBase + static_cast<int>(i)), caption.c_str());
    }
    if (!recent.empty())
        InsertMenuA(mnuFile, static_cast<UINT>(2 + std::min(recent.size(), kMaxRecentFiles)),
                    MF_BYPOSITION | MF_SEPARATOR, 0, nullptr);
    DrawMenuBar(hwnd());
}

void frmBIG::showMessage(std::string_view text) {
    flushLog();
    win::messageBox(hwnd(), {std::string(text), "Tarrock", win::MessageButtons::Ok, win::MessageAnswer::Ok});
}

void frmBIG::showNotice(std::string_view text) {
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
    switch (answer) {
    case 0: return ReplaceAnswer::Replace;
    case 1: return ReplaceAnswer::ReplaceAll;
    case 2: return ReplaceAnswer::Skip;
    default: return ReplaceAnswer::Cancel;
    }
}

void frmBIG::showAbout() { frmAbout::ShowAbout(); }

void frmBIG::closeWindow() { destroy(); }

// From any thread: the window's thread delivers the events, in order.
void frmBIG::wake() { PostMessageA(hwnd(), kWake, 0, 0); }
