/*
 * Shows the program's state in plain Win32 controls and passes the user's clicks and edits to
 * logic_, which decides what they do. Changes come back through stateChanged, which copies the
 * marked parts of the state into the controls, with showing_ set so that these writes are not
 * taken for the user's. The constructor needs its order: window, controls, font, start of the
 * logic, then a first full display. A batch thread only posts a message, and the window's thread
 * then delivers the waiting events.
 */
#include "frm_main.h"

#include <algorithm>

#include "controls.h"
#include "dialogs.h"
#include "frm_main_layout.h"
#include "script_kinds.h"

namespace L = mirelund::layout;
namespace win = platform::win32;
using mirelund::Command;

namespace {

// Posted by the batch thread: events wait for the window's thread.
constexpr UINT kEventsWaiting = WM_APP + 1;
// The smallest face the window makes its texts fit with, in pixels; the room a push
// button's frame takes from its text; the check mark's gap before a box's text.
constexpr int kSmallestPixelSize = 8;
constexpr int kButtonMargin = 8;
constexpr int kCheckGap = 6;

RECT placeOf(const L::Place& p) { return win::twipsRect(p.Left, p.Top, p.Width, p.Height); }
// A place inside the frame, in the window's client area.
RECT inFrame(const L::Place& p) {
    // The labels are children of the window, not of the frame, so the frame's corner is added:
    // lblPerc at 120, 240 in the frame lands at 240, 1680 twips in the window.
    return win::twipsRect(L::fraProgress.Left + p.Left, L::fraProgress.Top + p.Top, p.Width, p.Height);
}

// The mark before a shortcut letter takes no room on the button, so "&Browse..." has to be
// measured as "Browse...".
std::string withoutMnemonic(std::string text) {
    text.erase(std::remove(text.begin(), text.end(), '&'), text.end());
    return text;
}

}  // namespace

frmMain::frmMain(mirelund::DecompilerFactory factory)
    : logic_(std::make_unique<mirelund::WindowLogic>(static_cast<mirelund::WindowView&>(*this), std::move(factory))) {
    // Loaded before create, which takes both icons through spec. The window object keeps them and
    // destroys them in its destructor.
    icon_ = win::loadProgramIcon(false);
    smallIcon_ = win::loadProgramIcon(true);
    win::WindowSpec spec;
    spec.ClassName = "frmMain";
    spec.Caption = mirelund::WindowLogic::caption();
    // A single fixed border, no minimise and no maximise box.
    spec.Style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU;  // not clipping children: the frame is drawn on the face
    spec.ExStyle = WS_EX_CONTROLPARENT;
    spec.ClientWidth = win::twips(L::kClientWidth);
    spec.ClientHeight = win::twips(L::kClientHeight);
    spec.Icon = icon_;
    spec.SmallIcon = smallIcon_;
    create(spec);
    // Needs the window from create as the controls' parent, and must come before applyFont, which
    // works on the controls and on the places recorded here.
    buildControls();
    applyFont();
    logic_->start();  // Form_Load: the warning comes before the window
    // Every part is marked as changed, because until now the controls hold only the texts they
    // were created with.
    stateChanged(mirelund::kRootChanged | mirelund::kKindsChanged | mirelund::kListsChanged |
                 mirelund::kProgressChanged | mirelund::kCommandsChanged);
}

frmMain::~frmMain() {
    logic_.reset();  // a running batch ends while the window can still take its calls
    destroy();
    // The fonts go after destroy, since the controls use them for as long as they exist.
    for (HFONT f : {font_, boldFont_})
        if (f) DeleteObject(f);
    if (icon_) DestroyIcon(icon_);
    if (smallIcon_) DestroyIcon(smallIcon_);
}

void frmMain::buildControls() {
    HWND w = hwnd();
    auto button = [&](const char* text, const L::Place& p, int id) {
        return win::createControl(w, WC_BUTTONA, text, BS_PUSHBUTTON | WS_TABSTOP, 0, placeOf(p), id);
    };
    // SS_NOPREFIX shows an ampersand in a file name as it is, where a static control would
    // otherwise drop it and underline the next letter.
    auto label = [&](const char* text, const RECT& r, int id, bool bold = false, DWORD style = 0) {
        return win::createControl(w, WC_STATICA, text, SS_NOPREFIX | (style ? style : SS_LEFTNOWORDWRAP), 0, r, id,
                                  win::dialogFont(bold));
    };
    auto list = [&](const L::Place& p, int id) {
        return win::createControl(w, WC_LISTBOXA, "", win::listbox::kPathListStyle, WS_EX_CLIENTEDGE, placeOf(p), id);
    };

    // Created in the tab order (the order of the window's children), the controls that
    // take no focus after them.
    txtDir = win::createControl(w, WC_EDITA, "", ES_AUTOHSCROLL | WS_TABSTOP, WS_EX_CLIENTEDGE, placeOf(L::txtDir), kDirId);
    cmdDecompile = button("&Decompile Files", L::cmdDecompile, kDecompileId);
    lstDir = list(L::lstDir, kDirListId);
    lstLua = list(L::lstLua, kLuaListId);
    // Rows and columns count from 1, the arrays from 0: "campaign", row 1 and column 7, goes to
    // left 5640, top 6840. The boxes are created by index, so the Tab key goes from "campaign" to
    // "lua" in column 5.
    for (const mirelund::ScriptKind& kind : mirelund::kScriptKinds) {
        const RECT r = win::twipsRect(mirelund::kKindColumnLefts[kind.Column - 1], mirelund::kKindRowTops[kind.Row - 1],
                                      kind.Width, mirelund::kKindBoxHeight);
        // The same index serves the array, the control's id and the logic's Checked list, so the
        // three must stay in step.
        chk[static_cast<std::size_t>(kind.Index)] =
            win::createControl(w, WC_BUTTONA, std::string(kind.Caption), BS_AUTOCHECKBOX | WS_TABSTOP, 0, r,
                               kFirstKindId + kind.Index);
    }
    cmdSelectAll = button("&Select All", L::cmdSelectAll, kSelectAllId);
    cmdDeselectAll = button("&Deselect All", L::cmdDeselectAll, kDeselectAllId);
    cmdBrowse = button("&Browse...", L::cmdBrowse, kBrowseId);
    cmdExit = button("E&xit", L::cmdExit, kExitId);
    cmdScan = button("&Scan for Files", L::cmdScan, kScanId);

    lblHW2dir = label("Your HW2 extracted Data directory:", placeOf(L::lblHW2dir), kHW2dirId, true);
    Progress = win::createControl(w, PROGRESS_CLASSA, "", 0, 0, placeOf(L::Progress), kProgressId, nullptr);
    lblPerc = label("Percent Complete: ", inFrame(L::lblPerc), kPercId);
    Percent = label("0%", inFrame(L::Percent), kPercentId);
    lblFileNum = label("File Number:", inFrame(L::lblFileNum), kFileNumId);
    FNum = label("0/0", inFrame(L::FNum), kFNumId);
    lblFName = label("File name:", inFrame(L::lblFName), kFNameId);
    FileName = label("n/a", inFrame(L::FileName), kFileNameId, false, SS_LEFTNOWORDWRAP | SS_PATHELLIPSIS);
    // The frame below the labels it holds, leaving their places to them.
    fraProgress = win::createControl(w, WC_BUTTONA, "Progress", BS_GROUPBOX | WS_CLIPSIBLINGS, 0,
                                     placeOf(L::fraProgress), kFrameId);
    lblDirCount = label("0 directories.", placeOf(L::lblDirCount), kDirCountId);
    lblLuaCount = label("0 script files.", placeOf(L::lblLuaCount), kLuaCountId);
    lblConvert = label("File types to decompile:", placeOf(L::lblConvert), kConvertId, true);
    lblThanks = label("Many thanks to the author of the Corvane decompiler library, which does the real work.",
                      placeOf(L::lblThanks), kThanksId, false, SS_LEFT);

    // Records the design's places while no text has been fitted yet; fitTexts goes back to them on
    // each call. This must follow the last createControl, or a later control would be left out.
    for (HWND child = GetWindow(w, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        designPlaces_.emplace_back(child, win::controlRect(child));

    onCommand(kBrowseId, [this] { cmdBrowse_Click(); });
    onCommand(kScanId, [this] { cmdScan_Click(); });
    onCommand(kDecompileId, [this] { cmdDecompile_Click(); });
    onCommand(kSelectAllId, [this] { cmdSelectAll_Click(); });
    onCommand(kDeselectAllId, [this] { cmdDeselectAll_Click(); });
    onCommand(kExitId, [this] { cmdExit_Click(); });
    onCommand(IDCANCEL, [this] { cmdExit_Click(); });  // Esc: the window's cancel button
    for (std::size_t i = 0; i < chk.size(); ++i)
        onCommand(kFirstKindId + static_cast<int>(i), [this, i] {
            // Read back from the box, which has already switched itself when the click arrives.
            // The index is captured by value, so each handler keeps its own.
            if (!showing_) logic_->setKindChecked(i, win::isChecked(chk[i]));
        });
    onControlEvent(kDirId, EN_CHANGE, [this] {
        // An edit control sends EN_CHANGE for text set by the program too. Without this test,
        // stateChanged writing the root would come back to the logic as if the user had typed it.
        if (!showing_) logic_->setRootText(win::windowText(txtDir));
    });
    onControlEvent(kDirListId, LBN_SELCHANGE, [this] {
        if (!showing_) lstDir_Click();
    });
    setDialogKeys(0, IDCANCEL);
}

void frmMain::applyFont() {
    // The design's face at its 8 points, a pixel smaller at a time where a text would
    // not fit in the design's room at that size.
    for (int pixels = -win::createFontHeight(8); pixels >= kSmallestPixelSize; --pixels) {
        for (HFONT f : {font_, boldFont_})
            if (f) DeleteObject(f);
        font_ = win::createFontOfHeight(win::kDialogFace, pixels, false);
        boldFont_ = win::createFontOfHeight(win::kDialogFace, pixels, true);
        // FALSE holds back a redraw for each control; the InvalidateRect at the end repaints the
        // whole window once, after the last size is settled.
        for (HWND child = GetWindow(hwnd(), GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
            SendMessageA(child, WM_SETFONT,
                         reinterpret_cast<WPARAM>(child == lblHW2dir || child == lblConvert ? boldFont_ : font_), FALSE);
        if (fitTexts()) break;
    }
    // Left until after the loop, so that the rows get the height of the font finally chosen.
    for (HWND list : {lstDir, lstLua}) win::listbox::setItemHeightFor(list, font_);
    InvalidateRect(hwnd(), nullptr, TRUE);
}

bool frmMain::fitTexts() {
    // Undoes the widening of an earlier call, so each font size is judged from the design and not
    // from boxes grown for a larger font.
    for (const auto& [control, place] : designPlaces_) win::moveControl(control, place);
    bool fits = true;
    // control grows to needed pixels, up to two pixels before end, never below its design.
    auto widen = [&](HWND control, int needed, int end) {
        RECT r = win::controlRect(control);
        if (needed > r.right - r.left) {
            r.right = std::max<LONG>(r.right, std::min<LONG>(r.left + needed, end - 2));
            win::moveControl(control, r);
        }
        fits = fits && needed <= r.right - r.left;
    };
    // Widening moves right edges only, so a neighbour's left edge is the same before and after its
    // own turn, and the order of the calls below does not matter.
    auto leftOf = [](HWND control) { return static_cast<int>(win::controlRect(control).left); };
    // A label with the widest text it shows, before the control that follows on its line.
    auto fitLabel = [&](HWND label, const std::string& widest, int end) {
        widen(label, win::textWidth(label, widest) + 1, end);
    };
    const int frameRight = static_cast<int>(win::controlRect(fraProgress).right) - 2;
    const int right = win::twips(L::kClientWidth);
    fitLabel(lblHW2dir, win::windowText(lblHW2dir), leftOf(cmdScan));
    // The label's own text ends in a space, which shows nothing and is left out of the measure.
    fitLabel(lblPerc, "Percent Complete:", leftOf(Percent));
    // This text and the counts below change while the window is open. They are measured by a long
    // sample, so stateChanged can set them without fitting again.
    fitLabel(Percent, "100%", leftOf(lblFileNum));
    fitLabel(lblFileNum, win::windowText(lblFileNum), leftOf(FNum));
    // Room for four digits on each side; a longer count is not allowed for.
    fitLabel(FNum, "8888/8888", frameRight);
    // FileName beside it is not measured, because it shortens a long path by itself.
    fitLabel(lblFName, win::windowText(lblFName), leftOf(FileName));
    fitLabel(lblDirCount, "8888 directories. 8 unreadable.", leftOf(lblLuaCount));
    fitLabel(lblLuaCount, "8888 script files.", right);
    fitLabel(lblConvert, win::windowText(lblConvert), leftOf(cmdSelectAll));
    // Buttons keep their size and are only tested, so one that is too narrow asks for a smaller
    // font. cmdBrowse, 55 pixels wide at 96 dots per inch, leaves 47 for its text.
    for (HWND b : {cmdBrowse, cmdScan, cmdDecompile, cmdExit, cmdSelectAll, cmdDeselectAll}) {
        const RECT r = win::controlRect(b);
        fits = fits && win::textWidth(b, withoutMnemonic(win::windowText(b))) + kButtonMargin <= r.right - r.left;
    }
    // A kind box may grow up to the next box of its row: its check mark, a gap, its text.
    for (HWND box : chk) {
        const RECT r = win::controlRect(box);
        // The last box of a row has no neighbour and may grow to the window's edge.
        int end = right;
        for (HWND other : chk) {
            const RECT o = win::controlRect(other);
            // Boxes of one row share the same top, and the nearest one to the right sets the
            // limit. The strict comparison leaves out the box itself.
            if (o.top == r.top && o.left > r.left) end = std::min(end, static_cast<int>(o.left));
        }
        const int needed = GetSystemMetrics(SM_CXMENUCHECK) + kCheckGap + win::textWidth(box, win::windowText(box));
        if (needed > r.right - r.left) widen(box, needed, end);
        // Width alone is not enough, as some boxes reach over their neighbour by design.
        // "resource" runs from pixel 64 to 145 at 96 dots per inch, while "navs" starts at 128, so
        // its text has to end by 128.
        fits = fits && r.left + needed <= end;
    }
    return fits;
}

void frmMain::stateChanged(unsigned changes) {
    const mirelund::WindowState& s = logic_->state();
    // Stays set until the last line, so a return added in between would leave the handlers deaf to
    // the user.
    showing_ = true;
    if (changes & mirelund::kRootChanged) win::setWindowText(txtDir, s.RootText);
    if (changes & mirelund::kKindsChanged)
        for (std::size_t i = 0; i < chk.size(); ++i) win::setChecked(chk[i], s.Checked[i]);
    if (changes & mirelund::kListsChanged) {
        auto fill = [this](HWND list, const std::vector<std::string>& entries) {
            std::vector<std::string> shown;
            shown.reserve(entries.size());
            // Only the shown text is changed. The order stays that of the state's list, because
            // lstDir_Click passes a row number on as the index of a directory.
            for (const std::string& e : entries) shown.emplace_back(logic_->belowRoot(e));
            win::listbox::clear(list);
            win::listbox::append(list, shown);
        };
        fill(lstDir, s.Directories);
        fill(lstLua, s.Scripts);
        win::setWindowText(lblDirCount, s.DirCountText);
        win::setWindowText(lblLuaCount, s.LuaCountText);
    }
    if (changes & mirelund::kProgressChanged) {
        win::setWindowText(Percent, s.PercentText);
        win::setWindowText(FNum, s.FileNumberText);
        win::setWindowText(FileName, s.FileNameText);
        // Range before value: a progress bar cuts a value to the range it has at that moment, so a
        // larger new value would be clipped to the old maximum.
        win::progress::setRange(Progress, 0, s.BarMaximum);
        win::progress::setValue(Progress, s.BarValue);
        // Paints the labels at once, as an ordinary repaint waits until no other message is queued
        // and could lag behind during a batch.
        for (HWND label : {Percent, FNum, FileName}) UpdateWindow(label);
    }
    if (changes & mirelund::kCommandsChanged) {
        // Read-only instead of disabled, so the path can still be selected and copied. The message
        // takes the opposite of the enabled state.
        SendMessageA(txtDir, EM_SETREADONLY, logic_->isEnabled(Command::EditRoot) ? FALSE : TRUE, 0);
        win::setEnabled(cmdBrowse, logic_->isEnabled(Command::Browse));
        win::setEnabled(cmdScan, logic_->isEnabled(Command::Scan));
        win::setEnabled(cmdDecompile, logic_->isEnabled(Command::Decompile));
        win::setEnabled(cmdSelectAll, logic_->isEnabled(Command::SelectAll));
        win::setEnabled(cmdDeselectAll, logic_->isEnabled(Command::DeselectAll));
        for (HWND box : chk) win::setEnabled(box, logic_->isEnabled(Command::TickKind));
        win::setEnabled(lstDir, logic_->isEnabled(Command::ChooseDirectory));
        win::setEnabled(cmdExit, logic_->isEnabled(Command::Exit));
    }
    showing_ = false;
}

mirelund::MessageAnswer frmMain::showMessage(const mirelund::Message& message) {
    win::MessageBoxRequest request;
    request.Text = message.Text;
    request.Title = message.Title;
    request.Buttons = message.Buttons == mirelund::MessageButtons::YesNo ? win::MessageButtons::YesNo
                                                                         : win::MessageButtons::Ok;
    // A box with only an Ok button takes Ok as its default, whatever the message names. With Yes
    // and No, everything but No gives Yes.
    request.Default = request.Buttons == win::MessageButtons::Ok ? win::MessageAnswer::Ok
                      : message.Default == mirelund::MessageAnswer::No ? win::MessageAnswer::No
                                                                       : win::MessageAnswer::Yes;
    request.Details = message.Details;
    // The start-up warning comes from the constructor, while the window is still hidden, so the
    // box then gets no owner.
    switch (win::messageBox(IsWindowVisible(hwnd()) ? hwnd() : nullptr, request)) {
    case win::MessageAnswer::Yes: return mirelund::MessageAnswer::Yes;
    case win::MessageAnswer::No: return mirelund::MessageAnswer::No;
    default: return mirelund::MessageAnswer::Ok;
    }
}

std::optional<std::string> frmMain::chooseFolder(const std::string& title, const std::string& start) {
    return win::chooseFolder(hwnd(), {title, start});
}

// From the batch thread: the window's thread delivers, in order.
void frmMain::eventsWaiting() { PostMessageA(hwnd(), kEventsWaiting, 0, 0); }

LRESULT frmMain::handleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    // The batch thread posts this message and goes on without waiting; handling it here keeps the
    // work on the controls in the thread that owns them.
    case kEventsWaiting:
        logic_->deliverEvents();
        return 0;
    case WM_MEASUREITEM:
        // Windows asks for the row height of a fixed-height owner-drawn list as the list is
        // created, which is before applyFont has made font_. That is why applyFont sets the height
        // again.
        win::listbox::measurePathItem(*reinterpret_cast<MEASUREITEMSTRUCT*>(lParam), font_);
        return TRUE;
    case WM_DRAWITEM:
        win::listbox::drawPathItem(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
        return TRUE;
    default:
        break;
    }
    // Everything not answered above has to reach the base class.
    return Window::handleMessage(message, wParam, lParam);
}

// These handlers change no control themselves; whatever a command alters is shown when the logic
// calls stateChanged.
void frmMain::cmdBrowse_Click() { logic_->browse(); }
void frmMain::cmdScan_Click() { logic_->scan(); }
void frmMain::cmdDecompile_Click() { logic_->decompile(); }
void frmMain::cmdSelectAll_Click() { logic_->selectAll(); }
void frmMain::cmdDeselectAll_Click() { logic_->deselectAll(); }

void frmMain::lstDir_Click() {
    const int row = win::listbox::selected(lstDir);
    // A negative row means no selection, and the cast would turn it into a huge index.
    if (row >= 0) logic_->chooseDirectory(static_cast<std::size_t>(row));
}

// Asks the window to close instead of calling the logic, so that the button and Esc are also held
// back by onClose during a batch.
void frmMain::cmdExit_Click() { close(); }

// A batch cannot be interrupted: the window stays until it ends.
bool frmMain::onClose() { return logic_->exit(); }
