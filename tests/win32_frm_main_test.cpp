// Mirelund's window on the Windows API, driven through its own messages under Wine;
// message boxes and the folder dialog answered by hooks.
#include <gtest/gtest.h>

#include <future>

#include "controls.h"
#include "decompiler_binding.h"
#include "fake_decompiler.h"
#include "frm_main.h"
#include "script_tree.h"
#include "win32_driver.h"
#include "window.h"

namespace win = platform::win32;
using win::MessageAnswer;

namespace {

class Win32FrmMain : public ::testing::Test {
protected:
    // The window goes first, while the hooks, World and the temporary folder are all still there.
    // Left to reverse member order, tmp would be destroyed before the window.
    void TearDown() override { window.reset(); }
    frmMain& open(mirelund::DecompilerFactory f = {}) {
        // An empty factory selects the fake from World; tests of library loading pass their own.
        if (!f) f = World.factory();
        // The start-up warning is raised during this construction, so hooks.Boxes already holds
        // one entry when open() returns. Tests that count later boxes clear the list first.
        window = std::make_unique<frmMain>(f);
        return *window;
    }
    // Gives the form the window reports: "a/1.ship" becomes the temporary folder, a backslash and
    // "a\1.ship". Slashes inside the folder's own path are turned as well.
    std::string under(const std::string& rel) const {
        std::string p = tmp.path() + "\\" + rel;
        for (char& c : p)
            if (c == '/') c = '\\';
        return p;
    }
    // Types root into txtDir, ticks exactly the kinds given and presses Scan.
    void scan(const std::string& root, std::initializer_list<int> kinds) {
        win::setWindowText(window->txtDir, root);
        for (std::size_t i = 0; i < window->chk.size(); ++i) {
            const bool want = std::find(kinds.begin(), kinds.end(), static_cast<int>(i)) != kinds.end();
            // A click toggles, so only boxes in the wrong state are clicked. After scan(root, {0,
            // 1}), a scan with {5} clicks 0, 1 and 5, leaving 5 alone ticked.
            if (win::isChecked(window->chk[i]) != want) win::click(window->chk[i]);
        }
        win::click(window->cmdScan);
    }
    // Presses Decompile and handles the window's messages until the batch has ended.
    void decompile() {
        win::click(window->cmdDecompile);
        // Busy is tested before any waiting, so a batch that is already over returns at once. A
        // failed ASSERT leaves only this helper; the calling test still runs on.
        ASSERT_TRUE(pumpUntil([&] { return !window->logic().state().Busy; })) << "the batch did not end";
    }
    static std::string text(HWND control) { return win::windowText(control); }

    // Declared first, so the hooks are installed before any window can raise a box and are removed
    // after the other members are gone.
    Win32Hooks hooks;
    FakeWorld World;
    std::unique_ptr<frmMain> window;
    TempDir tmp;
};

// Takes a size, not a corner: rectOf(8, 24, 185, 21) has its right edge at 193 and its bottom at
// 45.
RECT rectOf(int l, int t, int w, int h) { return RECT{l, t, l + w, t + h}; }

}  // namespace

TEST_F(Win32FrmMain, StartUpWarningComesBeforeTheWindowAndCaptionFollows) {
    frmMain& w = open();
    ASSERT_EQ(hooks.Boxes.size(), 1u);
    EXPECT_EQ(hooks.Boxes[0].Text, "WARNING: Do not use this program more than once in the same folder or your old "
                                   "*.lua files may be deleted.");
    EXPECT_EQ(hooks.Boxes[0].Title, "Mirelund");
    EXPECT_EQ(hooks.Boxes[0].Buttons, win::MessageButtons::Ok);
    // Recorded inside the hook while the box was being asked, so it tells of that moment and not
    // of the time of this check.
    EXPECT_FALSE(hooks.WindowShownAtBox[0]);
    EXPECT_EQ(text(w.hwnd()), "Mirelund v.2.0");
}

TEST_F(Win32FrmMain, DesignTextsAndInitialState) {
    frmMain& w = open();
    RECT client{};
    GetClientRect(w.hwnd(), &client);
    // GetClientRect puts left and top at 0, so right and bottom are the width and height of the
    // client area.
    EXPECT_EQ(client.right, 449);
    EXPECT_EQ(client.bottom, 574);
    const LONG_PTR style = GetWindowLongPtrA(w.hwnd(), GWL_STYLE);
    // One set bit among the three is enough to fail: the window must have neither size box nor a
    // sizing border.
    EXPECT_FALSE(style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_THICKFRAME));
    const struct {
        HWND Control;
        const char* Text;
    } texts[] = {
        {w.txtDir, "C:\\HW2_Extracted"}, {w.cmdBrowse, "&Browse..."},      {w.cmdScan, "&Scan for Files"},
        {w.cmdDecompile, "&Decompile Files"}, {w.cmdExit, "E&xit"},       {w.fraProgress, "Progress"},
        {w.lblPerc, "Percent Complete: "}, {w.Percent, "0%"},               {w.lblFileNum, "File Number:"},
        {w.FNum, "0/0"},                   {w.lblFName, "File name:"},      {w.FileName, "n/a"},
        {w.lblDirCount, "0 directories."}, {w.lblLuaCount, "0 script files."},
        {w.lblHW2dir, "Your HW2 extracted Data directory:"}, {w.lblConvert, "File types to decompile:"},
        {w.cmdSelectAll, "&Select All"},   {w.cmdDeselectAll, "&Deselect All"},
    };
    // Window text keeps the & that marks the access key, so the expected strings carry it too.
    for (const auto& t : texts) EXPECT_EQ(text(t.Control), t.Text);
    for (HWND bold : {w.lblHW2dir, w.lblConvert}) {
        // Zeroed first: if the control reports no font, GetObjectA fills nothing in, the weight
        // stays 0 and the check fails.
        LOGFONTA f{};
        GetObjectA(reinterpret_cast<HFONT>(SendMessageA(bold, WM_GETFONT, 0, 0)), sizeof f, &f);
        EXPECT_EQ(f.lfWeight, FW_BOLD) << text(bold);
    }
    EXPECT_FALSE(win::isEnabled(w.cmdDecompile));
    // This range holds only until a scan finds scripts, which sets the upper end from their
    // number.
    EXPECT_EQ(win::progress::range(w.Progress), std::make_pair(0, 100));
    EXPECT_EQ(win::progress::value(w.Progress), 0);
    EXPECT_EQ(win::listbox::count(w.lstDir), 0);
    EXPECT_EQ(win::listbox::count(w.lstLua), 0);
    EXPECT_NE(text(w.lblThanks).find("thanks"), std::string::npos);
}

TEST_F(Win32FrmMain, GeometryIsTheDesignInPixels) {
    frmMain& w = open();
    // Places are relative to the window even for the labels drawn in the frame: the frame is at 8,
    // 96 and lblPerc at 16, 112, so its own offset in the frame is 8, 16.
    const struct {
        HWND Control;
        RECT Expected;  // twips / 15; the frame's labels at the frame's place + theirs
    } cases[] = {
        {w.lblHW2dir, rectOf(8, 8, 217, 17)},     {w.txtDir, rectOf(8, 24, 185, 21)},
        {w.cmdBrowse, rectOf(197, 23, 55, 23)},   {w.cmdScan, rectOf(256, 16, 89, 33)},
        {w.cmdDecompile, rectOf(352, 16, 89, 33)}, {w.Progress, rectOf(8, 56, 369, 33)},
        {w.cmdExit, rectOf(384, 56, 57, 33)},     {w.fraProgress, rectOf(8, 96, 433, 57)},
        {w.lblPerc, rectOf(16, 112, 89, 17)},     {w.Percent, rectOf(112, 112, 33, 17)},
        {w.lblFileNum, rectOf(160, 112, 65, 17)}, {w.FNum, rectOf(232, 112, 81, 17)},
        {w.lblFName, rectOf(16, 128, 49, 17)},    {w.FileName, rectOf(72, 128, 361, 17)},
        {w.lblDirCount, rectOf(8, 160, 201, 17)}, {w.lstDir, rectOf(8, 176, 201, 238)},
        {w.lblLuaCount, rectOf(224, 160, 217, 17)}, {w.lstLua, rectOf(224, 176, 217, 238)},
        {w.cmdSelectAll, rectOf(288, 424, 65, 25)}, {w.cmdDeselectAll, rectOf(360, 424, 81, 25)},
        {w.lblConvert, rectOf(8, 432, 153, 17)},  {w.lblThanks, rectOf(8, 536, 441, 33)},
    };
    for (const auto& c : cases) {
        const RECT r = win::controlRect(c.Control);
        EXPECT_EQ(r.left, c.Expected.left) << text(c.Control);
        EXPECT_EQ(r.top, c.Expected.top) << text(c.Control);
        EXPECT_EQ(r.bottom, c.Expected.bottom) << text(c.Control);
        // A label may grow towards the next control to show its whole text.
        EXPECT_GE(r.right, c.Expected.right) << text(c.Control);
    }
    // The kind boxes: index 4 "campaign" in row 1 column 7, 20 in row 1 column 6.
    const struct {
        int Index;
        POINT At;
    } boxes[] = {{4, {376, 456}}, {20, {312, 456}}, {14, {64, 504}}, {12, {376, 480}}, {0, {8, 456}}};
    for (const auto& b : boxes) {
        const RECT r = win::controlRect(w.chk[static_cast<std::size_t>(b.Index)]);
        EXPECT_EQ(r.left, b.At.x) << b.Index;
        EXPECT_EQ(r.top, b.At.y) << b.Index;
        // The rows start at 456, 480 and 504, only 24 apart, so a box 25 high shares one line of
        // pixels with the row below it.
        EXPECT_EQ(r.bottom - r.top, 25) << b.Index;
    }
    // The position in this array is the kind number that scan() takes: {0, 1} ticks "ship" and
    // "wepn", {5} ticks "lua".
    const char* captions[21] = {"ship", "wepn", "nis", "events", "campaign", "lua", "miss", "anim", "pebble",
                                "nebula", "flare", "level", "mad", "mc", "resource", "navs", "wf", "subs",
                                "ti", "mres", "madstate"};
    for (std::size_t i = 0; i < 21; ++i) {
        EXPECT_EQ(text(w.chk[i]), captions[i]);
        EXPECT_FALSE(win::isChecked(w.chk[i]));
    }
}

// Every label, box and button shows its whole text in the room it has, at the
// platform's dialog face; no kind box runs into the next one of its row.
TEST_F(Win32FrmMain, NoTextIsClipped) {
    frmMain& w = open();
    auto width = [](HWND c, const std::string& s) { return win::textWidth(c, s); };
    // Removes what takes no visible room: "E&xit" is measured as "Exit", and "Percent Complete: "
    // without its last space.
    auto plain = [](std::string s) {
        s.erase(std::remove(s.begin(), s.end(), '&'), s.end());
        while (!s.empty() && s.back() == ' ') s.pop_back();
        return s;
    };
    // FileName is not in this list because it may hold a path wider than itself, which it draws
    // with an ellipsis.
    for (HWND label : {w.lblHW2dir, w.lblPerc, w.Percent, w.lblFileNum, w.FNum, w.lblFName, w.lblDirCount,
                       w.lblLuaCount, w.lblConvert}) {
        const RECT r = win::controlRect(label);
        EXPECT_LE(width(label, plain(text(label))), r.right - r.left) << text(label);
    }
    for (HWND button : {w.cmdBrowse, w.cmdScan, w.cmdDecompile, w.cmdExit, w.cmdSelectAll, w.cmdDeselectAll}) {
        const RECT r = win::controlRect(button);
        // The 8 pixels are kept free beside the text: a button 57 wide may carry a caption of at
        // most 49.
        EXPECT_LE(width(button, plain(text(button))) + 8, r.right - r.left) << text(button);
    }
    for (HWND a : w.chk) {
        const RECT ra = win::controlRect(a);
        // The width of a menu check mark stands for the tick square, and 4 for the gap after it.
        // With a 15 pixel mark and a 40 pixel caption, 59 are needed.
        const int needed = GetSystemMetrics(SM_CXMENUCHECK) + 4 + width(a, text(a));
        EXPECT_LE(needed, ra.right - ra.left) << text(a);
        for (HWND b : w.chk) {
            const RECT rb = win::controlRect(b);
            // Only boxes of the same row that lie further right are compared, which also leaves
            // out a itself. The nearest of them sets the tightest limit.
            if (ra.top == rb.top && ra.left < rb.left) {
                EXPECT_LE(ra.left + needed, rb.left) << text(a);
            }
        }
    }
}

TEST_F(Win32FrmMain, TabOrderStartsWithTheDirectoryAndEndsWithScan) {
    frmMain& w = open();
    std::vector<HWND> expected = {w.txtDir, w.cmdDecompile, w.lstDir, w.lstLua};
    for (HWND b : w.chk) expected.push_back(b);
    // With the 4 controls before them and the 21 kind boxes, these make a chain of 30.
    for (HWND b : {w.cmdSelectAll, w.cmdDeselectAll, w.cmdBrowse, w.cmdExit, w.cmdScan}) expected.push_back(b);
    // Disabled controls are passed over by Tab: turn Decompile on for the walk.
    win::setEnabled(w.cmdDecompile, true);
    std::vector<HWND> chain;
    HWND at = w.txtDir;
    // The walk normally ends on coming back to txtDir. The cap of 100 stops a chain that loops
    // without passing txtDir again, which would otherwise never end.
    do {
        chain.push_back(at);
        at = GetNextDlgTabItem(w.hwnd(), at, FALSE);
    } while (at && at != w.txtDir && chain.size() < 100);
    EXPECT_EQ(chain, expected);
}

TEST_F(Win32FrmMain, EscPressesExitAndClosesTheWindow) {
    frmMain& w = open();
    w.show();
    pressKey(w.txtDir, VK_ESCAPE);
    // Only the Windows window is gone; the fixture still owns the frmMain object, so w may still
    // be asked.
    EXPECT_FALSE(w.exists());
}

TEST_F(Win32FrmMain, SelectAllThenDeselectAllTouchesOnlyTheBoxes) {
    makeTree(tmp.path(), {"a/x.ship"});
    frmMain& w = open();
    scan(tmp.path(), {0});
    ASSERT_TRUE(win::isEnabled(w.cmdDecompile));
    win::click(w.cmdSelectAll);
    for (HWND b : w.chk) EXPECT_TRUE(win::isChecked(b));
    // The logic keeps its own copy of the ticks, so it is checked beside the boxes themselves.
    for (std::size_t i = 0; i < 21; ++i) EXPECT_TRUE(w.logic().state().Checked[i]);
    win::click(w.cmdDeselectAll);
    for (HWND b : w.chk) EXPECT_FALSE(win::isChecked(b));
    // With no kind ticked a new scan would find no scripts, so a count still at 1 in lstLua shows
    // that ticking does not scan.
    EXPECT_EQ(win::listbox::count(w.lstDir), 1);
    EXPECT_EQ(win::listbox::count(w.lstLua), 1);
    EXPECT_EQ(text(w.lblLuaCount), "1 script files.");
    EXPECT_TRUE(win::isEnabled(w.cmdDecompile));
}

TEST_F(Win32FrmMain, ClickInTheDirectoryListCopiesThePathOnly) {
    makeTree(tmp.path(), {"a/", "b/c/"});
    frmMain& w = open();
    scan(tmp.path(), {});
    // Directories are listed with no kind ticked: a, b and b\c.
    ASSERT_EQ(win::listbox::count(w.lstDir), 3);
    // Text that no list entry could produce, so the check below cannot pass on a value left from
    // the scan.
    win::setWindowText(w.txtDir, "typed text");
    // A click on the second entry: the list selects it and tells its parent.
    RECT item{};
    // List indexes start at 0, so 1 is "b". The click goes to the middle of its rectangle, and
    // being sent, not posted, it is handled before the next line runs.
    SendMessageA(w.lstDir, LB_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&item));
    const LPARAM at = MAKELPARAM((item.left + item.right) / 2, (item.top + item.bottom) / 2);
    SendMessageA(w.lstDir, WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessageA(w.lstDir, WM_LBUTTONUP, 0, at);
    // The entry reads "b", but the box receives the full path.
    EXPECT_EQ(text(w.txtDir), under("b"));
    EXPECT_EQ(win::listbox::count(w.lstDir), 3);
    EXPECT_EQ(text(w.lblDirCount), "3 directories.");
}

// The lists show the paths below the root; what is decompiled stays the full path.
TEST_F(Win32FrmMain, ListsShowPathsBelowTheRootAndTheBatchGetsFullPaths) {
    makeTree(tmp.path(), {"r.wepn", "a/1.ship", "a/2.ship", "b/3.wepn"});
    frmMain& w = open();
    scan(tmp.path(), {0, 1});
    // The root itself is not listed, although r.wepn lies directly in it.
    EXPECT_EQ(win::listbox::texts(w.lstDir), (std::vector<std::string>{"a", "b"}));
    // Both scripts of kind 0 come first, then those of kind 1, where the root's own r.wepn stands
    // before the one in b.
    EXPECT_EQ(win::listbox::texts(w.lstLua),
              (std::vector<std::string>{"a\\1.ship", "a\\2.ship", "r.wepn", "b\\3.wepn"}));
    EXPECT_EQ(text(w.lblDirCount), "2 directories.");
    EXPECT_EQ(text(w.lblLuaCount), "4 script files.");
    // The upper end is one less than the number of scripts: four give 3.
    EXPECT_EQ(win::progress::range(w.Progress).second, 3);
    EXPECT_TRUE(win::isEnabled(w.cmdDecompile));
    decompile();
    EXPECT_EQ(World.Calls, (std::vector<std::string>{under("a/1.ship"), under("a/2.ship"), under("r.wepn"),
                                                     under("b/3.wepn")}));
    // A rescan that finds nothing disables Decompile again.
    scan(tmp.path(), {5});
    EXPECT_EQ(text(w.lblLuaCount), "0 script files.");
    EXPECT_FALSE(win::isEnabled(w.cmdDecompile));
    // Directories do not depend on the kinds ticked, so both remain while the scripts are gone.
    EXPECT_EQ(win::listbox::count(w.lstDir), 2);
}

TEST_F(Win32FrmMain, BrowseOpensAtTheRootAndTakesTheFolderChosen) {
    makeTree(tmp.path(), {"mod/data/"});
    frmMain& w = open();
    // This folder does not exist, so the dialog has to start at its parent, mod, which does.
    win::setWindowText(w.txtDir, under("mod/missing"));
    // Answers are taken in order, one for each dialog; nullopt stands for Cancel.
    hooks.FolderAnswers = {under("mod/data"), std::nullopt};
    win::click(w.cmdBrowse);
    ASSERT_EQ(hooks.Folders.size(), 1u);
    EXPECT_EQ(hooks.Folders[0].Title, "Choose your HW2 extracted Data directory");
    EXPECT_EQ(hooks.Folders[0].StartFolder, under("mod"));
    EXPECT_EQ(text(w.txtDir), under("mod/data"));
    win::click(w.cmdBrowse);  // Cancel keeps the text
    EXPECT_EQ(hooks.Folders[1].StartFolder, under("mod/data"));
    EXPECT_EQ(text(w.txtDir), under("mod/data"));
}

TEST_F(Win32FrmMain, MissingRootIsAMessageAndClearsTheLastRun) {
    makeTree(tmp.path(), {"a/1.ship", "a/2.ship"});
    frmMain& w = open();
    scan(tmp.path(), {0});
    decompile();
    // Makes sure there is a finished run to clear; otherwise the zeros checked below could simply
    // be the initial ones.
    ASSERT_EQ(text(w.FNum), "2/2");
    // Drops the start-up, confirmation and report boxes, so that the count covers only the scan
    // that follows.
    hooks.Boxes.clear();
    scan(under("nowhere"), {0});
    ASSERT_EQ(hooks.Boxes.size(), 1u);
    EXPECT_EQ(hooks.Boxes[0].Text, "The folder \"" + under("nowhere") + "\" does not exist.");
    EXPECT_EQ(hooks.Boxes[0].Title, "Mirelund");
    EXPECT_EQ(text(w.lblDirCount), "0 directories.");
    EXPECT_EQ(text(w.lblLuaCount), "0 script files.");
    EXPECT_EQ(win::listbox::count(w.lstDir), 0);
    EXPECT_EQ(text(w.Percent), "0%");
    EXPECT_EQ(text(w.FNum), "0/0");
    EXPECT_EQ(text(w.FileName), "n/a");
    EXPECT_EQ(win::progress::value(w.Progress), 0);
    EXPECT_FALSE(win::isEnabled(w.cmdDecompile));
}

TEST_F(Win32FrmMain, BatchConfirmsRunsOffTheWindowsThreadAndReports) {
    makeTree(tmp.path(), {"a/1.ship", "a/2.ship", "a/3.ship"});
    frmMain& w = open();
    scan(tmp.path(), {0});
    w.show();
    hooks.Boxes.clear();
    std::promise<void> gate;
    // Has to be in place before the click, because the worker may reach its first call at once.
    // The call then waits until the promise is set.
    World.Gate = gate.get_future().share();
    win::click(w.cmdDecompile);
    // The batch waits in its first call: the window still answers, and takes no command.
    win::processPendingMessages();
    for (HWND c : {w.cmdScan, w.cmdDecompile, w.cmdExit, w.chk[0], w.cmdBrowse, w.cmdSelectAll})
        EXPECT_FALSE(win::isEnabled(c)) << text(c);
    // Closing is refused during a batch, so the window must still exist afterwards.
    w.close();
    EXPECT_TRUE(w.exists());
    gate.set_value();
    ASSERT_TRUE(pumpUntil([&] { return !w.logic().state().Busy; }));

    // The confirmation and the final report; the refused close and the disabled controls add no
    // box of their own.
    ASSERT_EQ(hooks.Boxes.size(), 2u);
    EXPECT_EQ(hooks.Boxes[0].Title, "Confirm");
    EXPECT_EQ(hooks.Boxes[0].Text, "Are you sure you wish to proceed?  If you have run Mirelund in this directory "
                                   "once before then all of your decompiled scripts will be deleted.");
    EXPECT_EQ(hooks.Boxes[0].Buttons, win::MessageButtons::YesNo);
    EXPECT_EQ(hooks.Boxes[0].Default, MessageAnswer::Yes);
    EXPECT_EQ(hooks.Boxes[1].Text, "Finished decompiling 3 script files.");
    EXPECT_EQ(hooks.Boxes[1].Title, "Success!");
    EXPECT_TRUE(hooks.Boxes[1].Details.empty());
    EXPECT_EQ(text(w.FNum), "3/3");
    EXPECT_EQ(text(w.Percent), "100%");
    EXPECT_EQ(text(w.FileName), under("a/3.ship"));
    EXPECT_EQ(win::progress::value(w.Progress), win::progress::range(w.Progress).second);
    for (HWND c : {w.cmdScan, w.cmdDecompile, w.cmdExit, w.chk[0]}) EXPECT_TRUE(win::isEnabled(c)) << text(c);
    EXPECT_EQ(win::listbox::count(w.lstLua), 3);
    EXPECT_NE(World.CreatedOn, std::this_thread::get_id());

    // A second batch reuses the one object.
    decompile();
    EXPECT_EQ(World.Created, 1);
    // Two batches of three scripts. The shared future stays ready once set, so the second batch
    // does not wait at the gate.
    EXPECT_EQ(World.Calls.size(), 6u);
}

TEST_F(Win32FrmMain, OneScriptBatchFillsTheBar) {
    makeTree(tmp.path(), {"only.ship"});
    frmMain& w = open();
    scan(tmp.path(), {0});
    // With one script, a range of count minus one would run from 0 to 0 and the bar would count as
    // full before the start. The value must therefore begin below the upper end.
    EXPECT_LT(win::progress::value(w.Progress), win::progress::range(w.Progress).second);
    decompile();
    EXPECT_EQ(text(w.FNum), "1/1");
    EXPECT_EQ(text(w.Percent), "100%");
    EXPECT_EQ(hooks.Boxes.back().Text, "Finished decompiling 1 script files.");
    EXPECT_EQ(win::progress::value(w.Progress), win::progress::range(w.Progress).second);
}

TEST_F(Win32FrmMain, DecliningChangesNothingAndCreatesNothing) {
    makeTree(tmp.path(), {"a/1.ship"});
    frmMain& w = open();
    scan(tmp.path(), {0});
    // Queued after open() and scan(), because the start-up warning would otherwise use up the
    // answer.
    hooks.MessageAnswers = {MessageAnswer::No};
    hooks.Boxes.clear();
    win::click(w.cmdDecompile);
    EXPECT_EQ(hooks.Boxes.size(), 1u);
    EXPECT_FALSE(w.logic().state().Busy);
    // The factory is called only after the confirmation, so a No leaves no object behind.
    EXPECT_EQ(World.Created, 0);
    EXPECT_EQ(text(w.FNum), "0/0");
    EXPECT_EQ(text(w.Percent), "0%");
    EXPECT_EQ(text(w.FileName), "n/a");
    EXPECT_EQ(win::progress::value(w.Progress), 0);
}

TEST_F(Win32FrmMain, MissingLibraryIsNamedAndTheBatchStopsBeforeTheFirstScript) {
    makeTree(tmp.path(), {"a/1.ship"});
    frmMain& w = open([] { return mirelund::createCorvaneDecompiler("NoSuchDecompiler.dll"); });
    scan(tmp.path(), {0});
    hooks.Boxes.clear();
    decompile();
    // The confirmation comes first and the load error second; no report of finished scripts
    // follows.
    ASSERT_EQ(hooks.Boxes.size(), 2u);
    EXPECT_NE(hooks.Boxes[1].Text.find("NoSuchDecompiler.dll"), std::string::npos) << hooks.Boxes[1].Text;
    EXPECT_EQ(hooks.Boxes[1].Title, "Mirelund");
    EXPECT_EQ(text(w.FNum), "0/0");
    EXPECT_FALSE(w.logic().hasDecompiler());
}

// Corvane.dll beside the test, created through COM as the program does, refuses these
// empty files: each is listed with its reason in the final box's details.
TEST_F(Win32FrmMain, RealLibraryFailuresAreListedWithTheirReasons) {
    makeTree(tmp.path(), {"a/1.ship", "a/2.ship"});
    frmMain& w = open([this] {
        // The fake factory is not used here, so the lambda does the counting that the check on
        // World.Created relies on.
        ++World.Created;
        return mirelund::createCorvaneDecompiler();
    });
    scan(tmp.path(), {0});
    decompile();
    EXPECT_EQ(World.Created, 1);
    EXPECT_TRUE(w.logic().hasDecompiler());
    EXPECT_EQ(hooks.Boxes.back().Title, "No Script Was Decompiled");
    // Failures are named by their path below the root and keep the order of the batch.
    EXPECT_EQ(hooks.Boxes.back().Details,
              (std::vector<std::string>{"a\\1.ship: not a compiled Lua script", "a\\2.ship: not a compiled Lua script"}));

    // The same box as the window shows it: the message, the failures in a list below it,
    // OK; Enter closes it.
    const win::MessageBoxRequest box = hooks.Boxes.back();
    // With the hook gone, messageBox() opens its real window instead of handing the request to
    // hooks.
    win::setMessageBoxHook({});
    w.show();
    ModalBoxTexts seen;
    // Must be set up before messageBox(), which returns only once the box has closed; the action
    // runs from inside the box's own message loop.
    onNextModalBox([&](HWND shown) {
        seen = readModalBox(shown);
        seen.Buttons.push_back(win::windowText(shown));  // the title after the buttons
        saveScreenshot(shown, "mirelund-failures-win32");
        // A null control sends the key to whatever has the focus in the box.
        pressKey(nullptr, VK_RETURN);
    });
    EXPECT_EQ(win::messageBox(w.hwnd(), box), MessageAnswer::Ok);
    EXPECT_EQ(seen.Text, box.Text);
    EXPECT_EQ(seen.List, "a\\1.ship: not a compiled Lua script\r\na\\2.ship: not a compiled Lua script\r\n");
    EXPECT_EQ(seen.Buttons, (std::vector<std::string>{"OK", "No Script Was Decompiled"}));
    // A modal box disables its owner while it is open, so the window has to be enabled again after
    // it closes.
    EXPECT_TRUE(IsWindowEnabled(w.hwnd()));
}

TEST_F(Win32FrmMain, LongPathsAreElidedInTheMiddle) {
    const std::string deep = "data/scripts/races/hiigaran/ships/hgn_battlecruiser_with_a_long_name/";
    makeTree(tmp.path(), {deep + "hgn_battlecruiser.ship", "short.ship"});
    frmMain& w = open();
    scan(tmp.path(), {0});
    decompile();
    EXPECT_EQ(text(w.FileName), World.Calls.back());  // the label holds the whole path
    // The style shortens only what is drawn; the window text keeps its full length.
    EXPECT_TRUE(GetWindowLongPtrA(w.FileName, GWL_STYLE) & SS_PATHELLIPSIS);
    w.show();
    saveScreenshot(w.hwnd(), "mirelund-win32");
}
