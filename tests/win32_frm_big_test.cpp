// Tarrock's main window on the Windows API, driven through its own messages under Wine:
// menu and toolbar commands as WM_COMMAND, keys through the message loop's own
// translation, the tree's notifications; dialogs and message boxes answered by hooks;
// read back through the controls.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>

#include "controls.h"
#include "desktop.h"
#include "extract.h"
#include "frm_about.h"
#include "frm_big.h"
#include "hw1_writer.h"
#include "memory_settings.h"
#include "menus.h"
#include "sga_writer.h"
#include "temp_dir.h"
#include "win32_driver.h"
#include "window_archives.h"
#include "window.h"
// After windows.h (win32.h): DROPFILES.
#include <shlobj.h>

namespace fs = std::filesystem;
namespace win = platform::win32;
using Strings = std::vector<std::string>;

namespace {

int id(Command c) { return frmBIG::commandId(c); }

class Win32FrmBig : public ::testing::Test {
protected:
    void SetUp() override { archive_ = dir_.file("game.sga"); }
    void TearDown() override {
        window_.reset();
        if (frmAbout* box = frmAbout::openInstance()) box->destroy();
    }
    frmBIG& open() {
        window_ = std::make_unique<frmBIG>(&settings_);
        return *window_;
    }
    // File > Open, the dialog answered with path.
    void openThroughMenu(const std::string& path) {
        hooks_.Answers = {path};
        window_->command(id(Command::Open));
        win::processPendingMessages();
    }
    // Runs a command and handles the window's messages until it has ended.
    void runToTheEnd(int command) {
        window_->command(command);
        ASSERT_TRUE(pumpUntil([&] { return !window_->app().running(); })) << "the command did not end";
        win::processPendingMessages();
    }
    bool commandsEnabled() const {
        bool all = win::isMenuItemEnabled(GetMenu(window_->hwnd()), id(Command::Open));
        for (Command c : {Command::OpenHw1, Command::OpenBig, Command::OpenSga, Command::SaveSelected, Command::SaveAll})
            all = all && window_->Toolbar1.isEnabled(id(c));
        return all;
    }
    std::string status() const { return win::statusbar::text(window_->StatusBar1); }
    void selectTreeNode(int node) {
        SendMessageA(window_->tvwBIG.hwnd(), TVM_SELECTITEM, TVGN_CARET,
                     reinterpret_cast<LPARAM>(window_->tvwBIG.itemOfNode(node)));
    }

    TempDir dir_;
    WorkInside work_{dir_};
    std::string archive_;
    Win32Hooks hooks_;
    MemorySettings settings_;
    std::unique_ptr<frmBIG> window_;
};

}  // namespace

TEST_F(Win32FrmBig, StartsWithCaptionMenusAndToolbar) {
    frmBIG& f = open();
    EXPECT_EQ(win::windowText(f.hwnd()), "Tarrock v1.6.0");
    EXPECT_EQ(win::describeMenuBar(GetMenu(f.hwnd())),
              "&File: &Open\tCtrl+O, Open &Recent, -, E&xit; "
              "&Archive: &Open File\tCtrl+Enter, &Extract to...\tCtrl+E, -, &Save Selected File\tCtrl+S, "
              "Save &All Files in Archive\tCtrl+Shift+S, -, &Cancel\tEsc; "
              "&Options: &Debug to File; &Help: &About");
    EXPECT_FALSE(win::isMenuItemChecked(GetMenu(f.hwnd()), id(Command::DebugToFile)));
    Strings buttons;
    for (const win::ToolbarButton& b : f.Toolbar1.buttons())
        buttons.push_back(b.Id == 0 ? "-" : std::to_string(b.Image) + "=" + b.ToolTip);
    // Pictures 2 to 6 of the image list (0-based 1 to 5): "Open" is not used. Extract
    // to... and Open follow the Part's five.
    EXPECT_EQ(buttons, (Strings{"1=Open HW1 BIG File", "2=Open HW2 BIG File", "3=Open IC SGA File", "-",
                                "4=Save Selected File", "5=Save All Files in Archive", "-", "6=Extract to...",
                                "7=Open"}));
    for (Command c : {Command::OpenHw1, Command::OpenBig, Command::OpenSga, Command::SaveSelected, Command::SaveAll})
        EXPECT_TRUE(f.Toolbar1.isEnabled(id(c)));
    auto images = reinterpret_cast<HIMAGELIST>(SendMessageA(f.Toolbar1.hwnd(), TB_GETIMAGELIST, 0, 0));
    EXPECT_EQ(ImageList_GetImageCount(images), 8);
    int w = 0, h = 0;
    ImageList_GetIconSize(images, &w, &h);
    EXPECT_EQ(w, 32);
    EXPECT_EQ(h, 32);
    EXPECT_EQ(f.logText(), "");
    EXPECT_EQ(win::progress::value(f.prgBar), 0);
    EXPECT_EQ(f.tvwBIG.count(), 0);
}

// Each open button shapes exactly one dialog; Ctrl+O runs File > Open.
TEST_F(Win32FrmBig, OpenButtonsShapeExactlyOneDialog) {
    frmBIG& f = open();
    f.command(id(Command::OpenHw1));  // Cancel
    f.command(id(Command::Open));     // Cancel
    f.command(id(Command::OpenBig));
    f.command(id(Command::OpenSga));
    pressKey(f.tvwBIG.hwnd(), 'O', true);
    ASSERT_EQ(hooks_.Dialogs.size(), 5u);
    const Strings menu = {"HW1 BIG Files (*.big)|*.big", "HW2 BIG Files (*.big / *.grm*)|*.big;*.grm*",
                          "IC SGA Files (*.sga)|*.sga"};
    const struct {
        const char* Title;
        Strings FirstPairs;  // the design's pairs come first, in their order
    } expected[] = {
        {"Open Homeworld1 .BIG Archive", {"HW1 BIG Files (*.big)|*.big", "All Files (*.*)|*.*"}},
        {"Open HW1 / HW2 / IC Archive File", menu},
        {"Open Homeworld2 .BIG Archive", {"HW2 BIG Files (*.big / *.grm*)|*.big;*.grm*", "All Files (*.*)|*.*"}},
        {"Open Impossible Creatures .SGA Archive", {"IC SGA Files (*.sga)|*.sga", "All Files (*.*)|*.*"}},
        {"Open HW1 / HW2 / IC Archive File", menu},
    };
    for (int i = 0; i < 5; ++i) {
        const win::OpenDialogRequest& r = hooks_.Dialogs[static_cast<std::size_t>(i)];
        EXPECT_EQ(r.Title, expected[i].Title) << i;
        Strings pairs;
        for (const win::FilterPair& p : r.Filters) pairs.push_back(p.Description + "|" + p.Patterns);
        ASSERT_GE(pairs.size(), expected[i].FirstPairs.size()) << i;
        EXPECT_EQ(Strings(pairs.begin(), pairs.begin() + static_cast<long>(expected[i].FirstPairs.size())),
                  expected[i].FirstPairs)
            << i;
        EXPECT_EQ(pairs.back(), "All supported archives (*.big;*.grm*;*.sga)|*.big;*.grm*;*.sga") << i;
        EXPECT_EQ(r.FilterIndex, 1);
        EXPECT_EQ(r.Flags, 4);
    }
    EXPECT_TRUE(hooks_.Messages.empty());
}

TEST_F(Win32FrmBig, ContentsNotTheButtonChooseTheReader) {
    writeFileBytes(dir_.file("hw1.big"), std::string("RBF1.23") + std::string(40, '\0'));
    writeFileBytes(dir_.file("lower.big"), std::string("rbf1.23") + std::string(400, '\0'));
    demoLikeArchive().writeTo(dir_.file("a.big"));
    frmBIG& f = open();
    hooks_.Answers = {dir_.file("a.big"), dir_.file("lower.big"), dir_.file("hw1.big")};
    f.command(id(Command::OpenHw1));  // an SGA archive through the HW1 button
    EXPECT_EQ(f.tvwBIG.count(), 4);
    f.command(id(Command::OpenSga));  // lower-case signature: the SGA reader refuses it
    ASSERT_EQ(hooks_.Messages.size(), 1u);
    EXPECT_EQ(hooks_.Messages[0].rfind("Tarrock|Invalid Archive File", 0), 0u) << hooks_.Messages[0];
    EXPECT_EQ(f.logText(), "");
    EXPECT_EQ(f.tvwBIG.count(), 0);
    f.command(id(Command::OpenSga));  // the HW1 signature never reaches the SGA reader
    EXPECT_EQ(hooks_.Messages.size(), 1u);
}

TEST_F(Win32FrmBig, ShowsALoadedArchive) {
    demoLikeArchive().writeTo(archive_);
    frmBIG& f = open();
    f.show();
    openThroughMenu(archive_);
    const std::string log = f.logText();
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 21);
    EXPECT_EQ(log.substr(log.size() - 2), "\r\n");
    EXPECT_EQ(status(), archive_);
    EXPECT_EQ(win::windowText(f.hwnd()), "game.sga - Tarrock v1.6.0");
    EXPECT_TRUE(f.Toolbar1.isEnabled(id(Command::SaveAll)));
    EXPECT_EQ(f.tvwBIG.selectedNode(), 1);
    const std::vector<win::KeyedTreeView::Item> items = f.tvwBIG.items();
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(items[0], (win::KeyedTreeView::Item{"Data", 1, 0, true, true}));
    EXPECT_EQ(items[1].Text, "art");
    EXPECT_EQ(items[1].Depth, 1);
    EXPECT_FALSE(items[1].Expanded);
    EXPECT_EQ(items[2], (win::KeyedTreeView::Item{"sky.txt", items[2].Node, 2, false}));
    EXPECT_EQ(items[3].Text, "readme.txt");
    // Folders and files have their own pictures.
    for (const auto& i : items) EXPECT_EQ(f.tvwBIG.imageOf(i.Node), f.app().isFileNode(i.Node) ? 1 : 0) << i.Text;
}

TEST_F(Win32FrmBig, LogBoxKeepsCrLfLinesAndTakesALongLog) {
    frmBIG& f = open();
    f.reportLines({"", "caf\xe9"});
    EXPECT_EQ(f.logText(), "\r\ncaf\xe9\r\n");
    win::processPendingMessages();
    EXPECT_EQ(win::windowText(f.txtDebug), "\r\ncaf\xe9\r\n");
    Strings many;
    for (int i = 0; i < 100000; ++i) many.push_back("line " + std::to_string(i));
    f.reportLines(many);
    win::processPendingMessages();
    EXPECT_EQ(SendMessageA(f.txtDebug, EM_GETLINECOUNT, 0, 0), 100003);  // the last line is empty
    const std::string log = win::windowText(f.txtDebug);
    EXPECT_EQ(log.substr(log.size() - 12), "line 99999\r\n");
    f.reportStarted();
    EXPECT_EQ(f.logText(), "");
    f.reportLines({"after"});
    win::processPendingMessages();
    EXPECT_EQ(win::windowText(f.txtDebug), "after\r\n");
}

TEST_F(Win32FrmBig, ProgressRangeOfOneValue) {
    frmBIG& f = open();
    f.progressChanged(ViewerProgress{0, 0});
    EXPECT_EQ(win::progress::value(f.prgBar), win::progress::range(f.prgBar).second);
    f.progressChanged(ViewerProgress{2, 4});
    EXPECT_EQ(win::progress::range(f.prgBar), std::make_pair(0, 4));
    EXPECT_EQ(win::progress::value(f.prgBar), 2);
}

TEST_F(Win32FrmBig, GeometryFollowsTheLayoutOverTwips) {
    frmBIG& f = open();
    for (const SIZE& outer : {SIZE{641, 538}, SIZE{900, 700}, SIZE{120, 100}}) {
        const FormGeometry before = f.geometryTwips();  // a step that cannot be done keeps its value
        SetWindowPos(f.hwnd(), nullptr, 0, 0, outer.cx, outer.cy, SWP_NOMOVE | SWP_NOZORDER);
        RECT r{};
        GetWindowRect(f.hwnd(), &r);
        const FormGeometry expected = Form_Resize((r.right - r.left) * 15.0, (r.bottom - r.top) * 15.0, before);
        const FormGeometry g = f.geometryTwips();
        EXPECT_DOUBLE_EQ(g.TreeWidth, expected.TreeWidth) << outer.cx;
        EXPECT_DOUBLE_EQ(g.TxtDebugLeft, expected.TxtDebugLeft) << outer.cx;
        // The tree's headings and the tree together fill the tree's place.
        const RECT tree = win::controlRect(f.tvwBIG.hwnd()), log = win::controlRect(f.txtDebug);
        const RECT headings = win::controlRect(f.hdrTree);
        EXPECT_EQ(headings.left, 8);
        EXPECT_EQ(headings.top, 56);
        EXPECT_EQ(headings.right, tree.right) << outer.cx;
        EXPECT_EQ(tree.left, 8);
        EXPECT_EQ(tree.top, headings.bottom) << outer.cx;
        if (win::twips(g.TreeHeight) > headings.bottom - headings.top)  // room for both
            EXPECT_EQ(tree.bottom, 56 + win::twips(g.TreeHeight)) << outer.cx;
        EXPECT_EQ(tree.right - tree.left, win::twips(g.TreeWidth)) << outer.cx;
        EXPECT_EQ(log.left, win::twips(g.TxtDebugLeft)) << outer.cx;
        EXPECT_EQ(log.right - log.left, win::twips(g.TxtDebugWidth)) << outer.cx;
        EXPECT_EQ(win::controlRect(f.prgBar).top, win::twips(g.PrgBarTop)) << outer.cx;
    }
}

TEST_F(Win32FrmBig, DebugSwitchAppliesToTheNextLoad) {
    demoLikeArchive().writeTo(archive_);
    frmBIG& f = open();
    openThroughMenu(archive_);
    EXPECT_FALSE(fs::exists(archive_ + ".debug.txt"));
    f.command(id(Command::DebugToFile));
    EXPECT_TRUE(win::isMenuItemChecked(GetMenu(f.hwnd()), id(Command::DebugToFile)));
    openThroughMenu(archive_);
    EXPECT_TRUE(fs::exists(archive_ + ".debug.txt"));
    f.command(id(Command::DebugToFile));
    EXPECT_FALSE(win::isMenuItemChecked(GetMenu(f.hwnd()), id(Command::DebugToFile)));
}

TEST_F(Win32FrmBig, Hw1ArchiveLeavesBothSaveButtonsOffAndShowsTheList) {
    Hw1Writer hw1;
    for (const char* n : {"readme.txt", "data\\ships\\fighter.geo", "data\\ships\\bomber.geo", "data\\sound\\engine.wav",
                          "data\\scripts\\mission01.lua", "credits.txt"})
        hw1.add(n);
    hw1.SortFlag = 1;
    hw1.writeTo(dir_.file("homeworld.big"));
    demoLikeArchive().writeTo(archive_);
    frmBIG& f = open();
    openThroughMenu(archive_);
    ASSERT_TRUE(f.Toolbar1.isEnabled(id(Command::SaveSelected)));
    openThroughMenu(dir_.file("homeworld.big"));
    EXPECT_TRUE(hooks_.Messages.empty());
    EXPECT_FALSE(f.Toolbar1.isEnabled(id(Command::SaveSelected)));
    EXPECT_FALSE(f.Toolbar1.isEnabled(id(Command::SaveAll)));
    EXPECT_EQ(f.logText(), "Identifier=RBF\r\nVersion=1.23\r\nRecords=6\r\nSort Flag=1\r\n\r\n");
    EXPECT_EQ(status(), dir_.file("homeworld.big"));
    EXPECT_EQ(win::progress::range(f.prgBar).second, 6);
    const auto items = f.tvwBIG.items();
    ASSERT_FALSE(items.empty());
    EXPECT_EQ(items[0].Text, "homeworld.big");
    EXPECT_TRUE(items[0].Expanded);
    EXPECT_EQ(std::count_if(items.begin(), items.end(), [](const auto& i) { return i.Depth == 1; }), 3);
    // Its entries are extracted through Extract to... and Open (a file node's); its
    // files have the file picture, its folders the folder picture.
    EXPECT_TRUE(f.Toolbar1.isEnabled(id(Command::ExtractTo)));
    EXPECT_FALSE(f.Toolbar1.isEnabled(id(Command::OpenEntry)));
    ASSERT_EQ(items[1].Text, "readme.txt");
    selectTreeNode(items[1].Node);
    EXPECT_TRUE(f.Toolbar1.isEnabled(id(Command::OpenEntry)));
    EXPECT_FALSE(f.Toolbar1.isEnabled(id(Command::SaveSelected)));
    for (const auto& i : items) {
        const bool file = i.Text.find('.') != std::string::npos && i.Depth > 0;
        EXPECT_EQ(f.tvwBIG.imageOf(i.Node), file ? 1 : 0) << i.Text;
    }
}

TEST_F(Win32FrmBig, HelpAboutShowsTheOneAboutBoxModelessly) {
    frmBIG& f = open();
    f.show();
    f.command(id(Command::About));
    frmAbout* box = frmAbout::openInstance();
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(IsWindowVisible(box->hwnd()));
    f.command(id(Command::About));
    EXPECT_EQ(frmAbout::openInstance(), box);
    EXPECT_TRUE(IsWindowEnabled(f.hwnd()));
    EXPECT_NE(GetWindow(box->hwnd(), GW_OWNER), f.hwnd());
}

TEST_F(Win32FrmBig, SaveCommandsWithoutAnArchiveSaySo) {
    frmBIG& f = open();
    runToTheEnd(id(Command::SaveSelected));
    runToTheEnd(id(Command::SaveAll));
    const std::string none(kNoArchiveLine);
    EXPECT_EQ(f.logText(), none + "\r\n" + none + "\r\n");
    EXPECT_FALSE(fs::exists("data"));
}

// Extract all of a generated archive: every entry written, the log box's lines, a full
// bar, the summary in the status bar, and open and extract commands off only while it runs.
TEST_F(Win32FrmBig, ExtractAllRunsWithCommandsOffAndFillsTheBar) {
    generatedArchive().writeTo(archive_);
    frmBIG& f = open();
    f.show();
    openThroughMenu(archive_);
    auto statusParts = [&] { return static_cast<int>(SendMessageA(f.StatusBar1, SB_GETPARTS, 0, 0)); };
    EXPECT_EQ(statusParts(), 1);  // the status text has the whole bar
    f.command(id(Command::SaveAll));
    EXPECT_FALSE(commandsEnabled());
    EXPECT_TRUE(win::isMenuItemEnabled(GetMenu(f.hwnd()), id(Command::Cancel)));
    EXPECT_TRUE(win::isVisible(f.cmdCancel));
    EXPECT_EQ(statusParts(), 3);  // and the counts and Cancel theirs while it runs
    ASSERT_TRUE(pumpUntil([&] { return !f.app().running(); }));
    win::processPendingMessages();
    EXPECT_TRUE(commandsEnabled());
    EXPECT_FALSE(win::isVisible(f.cmdCancel));
    EXPECT_EQ(statusParts(), 1);
    EXPECT_EQ(readFileBytes("data\\Attrib\\art\\ships\\file3.dat"), std::string(1300, 'c'));
    EXPECT_EQ(readFileBytes("data\\Attrib\\ui\\file0.dat"), std::string(1000, 'f'));
    const std::string log = f.logText();
    const std::string tail = "Creating directory: .\\data\r\nCreating directory: .\\data\\Attrib\r\n"
                             "Creating directory: art\r\nCreating directory: art\\fx\r\n"
                             "Creating directory: art\\ships\r\nCreating directory: scripts\r\n"
                             "Creating directory: sound\r\nCreating directory: ui\r\n\r\n"
                             "Starting file extract...\r\n...Extract finished\r\n";
    ASSERT_GE(log.size(), tail.size());
    EXPECT_EQ(log.substr(log.size() - tail.size()), tail);
    EXPECT_EQ(win::progress::range(f.prgBar), std::make_pair(0, 6));
    EXPECT_EQ(win::progress::value(f.prgBar), 6);
    EXPECT_EQ(status(), "30 files extracted");
    EXPECT_TRUE(hooks_.Messages.empty());
}

TEST_F(Win32FrmBig, SaveSelectedWritesTheNodeSelectedInTheTree) {
    generatedArchive().writeTo(archive_);
    frmBIG& f = open();
    openThroughMenu(archive_);
    const int node = f.app().tree().find("n3\\f17");  // scripts\file2.dat
    ASSERT_NE(node, 0);
    selectTreeNode(node);
    EXPECT_EQ(f.app().currentNode(), node);
    runToTheEnd(id(Command::SaveSelected));
    EXPECT_EQ(readFileBytes("data\\Attrib\\scripts\\file2.dat"), std::string(1200, 'd'));
    EXPECT_EQ(fs::directory_iterator("data\\Attrib\\scripts")->path().filename(), "file2.dat");
    EXPECT_EQ(status(), "1 file extracted");
}

TEST_F(Win32FrmBig, OutputErrorsShowAMessageNamingThePath) {
    generatedArchive().writeTo(archive_);
    frmBIG& f = open();
    openThroughMenu(archive_);
    writeFileBytes("data", "a file where the data directory belongs");
    runToTheEnd(id(Command::SaveAll));
    ASSERT_EQ(hooks_.Messages.size(), 1u);
    EXPECT_EQ(hooks_.Messages[0].rfind("Tarrock|.\\data: ", 0), 0u) << hooks_.Messages[0];
    EXPECT_TRUE(commandsEnabled());
    (void)f;
}

// Closing the window while a command runs cancels it; the window goes when it has ended.
TEST_F(Win32FrmBig, ClosingDuringExtractAllWaitsForItsEnd) {
    generatedArchive().writeTo(archive_);
    frmBIG& f = open();
    f.show();
    openThroughMenu(archive_);
    f.command(id(Command::SaveAll));
    f.close();
    EXPECT_TRUE(f.exists());
    ASSERT_TRUE(pumpUntil([&] { return !f.exists(); }));
    EXPECT_FALSE(f.app().running());
}

// Extract to...: the folder chosen; a file there already is asked about, and Cancel
// pressed meanwhile stops the run.
TEST_F(Win32FrmBig, ExtractToAsksBeforeReplacingAndCancelStopsTheRun) {
    demoLikeArchive().writeTo(archive_);
    frmBIG& f = open();
    f.show();
    openThroughMenu(archive_);
    const std::string out = dir_.file("out");
    hooks_.FolderAnswers = {out, out};
    runToTheEnd(id(Command::ExtractTo));
    EXPECT_EQ(readFileBytes(out + "\\art\\sky.txt"), std::string(500, 's'));
    EXPECT_EQ(readFileBytes(out + "\\readme.txt"), "hello");
    EXPECT_EQ(status(), "2 files extracted");
    ASSERT_EQ(hooks_.Folders.size(), 1u);
    EXPECT_EQ(hooks_.Folders[0].Title, "Extract to");

    writeFileBytes(out + "\\readme.txt", "old");
    fs::remove(out + "\\art\\sky.txt");
    std::vector<win::ChoiceRequest> asked;
    bool cancelOnDuringQuestion = false;
    win::setChoiceHook([&](const win::ChoiceRequest& r) {
        asked.push_back(r);
        cancelOnDuringQuestion = win::isVisible(f.cmdCancel) && win::isEnabled(f.cmdCancel);
        win::click(f.cmdCancel);
        return 0;  // Replace, but Cancel was pressed first
    });
    runToTheEnd(id(Command::ExtractTo));
    win::setChoiceHook({});
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].Choices, (Strings{"&Replace", "Replace &All", "&Skip", "Cancel"}));
    EXPECT_NE(asked[0].Text.find(out + "\\"), std::string::npos) << asked[0].Text;
    EXPECT_TRUE(cancelOnDuringQuestion);
    EXPECT_EQ(status().rfind("Extraction cancelled", 0), 0u) << status();
}

// An archive dropped on the window opens; File > Open Recent lists the archives opened
// last, and a click on one opens it again.
TEST_F(Win32FrmBig, DropAndRecentFiles) {
    demoLikeArchive().writeTo(archive_);
    generatedArchive().writeTo(dir_.file("other.sga"));
    frmBIG& f = open();
    EXPECT_TRUE(GetMenuState(f.mnuFile, 1, MF_BYPOSITION) & MF_GRAYED);  // nothing opened yet
    const std::string dropped = dir_.file("other.sga");
    HGLOBAL drop = GlobalAlloc(GHND, sizeof(DROPFILES) + dropped.size() + 2);
    auto* files = static_cast<DROPFILES*>(GlobalLock(drop));
    files->pFiles = sizeof(DROPFILES);
    std::copy(dropped.begin(), dropped.end(), reinterpret_cast<char*>(files + 1));
    GlobalUnlock(drop);
    openThroughMenu(archive_);
    SendMessageA(f.hwnd(), WM_DROPFILES, reinterpret_cast<WPARAM>(drop), 0);
    EXPECT_EQ(status(), dropped);
    EXPECT_EQ(f.app().tree().count(), 37);
    EXPECT_EQ(win::menuItemText(GetMenu(f.hwnd()), frmBIG::kRecentBase), "&1 " + dropped);
    EXPECT_EQ(win::menuItemText(GetMenu(f.hwnd()), frmBIG::kRecentBase + 1), "&2 " + archive_);
    EXPECT_FALSE(GetMenuState(f.mnuFile, 1, MF_BYPOSITION) & MF_GRAYED);
    f.command(frmBIG::kRecentBase + 1);
    EXPECT_EQ(status(), archive_);
    EXPECT_EQ(win::menuItemText(GetMenu(f.hwnd()), frmBIG::kRecentBase), "&1 " + archive_);
}

// The divider between the tree and the log box follows the mouse, keeps its share when
// the window is resized, and is remembered.
TEST_F(Win32FrmBig, DividerMovesAndIsRemembered) {
    frmBIG& f = open();
    const RECT tree = win::controlRect(f.tvwBIG.hwnd()), log = win::controlRect(f.txtDebug);
    const int gap = (tree.right + log.left) / 2;
    SendMessageA(f.hwnd(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(gap, tree.top + 10));
    SendMessageA(f.hwnd(), WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(400, tree.top + 10));
    SendMessageA(f.hwnd(), WM_LBUTTONUP, 0, MAKELPARAM(400, tree.top + 10));
    const RECT movedTree = win::controlRect(f.tvwBIG.hwnd()), movedLog = win::controlRect(f.txtDebug);
    EXPECT_NEAR(movedTree.right, 397, 1);
    EXPECT_EQ(movedLog.left, movedTree.right + 6);
    EXPECT_EQ(movedLog.right, log.right);  // the panes keep their room
    SetWindowPos(f.hwnd(), nullptr, 0, 0, 1000, 700, SWP_NOMOVE | SWP_NOZORDER);
    const RECT wideTree = win::controlRect(f.tvwBIG.hwnd()), wideLog = win::controlRect(f.txtDebug);
    EXPECT_NEAR(double(wideTree.right - wideTree.left) / (wideLog.right - wideTree.left - 6),
                double(movedTree.right - movedTree.left) / (movedLog.right - movedTree.left - 6), 0.01);
    window_.reset();
    EXPECT_FALSE(settings_.Values[kSettingDivider].empty());
    frmBIG& again = open();
    EXPECT_EQ(win::controlRect(again.tvwBIG.hwnd()).right, wideTree.right);  // its place and size came back too
}

TEST_F(Win32FrmBig, FilterBoxNarrowsTheTreeToMatchingNames) {
    generatedArchive().writeTo(archive_);
    frmBIG& f = open();
    openThroughMenu(archive_);
    win::setWindowText(f.txtFilter, "FILE3");
    Strings shown;
    for (const auto& i : f.tvwBIG.items()) shown.push_back(std::string(static_cast<std::size_t>(i.Depth), ' ') + i.Text);
    EXPECT_EQ(shown, (Strings{"Attrib", " art", "  fx", "   file3.dat", "  ships", "   file3.dat", "  file3.dat",
                              " scripts", "  file3.dat", " sound", "  file3.dat", " ui", "  file3.dat"}));
    win::setWindowText(f.txtFilter, "");
    EXPECT_EQ(f.tvwBIG.count(), 37);
}

// Enter on a folder opens and closes it in the tree.
TEST_F(Win32FrmBig, EnterOnAFolderTogglesIt) {
    demoLikeArchive().writeTo(archive_);
    frmBIG& f = open();
    openThroughMenu(archive_);
    const int art = f.app().tree().find("n0");
    ASSERT_EQ(f.app().tree().node(art).Text, "art");
    selectTreeNode(art);
    pressKey(f.tvwBIG.hwnd(), VK_RETURN);
    EXPECT_TRUE(f.tvwBIG.items()[1].Expanded);
    pressKey(f.tvwBIG.hwnd(), VK_RETURN);
    EXPECT_FALSE(f.tvwBIG.items()[1].Expanded);
}

// The most nodes an archive's tree can have, all of them in the tree view.
TEST_F(Win32FrmBig, TreeHoldsThirtyTwoThousandNodes) {
    SgaWriter w;
    w.Directories = {{"", 1, 1, 0, 32766}};
    for (int i = 0; i < 32766; ++i) w.addStored("f" + std::to_string(i), "");
    w.writeTo(archive_);
    frmBIG& f = open();
    openThroughMenu(archive_);
    EXPECT_TRUE(hooks_.Messages.empty());
    EXPECT_EQ(f.tvwBIG.count(), 32767);
    EXPECT_EQ(f.tvwBIG.selectedNode(), 1);
    // So large a tree is narrowed once the typing pauses: f1234 and f12340 to f12349.
    win::setWindowText(f.txtFilter, "f1234");
    EXPECT_EQ(f.tvwBIG.count(), 32767);
    ASSERT_TRUE(pumpUntil([&] { return f.tvwBIG.count() < 32767; }));
    EXPECT_EQ(f.tvwBIG.count(), 12);
}

namespace {

// The keys of the selected nodes, as the tree's items show them and as the window
// reads them back.
Strings selectedKeys(const frmBIG& f) {
    Strings keys;
    const platform::KeyedTree& tree = const_cast<frmBIG&>(f).app().tree();
    for (const win::KeyedTreeView::Item& i : f.tvwBIG.items())
        if (i.Selected) keys.push_back(tree.node(i.Node).Key);
    Strings kept;
    for (int node : f.tvwBIG.selectedNodes()) kept.push_back(tree.node(node).Key);
    std::sort(keys.begin(), keys.end());
    std::sort(kept.begin(), kept.end());
    return keys == kept ? keys : Strings{"shown and kept differ"};
}

std::string currentKey(frmBIG& f) {
    const int node = f.app().currentNode();
    return node ? f.app().tree().node(node).Key : "";
}

// Every file below root, as a path relative to it with "/".
Strings namesBelow(const std::string& root) {
    Strings names;
    for (const auto& [name, bytes] : filesBelow(root)) names.push_back(name);
    return names;
}

}  // namespace

// Several nodes are selected as in a list: Ctrl adds or takes out, Shift takes the run
// from the anchor, by mouse and by keys; a right click keeps a selection it falls in.
TEST_F(Win32FrmBig, SelectsSeveralNodesByMouseAndKeys) {
    generatedArchive().writeTo(archive_);
    frmBIG& f = open();
    f.show();
    openThroughMenu(archive_);
    HWND tree = f.tvwBIG.hwnd();
    auto item = [&](const char* key) { return f.tvwBIG.itemOfNode(f.app().tree().find(key)); };
    // The top level in view: art (n0), scripts (n3), sound (n4), ui (n5).
    const struct {
        const char* Step;
        std::function<void()> Do;
        Strings Selected;
        const char* Current;
    } steps[] = {
        {"click scripts", [&] { clickTreeItem(tree, item("n3")); }, {"n3"}, "n3"},
        {"Ctrl+click ui", [&] { clickTreeItem(tree, item("n5"), true); }, {"n3", "n5"}, "n5"},
        {"Shift+click art", [&] { clickTreeItem(tree, item("n0"), false, true); }, {"n0", "n3", "n4", "n5"}, "n0"},
        {"Ctrl+click sound", [&] { clickTreeItem(tree, item("n4"), true); }, {"n0", "n3", "n5"}, "n4"},
        {"click sound", [&] { clickTreeItem(tree, item("n4")); }, {"n4"}, "n4"},
        {"Ctrl+click sound, the current node", [&] { clickTreeItem(tree, item("n4"), true); }, {}, "n4"},
        {"Ctrl+click sound again", [&] { clickTreeItem(tree, item("n4"), true); }, {"n4"}, "n4"},
        {"Shift+Down", [&] { pressKey(tree, VK_DOWN, false, true); }, {"n4", "n5"}, "n5"},
        {"Ctrl+Space", [&] { pressKey(tree, VK_SPACE, true); }, {"n4"}, "n5"},
        {"Up", [&] { pressKey(tree, VK_UP); }, {"n4"}, "n4"},
        {"Shift+click ui, its anchor sound",
         [&] {
             clickTreeItem(tree, item("n5"), false, true);
         },
         {"n4", "n5"},
         "n5"},
        {"click fx, close art, Shift+click scripts",
         [&] {
             clickTreeItem(tree, item("n1"));
             SendMessageA(tree, TVM_EXPAND, TVE_COLLAPSE, reinterpret_cast<LPARAM>(item("n0")));
             clickTreeItem(tree, item("n3"), false, true);
         },
         {"n3"},
         "n3"},
        {"click art, Ctrl+click ui",
         [&] {
             clickTreeItem(tree, item("n0"));
             clickTreeItem(tree, item("n5"), true);
         },
         {"n0", "n5"},
         "n5"},
    };
    for (const auto& s : steps) {
        s.Do();
        EXPECT_EQ(selectedKeys(f), s.Selected) << s.Step;
        EXPECT_EQ(currentKey(f), s.Current) << s.Step;
    }

    // A right click on art, which is selected: the selection stays, and Extract to...
    // of the context menu writes art with everything below it and ui.
    std::vector<std::string> offered;
    win::setPopupMenuHook([&](HMENU menu, POINT) {
        offered.push_back(win::describeMenu(menu));
        EXPECT_TRUE(win::isMenuItemEnabled(menu, id(Command::ExtractTo)));
        return id(Command::ExtractTo);
    });
    const std::string out = dir_.file("chosen");
    hooks_.FolderAnswers = {out};
    clickTreeItem(tree, item("n0"), false, false, MouseButton::Right);
    EXPECT_EQ(selectedKeys(f), (Strings{"n0", "n5"}));
    EXPECT_EQ(currentKey(f), "n0");
    ASSERT_TRUE(pumpUntil([&] { return !f.app().running(); }));
    win::processPendingMessages();
    ASSERT_EQ(offered.size(), 1u);
    EXPECT_EQ(offered[0], "&Open File\tCtrl+Enter, &Extract to...\tCtrl+E, -, &Save Selected File\tCtrl+S, "
                          "Save &All Files in Archive\tCtrl+Shift+S");
    const Strings written = namesBelow(out);
    EXPECT_EQ(written.size(), 20u);
    EXPECT_EQ(std::count_if(written.begin(), written.end(), [](const std::string& p) { return p.rfind("ui/", 0) == 0; }),
              5);
    EXPECT_EQ(status(), "20 files extracted");

    // A right click outside the selection selects that node alone.
    win::setPopupMenuHook([](HMENU, POINT) { return 0; });
    clickTreeItem(tree, item("n3"), false, false, MouseButton::Right);
    win::setPopupMenuHook({});
    EXPECT_EQ(selectedKeys(f), (Strings{"n3"}));
    EXPECT_EQ(currentKey(f), "n3");
}

// Extract to... of a folder and a file: what lies below the folder goes too; the files
// there already are asked about (Skip keeps them), and Cancel pressed while the
// question is up writes nothing more.
TEST_F(Win32FrmBig, ExtractToWritesTheSelectionAndSkipsWhatIsThere) {
    generatedArchive().writeTo(archive_);
    frmBIG& f = open();
    f.show();
    openThroughMenu(archive_);
    const std::string out = dir_.file("chosen");
    hooks_.FolderAnswers = {out, out, out};
    // art\fx and ui\file4.dat.
    selectTreeNode(f.app().tree().find("n5\\f29"));
    clickTreeItem(f.tvwBIG.hwnd(), f.tvwBIG.itemOfNode(f.app().tree().find("n1")), true);
    ASSERT_EQ(selectedKeys(f), (Strings{"n1", "n5\\f29"}));
    runToTheEnd(id(Command::ExtractTo));
    EXPECT_EQ(namesBelow(out), (Strings{"art/fx/file0.dat", "art/fx/file1.dat", "art/fx/file2.dat", "art/fx/file3.dat",
                                        "art/fx/file4.dat", "ui/file4.dat"}));
    EXPECT_EQ(status(), "6 files extracted");

    writeFileBytes(out + "\\ui\\file4.dat", "mine");
    Strings asked;
    std::string counts;
    std::function<int()> answer = [] { return 2; };  // Skip
    win::setChoiceHook([&](const win::ChoiceRequest& r) {
        asked.push_back(r.Text);
        if (counts.empty()) {
            // While a command runs, the status bar has a part for its counts.
            f.progressChanged(ViewerProgress{2, 6, 3, 30, 1536, 2 * 1024 * 1024});
            char text[256] = {};
            SendMessageA(f.StatusBar1, SB_GETTEXTA, 1, reinterpret_cast<LPARAM>(text));
            counts = text;
        }
        return answer();
    });
    runToTheEnd(id(Command::ExtractTo));
    EXPECT_EQ(asked.size(), 6u);
    EXPECT_EQ(counts, "3 of 30 entries, 2 KiB of 2.0 MiB");
    // The folder dialog opens where the last Extract to... went.
    ASSERT_EQ(hooks_.Folders.size(), 2u);
    EXPECT_EQ(hooks_.Folders[0].StartFolder, "");
    EXPECT_EQ(hooks_.Folders[1].StartFolder, out);
    EXPECT_EQ(readFileBytes(out + "\\ui\\file4.dat"), "mine");
    EXPECT_EQ(status(), "0 files extracted, 6 existing files kept");

    answer = [&] {
        win::click(f.cmdCancel);
        return 1;  // Replace All, but Cancel was pressed first
    };
    runToTheEnd(id(Command::ExtractTo));
    win::setChoiceHook({});
    EXPECT_EQ(readFileBytes(out + "\\ui\\file4.dat"), "mine");
    EXPECT_EQ(status(), "Extraction cancelled: 0 of 6 entries extracted");
    EXPECT_TRUE(hooks_.Messages.empty()) << hooks_.Messages[0];
}

// Entries the archive cannot give: the summary and a message box say so.
TEST_F(Win32FrmBig, SkippedEntriesEndWithASummaryAndAMessage) {
    generatedArchive().writeTo(archive_);
    frmBIG& f = open();
    openThroughMenu(archive_);
    const std::string bytes = readFileBytes(archive_);
    writeFileBytes(archive_, bytes.substr(0, f.app().catalogues().Sga.FileHeader.DataOffset + 1000));
    openThroughMenu(archive_);
    runToTheEnd(id(Command::SaveAll));
    const std::string summary = "1 of 30 entries extracted, 29 skipped: see the log";
    EXPECT_EQ(status(), summary);
    EXPECT_EQ(hooks_.Messages, (Strings{"Tarrock|" + summary}));
}

// A load that ends early keeps what it read in the tree and says why above it, without
// a box; a file's sizes are its tip; the context menu offers the archive's commands.
TEST_F(Win32FrmBig, TreeTipsContextMenuAndWhyALoadStopped) {
    demoLikeArchive().writeTo(archive_);
    frmBIG& f = open();
    f.show();
    f.openPath(archive_);
    auto tip = [&](int node) {
        char text[256] = "unchanged";
        NMTVGETINFOTIPA request{};
        request.hdr = {f.tvwBIG.hwnd(), 101, static_cast<UINT>(TVN_GETINFOTIPA)};
        request.pszText = text;
        request.cchTextMax = sizeof text;
        request.hItem = f.tvwBIG.itemOfNode(node);
        request.lParam = node;
        SendMessageA(f.hwnd(), WM_NOTIFY, 101, reinterpret_cast<LPARAM>(&request));
        return std::string(text);
    };
    const int sky = f.app().tree().find("n0\\f1"), readme = f.app().tree().find("n-1\\f0");
    ASSERT_EQ(f.app().tree().node(sky).Text, "sky.txt");
    const std::string stored = std::to_string(f.app().entrySizes(sky)->Stored);
    EXPECT_EQ(tip(sky), "Size: 500 bytes, stored: " + stored + " bytes");
    EXPECT_EQ(tip(readme), "Size: 5 bytes, stored: 5 bytes");
    EXPECT_EQ(tip(f.app().tree().find("n0")), "");
    // The same sizes in the columns at the right of each file's row, under their headings.
    using Columns = std::optional<std::pair<std::string, std::string>>;
    EXPECT_EQ(f.sizeColumns(sky), (Columns{{"500", stored}}));
    EXPECT_EQ(f.sizeColumns(readme), (Columns{{"5", "5"}}));
    EXPECT_EQ(f.sizeColumns(f.app().tree().find("n0")), Columns{});
    Strings headings;
    for (int i = 0; i < static_cast<int>(SendMessageA(f.hdrTree, HDM_GETITEMCOUNT, 0, 0)); ++i) {
        char text[32] = {};
        HDITEMA column{};
        column.mask = HDI_TEXT | HDI_WIDTH;
        column.pszText = text;
        column.cchTextMax = sizeof text;
        SendMessageA(f.hdrTree, HDM_GETITEMA, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&column));
        headings.push_back(text);
        if (i == 0) {  // the size columns begin where the name's heading ends, the tree's edge counted
            RECT inTree{};
            GetClientRect(f.tvwBIG.hwnd(), &inTree);
            EXPECT_EQ(column.cxy, inTree.right - 2 * 64 + 2);
        }
    }
    EXPECT_EQ(headings, (Strings{"Name", "Size", "Stored"}));
    // The tree asks to be told after it drew each item, so that the sizes are drawn then.
    NMTVCUSTOMDRAW draw{};
    draw.nmcd.hdr = {f.tvwBIG.hwnd(), 101, static_cast<UINT>(NM_CUSTOMDRAW)};
    draw.nmcd.dwDrawStage = CDDS_PREPAINT;
    EXPECT_EQ(SendMessageA(f.hwnd(), WM_NOTIFY, 101, reinterpret_cast<LPARAM>(&draw)), CDRF_NOTIFYITEMDRAW);
    draw.nmcd.dwDrawStage = CDDS_ITEMPREPAINT;
    EXPECT_EQ(SendMessageA(f.hwnd(), WM_NOTIFY, 101, reinterpret_cast<LPARAM>(&draw)), CDRF_NOTIFYPOSTPAINT);
    EXPECT_EQ(win::describeMenu(f.contextMenu()), "&Open File\tCtrl+Enter, &Extract to...\tCtrl+E, -, "
                                                  "&Save Selected File\tCtrl+S, Save &All Files in Archive\tCtrl+Shift+S");

    const std::string cut = dir_.file("cut.sga");
    writeFileBytes(cut, readFileBytes(archive_).substr(0, 250));
    f.openPath(cut);
    win::processPendingMessages();
    EXPECT_TRUE(win::isVisible(f.lblNotice));
    const std::string notice = win::windowText(f.lblNotice);
    EXPECT_EQ(notice.rfind(cut + ": load stopped: ", 0), 0u) << notice;
    EXPECT_EQ(status(), notice);
    // The notice shows the whole text, in lines.
    RECT inNotice{};
    GetClientRect(f.lblNotice, &inNotice);
    EXPECT_GE(inNotice.bottom, win::wrappedTextHeight(f.lblNotice, notice, inNotice.right));
    EXPECT_GT(inNotice.bottom, win::wrappedTextHeight(f.lblNotice, "X", inNotice.right)) << "the text needs two lines";
    EXPECT_TRUE(hooks_.Messages.empty());
    EXPECT_EQ(win::windowText(f.hwnd()), "Tarrock v1.6.0");
    // The notice pushes the panes down; the next load takes it away again.
    EXPECT_GE(win::controlRect(f.tvwBIG.hwnd()).top, win::controlRect(f.lblNotice).bottom);
    saveScreenshot(f.hwnd(), "tarrock-notice-win32");
    f.openPath(archive_);
    EXPECT_FALSE(win::isVisible(f.lblNotice));
    EXPECT_EQ(status(), archive_);
}

// Enter or a double click on a file opens it with the desktop's program from a
// private folder, which goes with the window; Ctrl+Enter is the same command.
TEST_F(Win32FrmBig, EnterOnAFileOpensItFromAPrivateFolder) {
    generatedArchive().writeTo(archive_);
    Strings opened;
    platform::setDesktopOpenHook([&](const std::string& p) { opened.push_back(p); });
    {
        frmBIG& f = open();
        f.show();
        openThroughMenu(archive_);
        HWND tree = f.tvwBIG.hwnd();
        selectTreeNode(f.app().tree().find("n0\\f1"));  // art\file1.dat
        EXPECT_TRUE(f.Toolbar1.isEnabled(id(Command::OpenEntry)));
        pressKey(tree, VK_RETURN);
        ASSERT_TRUE(pumpUntil([&] { return !f.app().running(); }));
        ASSERT_EQ(opened.size(), 1u);
        EXPECT_EQ(readFileBytes(opened[0]), std::string(1100, 'a'));
        EXPECT_FALSE(fs::exists("data"));

        const HTREEITEM scripts = f.tvwBIG.itemOfNode(f.app().tree().find("n3"));
        const HTREEITEM file2 = f.tvwBIG.itemOfNode(f.app().tree().find("n3\\f17"));  // scripts\file2.dat
        clickTreeItem(tree, scripts, false, false, MouseButton::Left, true);  // a folder opens in the tree
        ASSERT_TRUE(pumpUntil([&] { return !f.app().running(); }));
        EXPECT_EQ(opened.size(), 1u);
        clickTreeItem(tree, file2, false, false, MouseButton::Left, true);
        ASSERT_TRUE(pumpUntil([&] { return !f.app().running(); }));
        ASSERT_EQ(opened.size(), 2u);
        EXPECT_EQ(readFileBytes(opened[1]), std::string(1200, 'd'));
        // A double click on another folder's button opens that folder, not the file
        // selected.
        const HTREEITEM sound = f.tvwBIG.itemOfNode(f.app().tree().find("n4"));
        RECT line{};
        ASSERT_TRUE(win::treeItemRect(tree, sound, false, line));
        const int indent = static_cast<int>(SendMessageA(tree, TVM_GETINDENT, 0, 0));
        TVHITTESTINFO button{};
        button.pt = {indent + indent / 2, (line.top + line.bottom) / 2};  // sound is on the second level
        ASSERT_EQ(reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&button))),
                  sound);
        ASSERT_TRUE(button.flags & TVHT_ONITEMBUTTON);
        clickTreeAt(tree, button.pt, false, false, MouseButton::Left, true);
        ASSERT_TRUE(pumpUntil([&] { return !f.app().running(); }));
        EXPECT_EQ(opened.size(), 2u);
        EXPECT_EQ(currentKey(f), "n3\\f17");
        pressKey(tree, VK_RETURN, true);
        ASSERT_TRUE(pumpUntil([&] { return !f.app().running(); }));
        ASSERT_EQ(opened.size(), 3u);
        EXPECT_EQ(readFileBytes(opened[2]), std::string(1200, 'd'));
        window_.reset();
    }
    for (const std::string& p : opened) EXPECT_FALSE(fs::exists(p)) << p;
    platform::setDesktopOpenHook({});
}

// Everything from the keyboard: Tab between the filter box, the tree and the log box,
// the filter typed, arrows and Shift to select, the Archive menu's keys, the context
// menu's key, Esc while an extraction runs.
TEST_F(Win32FrmBig, KeyboardAlone) {
    generatedArchive().writeTo(archive_);
    frmBIG& f = open();
    f.show();
    SetFocus(f.hwnd());
    HWND tree = f.tvwBIG.hwnd();
    EXPECT_EQ(GetFocus(), tree);
    hooks_.Answers = {archive_};
    pressKey(nullptr, 'O', true);
    ASSERT_EQ(f.app().tree().count(), 37);
    EXPECT_EQ(GetFocus(), tree);
    for (const auto& [shift, focus] : {std::pair{false, f.txtDebug}, {false, f.txtFilter}, {false, tree},
                                       {true, f.txtFilter}, {true, f.txtDebug}, {false, f.txtFilter}}) {
        pressKey(nullptr, VK_TAB, false, shift);
        EXPECT_EQ(GetFocus(), focus) << shift;
    }
    for (char c : std::string("file4")) SendMessageA(f.txtFilter, WM_CHAR, static_cast<WPARAM>(c), 1);
    win::processPendingMessages();
    EXPECT_EQ(f.tvwBIG.count(), 13);  // Attrib, 6 folders, 6 files
    pressKey(nullptr, VK_TAB);
    EXPECT_EQ(GetFocus(), tree);
    // Attrib, art, fx, fx\file4.dat: the first file, then the next two by Shift+Down.
    for (int i = 0; i < 3; ++i) pressKey(tree, VK_DOWN);
    EXPECT_EQ(currentKey(f), "n1\\f9");
    pressKey(tree, VK_DOWN, false, true);
    pressKey(tree, VK_DOWN, false, true);
    EXPECT_EQ(selectedKeys(f), (Strings{"n1\\f9", "n2", "n2\\f14"}));

    const std::string out = dir_.file("keys");
    hooks_.FolderAnswers = {out, out};
    pressKey(tree, 'E', true);
    ASSERT_TRUE(pumpUntil([&] { return !f.app().running(); }));
    win::processPendingMessages();
    // The folder ships goes with everything below it, as the filter box hides it.
    EXPECT_EQ(namesBelow(out), (Strings{"art/fx/file4.dat", "art/ships/file0.dat", "art/ships/file1.dat",
                                        "art/ships/file2.dat", "art/ships/file3.dat", "art/ships/file4.dat"}));

    // Again, with Esc pressed while the first question is up.
    int questions = 0;
    win::setChoiceHook([&](const win::ChoiceRequest&) {
        ++questions;
        pressKey(tree, VK_ESCAPE);
        return 1;  // Replace All, but Esc was pressed first
    });
    pressKey(tree, 'E', true);
    ASSERT_TRUE(pumpUntil([&] { return !f.app().running(); }));
    win::processPendingMessages();
    win::setChoiceHook({});
    EXPECT_EQ(questions, 1);
    EXPECT_EQ(status().rfind("Extraction cancelled", 0), 0u) << status();

    // The context menu's key opens it below the current item.
    std::vector<POINT> shownAt;
    win::setPopupMenuHook([&](HMENU, POINT at) {
        shownAt.push_back(at);
        return id(Command::SaveSelected);
    });
    SendMessageA(tree, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(tree), MAKELPARAM(-1, -1));
    win::setPopupMenuHook({});
    ASSERT_EQ(shownAt.size(), 1u);
    RECT inTree = win::controlRect(tree);
    POINT treeOnScreen{0, 0};
    ClientToScreen(tree, &treeOnScreen);
    EXPECT_GT(shownAt[0].y, treeOnScreen.y);
    EXPECT_LT(shownAt[0].y, treeOnScreen.y + (inTree.bottom - inTree.top));
    ASSERT_TRUE(pumpUntil([&] { return !f.app().running(); }));
    win::processPendingMessages();
    EXPECT_EQ(readFileBytes("data\\Attrib\\art\\ships\\file4.dat"), std::string(1400, 'c'));

    // The command keys work with the focus in the filter box too.
    pressKey(tree, VK_TAB, false, true);
    ASSERT_EQ(GetFocus(), f.txtFilter);
    pressKey(nullptr, 'S', true, true);
    ASSERT_TRUE(pumpUntil([&] { return !f.app().running(); }));
    win::processPendingMessages();
    EXPECT_EQ(readFileBytes("data\\Attrib\\ui\\file0.dat"), std::string(1000, 'f'));
    EXPECT_EQ(status(), "30 files extracted");
    EXPECT_TRUE(hooks_.Messages.empty());
}

// The window's place and size, the open dialog's folder and the recent archives come
// back in the next window; a recent archive that is gone is said so and leaves the list.
TEST_F(Win32FrmBig, RemembersFolderAndRecentArchivesAcrossWindows) {
    demoLikeArchive().writeTo(dir_.file("a.sga"));
    demoLikeArchive().writeTo(dir_.file("b.sga"));
    demoLikeArchive().writeTo(dir_.file("gone.sga"));
    frmBIG& f = open();
    SetWindowPos(f.hwnd(), nullptr, 30, 40, 900, 640, SWP_NOZORDER);
    for (const char* name : {"gone.sga", "a.sga", "b.sga"}) openThroughMenu(dir_.file(name));
    window_.reset();
    fs::remove(dir_.file("gone.sga"));
    frmBIG& g = open();
    RECT place{};
    GetWindowRect(g.hwnd(), &place);
    EXPECT_EQ(place.left, 30);
    EXPECT_EQ(place.top, 40);
    EXPECT_EQ(place.right - place.left, 900);
    EXPECT_EQ(place.bottom - place.top, 640);
    Strings recent;
    for (int i = 0; i < GetMenuItemCount(g.mnuFileRecent); ++i)
        recent.push_back(win::menuItemText(g.mnuFileRecent, frmBIG::kRecentBase + i));
    EXPECT_EQ(recent, (Strings{"&1 " + dir_.file("b.sga"), "&2 " + dir_.file("a.sga"), "&3 " + dir_.file("gone.sga")}));
    g.command(id(Command::Open));  // Cancel
    EXPECT_EQ(hooks_.Dialogs.back().InitialDir, dir_.path());
    g.command(frmBIG::kRecentBase + 1);
    EXPECT_EQ(win::windowText(g.hwnd()), "a.sga - Tarrock v1.6.0");
    g.command(frmBIG::kRecentBase + 2);
    ASSERT_EQ(hooks_.Messages.size(), 1u);
    EXPECT_EQ(hooks_.Messages[0], "Tarrock|" + dir_.file("gone.sga") + ": the file no longer exists");
    EXPECT_EQ(GetMenuItemCount(g.mnuFileRecent), 2);
    EXPECT_EQ(win::windowText(g.hwnd()), "a.sga - Tarrock v1.6.0");
}

// Names in code page 1252 reach the tree, the filter and the disk as those characters.
TEST_F(Win32FrmBig, CodePage1252Names) {
    SgaWriter w;
    w.Directories = {{"", 1, 2, 0, 1}, {"caf\xe9", 2, 2, 1, 2}};
    w.addStored("r\xe9sum\xe9.txt", "r");
    w.addCompressed("\x80uro \x9c.txt", std::string(300, 'e'));
    w.writeTo(archive_);
    frmBIG& f = open();
    openThroughMenu(archive_);
    Strings texts;
    for (const auto& i : f.tvwBIG.items()) texts.push_back(i.Text);
    EXPECT_EQ(texts, (Strings{"Data", "caf\xe9", "\x80uro \x9c.txt", "r\xe9sum\xe9.txt"}));
    win::setWindowText(f.txtFilter, "CAF\xc9");  // letter case ignored as the code page has it
    texts.clear();
    for (const auto& i : f.tvwBIG.items()) texts.push_back(i.Text);
    EXPECT_EQ(texts, (Strings{"Data", "caf\xe9", "\x80uro \x9c.txt"}));
    win::setWindowText(f.txtFilter, "");
    const std::string out = dir_.file("out");
    hooks_.FolderAnswers = {out};
    f.tvwBIG.selectNode(1);
    runToTheEnd(id(Command::ExtractTo));
    EXPECT_EQ(status(), "2 files extracted");
    EXPECT_TRUE(fs::exists(fs::path(out) / fs::path(L"caf\u00e9") / fs::path(L"\u20acuro \u0153.txt")));
    EXPECT_TRUE(fs::exists(fs::path(out) / fs::path(L"r\u00e9sum\u00e9.txt")));
}

// The README's picture of the window (tools/windows_screenshots.sh): a generated
// archive, every folder open, two files selected and extracted.
TEST_F(Win32FrmBig, Screenshot) {
    generatedArchive().writeTo(archive_);
    frmBIG& f = open();
    SetWindowPos(f.hwnd(), nullptr, 0, 0, 1000, 660, SWP_NOMOVE | SWP_NOZORDER);
    f.show();
    openThroughMenu(archive_);
    HWND tree = f.tvwBIG.hwnd();
    for (int node = 1; node <= f.app().tree().count(); ++node)
        SendMessageA(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(f.tvwBIG.itemOfNode(node)));
    clickTreeItem(tree, f.tvwBIG.itemOfNode(f.app().tree().find("n1\\f6")));
    clickTreeItem(tree, f.tvwBIG.itemOfNode(f.app().tree().find("n1\\f8")), true);
    SendMessageA(tree, TVM_ENSUREVISIBLE, 0, reinterpret_cast<LPARAM>(f.tvwBIG.itemOfNode(1)));
    hooks_.FolderAnswers = {dir_.file("mod")};
    runToTheEnd(id(Command::ExtractTo));
    EXPECT_EQ(status(), "2 files extracted");
    SetFocus(tree);
    win::processPendingMessages();
    saveScreenshot(f.hwnd(), "tarrock-win32");
}

// A long extraction runs while the window goes on handling its messages; Esc stops it
// before its next entry and the summary says how far it got.
TEST_F(Win32FrmBig, EscStopsALongExtraction) {
    SgaWriter w;
    w.Directories[0].NextFile = 400;
    for (int i = 0; i < 400; ++i) w.addStored("f" + std::to_string(i) + ".bin", std::string(64 * 1024, 'x'));
    w.writeTo(archive_);
    frmBIG& f = open();
    f.show();
    openThroughMenu(archive_);
    HWND tree = f.tvwBIG.hwnd();
    f.command(id(Command::SaveAll));
    ASSERT_TRUE(f.app().running());
    EXPECT_TRUE(win::isVisible(f.cmdCancel));
    pressKey(tree, VK_ESCAPE);
    ASSERT_TRUE(pumpUntil([&] { return !f.app().running(); }));
    win::processPendingMessages();
    EXPECT_EQ(status().rfind("Extraction cancelled: ", 0), 0u) << status();
    EXPECT_NE(status().find(" of 400 entries extracted"), std::string::npos) << status();
    const std::size_t written = filesBelow("data").size();
    EXPECT_LT(written, 400u);
    EXPECT_EQ(status(), "Extraction cancelled: " + std::to_string(written) + " of 400 entries extracted");
    EXPECT_TRUE(commandsEnabled());
    EXPECT_FALSE(win::isVisible(f.cmdCancel));
    EXPECT_TRUE(hooks_.Messages.empty());
}

// The question before a file is replaced, as the window shows it: the file named, four
// buttons with Replace the default, the window disabled meanwhile; Enter, Esc and a
// button answer it.
TEST_F(Win32FrmBig, ReplaceQuestionBox) {
    demoLikeArchive().writeTo(archive_);
    frmBIG& f = open();
    f.show();
    openThroughMenu(archive_);
    const std::string out = dir_.file("out");
    fs::create_directories(out);
    selectTreeNode(f.app().tree().find("n-1\\f0"));  // readme.txt
    const struct {
        const char* Answer;
        std::function<void(HWND box)> Press;
        const char* Status;
        const char* Kept;
    } cases[] = {
        {"Enter", [](HWND) { pressKey(nullptr, VK_RETURN); }, "1 file extracted", "hello"},
        {"Esc", [](HWND) { pressKey(nullptr, VK_ESCAPE); }, "Extraction cancelled: 0 of 1 entries extracted", "old"},
        {"Skip", [](HWND box) { win::click(GetDlgItem(box, 102)); }, "0 files extracted, 1 existing file kept", "old"},
    };
    for (const auto& c : cases) {
        writeFileBytes(out + "\\readme.txt", "old");
        hooks_.FolderAnswers = {out};
        ModalBoxTexts seen;
        bool windowEnabled = true;
        onNextModalBox([&](HWND box) {
            seen = readModalBox(box);
            windowEnabled = IsWindowEnabled(f.hwnd()) != FALSE;
            if (std::string(c.Answer) == "Esc") saveScreenshot(box, "replace-win32");
            c.Press(box);
        });
        runToTheEnd(id(Command::ExtractTo));
        EXPECT_EQ(seen.Text, "The file " + out + "\\readme.txt exists already. Replace it?") << c.Answer;
        EXPECT_EQ(seen.Buttons, (Strings{"&Replace", "Replace &All", "&Skip", "Cancel"})) << c.Answer;
        EXPECT_EQ(seen.DefaultButton, "&Replace") << c.Answer;
        EXPECT_FALSE(windowEnabled) << c.Answer;
        EXPECT_TRUE(IsWindowEnabled(f.hwnd())) << c.Answer;
        EXPECT_EQ(status(), c.Status) << c.Answer;
        EXPECT_EQ(readFileBytes(out + "\\readme.txt"), c.Kept) << c.Answer;
    }
}
