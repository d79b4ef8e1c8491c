// frmMain with real widgets on the offscreen platform; message boxes answered by a hook.
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QTimer>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <filesystem>
#include <future>

#include "corvane_interface.h"
#include "decompiler_binding.h"
#include "fake_decompiler.h"
#include "folder_dialog.h"
#include "frm_main.h"
#include "message_box.h"
#include "script_kinds.h"
#include "script_tree.h"

using platform::ui::MessageAnswer;
using platform::ui::MessageBoxRequest;

namespace {

class FrmMainTest : public ::testing::Test {
protected:
    // The hook has to be in place before open(), because frmMain shows its warning box while it is
    // being constructed.
    void SetUp() override {
        platform::ui::setMessageBoxHook([this](const MessageBoxRequest& r) {
            Boxes.push_back(r);
            // During construction window is still null, since open() assigns it only after new
            // returns. The null test therefore comes first, and such a box is recorded as shown
            // before the window was visible.
            WindowVisibleAtBox.push_back(window && window->isVisible());
            // Only Yes/No questions take the test's Answer; other boxes have nothing to choose and
            // get Ok.
            if (r.Buttons == platform::ui::MessageButtons::YesNo) return Answer;
            return MessageAnswer::Ok;
        });
    }
    void TearDown() override {
        // The window goes first, while the hooks still answer and while World, which belongs to
        // the fixture, still exists. Deleting a null pointer is harmless if a test never called
        // open().
        delete window;
        platform::ui::setMessageBoxHook({});
        platform::ui::setFolderDialogHook({});
    }
    frmMain& open(mirelund::DecompilerFactory f = {}) {
        if (!f) f = World.factory();
        window = new frmMain(f);
        return *window;
    }
    // Presses Decompile and runs the event loop until the batch has ended.
    void decompile() {
        // The confirm box is answered by the hook inside click(). If the answer is No, Busy stays
        // false and the loop below ends at once.
        window->cmdDecompile->click();
        QElapsedTimer waited;
        waited.start();
        // The batch runs off the window's thread and reports back through the event loop, so
        // events must be processed here or Busy would never fall. The limit of 60 seconds turns a
        // hang into a failure.
        while (window->logic().state().Busy && waited.elapsed() < 60000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        ASSERT_FALSE(window->logic().state().Busy) << "the batch did not end";
    }
    std::string under(const std::string& rel) const { return tmp.path() + "/" + rel; }
    // Ticks exactly the given kinds, whatever was ticked before. Each number is an index into chk
    // and must lie between 0 and 20; an empty list scans for folders only.
    void scan(const std::string& root, std::initializer_list<int> kinds) {
        window->txtDir->setText(QString::fromStdString(root));
        for (QCheckBox* b : window->chk) b->setChecked(false);
        for (int k : kinds) window->chk[k]->setChecked(true);
        window->cmdScan->click();
    }
    static QStringList items(QListWidget* l) {
        QStringList s;
        for (int i = 0; i < l->count(); ++i) s << l->item(i)->text();
        return s;
    }

    std::vector<MessageBoxRequest> Boxes;
    // Kept in step with Boxes: entry i tells whether the window was on screen when box i appeared.
    std::vector<bool> WindowVisibleAtBox;
    MessageAnswer Answer = MessageAnswer::Yes;
    FakeWorld World;
    frmMain* window = nullptr;
    TempDir tmp;
};

TEST_F(FrmMainTest, StartUpWarningComesBeforeTheWindowAndCaptionFollows) {
    frmMain& w = open();
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_EQ(Boxes[0].Text, "WARNING: Do not use this program more than once in the same folder or your old "
                             "*.lua files may be deleted.");
    EXPECT_EQ(Boxes[0].Title, "Mirelund");
    EXPECT_EQ(Boxes[0].Buttons, platform::ui::MessageButtons::Ok);
    EXPECT_FALSE(WindowVisibleAtBox[0]);
    EXPECT_EQ(w.windowTitle(), "Mirelund v.2.0");
}

TEST_F(FrmMainTest, DesignTextsAndInitialState) {
    frmMain& w = open();
    EXPECT_EQ(w.size(), QSize(449, 574));
    // Equal minimum and maximum sizes mean that the user cannot resize the window, which the fixed
    // positions depend on.
    EXPECT_EQ(w.minimumSize(), w.maximumSize());
    EXPECT_EQ(w.txtDir->text(), QDir::toNativeSeparators(QDir::homePath() + "/HW2_Extracted"));
    EXPECT_EQ(w.cmdBrowse->text(), "&Browse...");
    EXPECT_EQ(w.cmdScan->text(), "&Scan for Files");
    EXPECT_EQ(w.cmdDecompile->text(), "&Decompile Files");
    EXPECT_FALSE(w.cmdDecompile->isEnabled());
    EXPECT_EQ(w.cmdExit->text(), "E&xit");
    EXPECT_EQ(w.fraProgress->title(), "Progress");
    EXPECT_EQ(w.lblPerc->text(), "Percent Complete: ");
    EXPECT_EQ(w.Percent->text(), "0%");
    EXPECT_EQ(w.lblFileNum->text(), "File Number:");
    EXPECT_EQ(w.FNum->text(), "0/0");
    EXPECT_EQ(w.lblFName->text(), "File name:");
    EXPECT_EQ(w.FileName->text(), "n/a");
    EXPECT_EQ(w.lblDirCount->text(), "0 directories.");
    EXPECT_EQ(w.lblLuaCount->text(), "0 script files.");
    EXPECT_EQ(w.lblHW2dir->text(), "Your HW2 extracted Data directory:");
    EXPECT_TRUE(w.lblHW2dir->font().bold());
    EXPECT_EQ(w.lblConvert->text(), "File types to decompile:");
    EXPECT_TRUE(w.lblConvert->font().bold());
    EXPECT_EQ(w.cmdSelectAll->text(), "&Select All");
    EXPECT_EQ(w.cmdDeselectAll->text(), "&Deselect All");
    EXPECT_EQ(w.Progress->minimum(), 0);
    EXPECT_EQ(w.Progress->maximum(), 100);
    EXPECT_EQ(w.Progress->value(), 0);
    EXPECT_EQ(w.lstDir->count(), 0);
    EXPECT_EQ(w.lstLua->count(), 0);
    EXPECT_TRUE(w.lblThanks->text().contains("thanks", Qt::CaseInsensitive));
}

TEST_F(FrmMainTest, GeometryIsTheDesignInPixels) {
    frmMain& w = open();
    // Geometry is relative to the parent widget. The labels inside the frame therefore start near
    // 0: lblPerc at (8, 16) in a frame at (8, 96) stands at (16, 112) in the window.
    struct Case {
        QWidget* Widget;
        QRect Expected;  // twips / 15
    } cases[] = {
        {w.lblHW2dir, {8, 8, 217, 17}},     {w.txtDir, {8, 24, 185, 21}},
        {w.cmdBrowse, {197, 23, 55, 23}},
        {w.cmdScan, {256, 16, 89, 33}},     {w.cmdDecompile, {352, 16, 89, 33}},
        {w.Progress, {8, 56, 369, 33}},     {w.cmdExit, {384, 56, 57, 33}},
        {w.fraProgress, {8, 96, 433, 57}},  {w.lblPerc, {8, 16, 89, 17}},
        {w.Percent, {104, 16, 33, 17}},     {w.lblFileNum, {152, 16, 65, 17}},
        {w.FNum, {224, 16, 81, 17}},        {w.lblFName, {8, 32, 49, 17}},
        {w.FileName, {64, 32, 361, 17}},    {w.lblDirCount, {8, 160, 201, 17}},
        {w.lstDir, {8, 176, 201, 238}},     {w.lblLuaCount, {224, 160, 217, 17}},
        {w.lstLua, {224, 176, 217, 238}},   {w.cmdSelectAll, {288, 424, 65, 25}},
        {w.cmdDeselectAll, {360, 424, 81, 25}}, {w.lblConvert, {8, 432, 153, 17}},
        {w.lblThanks, {8, 536, 441, 33}},
    };
    // Two labels in the frame may grow to the next control to show their whole text.
    auto mayGrow = [&](QWidget* x) { return x == w.lblPerc || x == w.lblFName; };
    for (const Case& c : cases) {
        QRect g = c.Widget->geometry();
        EXPECT_EQ(g.topLeft(), c.Expected.topLeft()) << c.Widget->metaObject()->className();
        EXPECT_EQ(g.height(), c.Expected.height()) << c.Widget->metaObject()->className();
        if (mayGrow(c.Widget)) {
            // A label that may grow must still be at least as wide as designed; the upper limit is
            // checked after the loop.
            EXPECT_GE(g.width(), c.Expected.width());
        } else {
            EXPECT_EQ(g.width(), c.Expected.width()) << c.Widget->metaObject()->className();
        }
    }
    // QRect::right() is left + width - 1. At its design width lblPerc ends at 8 + 89 - 1 = 96, and
    // it may grow to a width of 96, ending at 103, before it meets Percent at 104.
    EXPECT_LT(w.lblPerc->geometry().right(), w.Percent->x());
    EXPECT_LT(w.lblFName->geometry().right(), w.FileName->x());
    for (QWidget* inFrame : {(QWidget*)w.lblPerc, (QWidget*)w.FileName}) EXPECT_EQ(inFrame->parentWidget(), w.fraProgress);
}

TEST_F(FrmMainTest, KindBoxesHaveTheirIndexCaptionRowAndColumn) {
    frmMain& w = open();
    // The position in this array is the kind number that scan() takes, so 0 is ship, 1 is wepn, 3
    // is events and 5 is lua. A changed order would make the other tests scan for the wrong files.
    const char* captions[21] = {"ship", "wepn", "nis",  "events", "campaign", "lua",  "miss",
                                "anim", "pebble", "nebula", "flare", "level", "mad", "mc",
                                "resource", "navs", "wf", "subs", "ti", "mres", "madstate"};
    for (int i = 0; i < 21; ++i) {
        EXPECT_EQ(w.chk[i]->text(), captions[i]);
        EXPECT_FALSE(w.chk[i]->isChecked());
    }
    // A few by place: index 4 "campaign" stands in row 1 column 7, index 20 in row 1 column 6.
    EXPECT_EQ(w.chk[4]->pos(), QPoint(376, 456));
    EXPECT_EQ(w.chk[20]->pos(), QPoint(312, 456));
    EXPECT_EQ(w.chk[14]->pos(), QPoint(64, 504));
    EXPECT_EQ(w.chk[12]->pos(), QPoint(376, 480));
    // The rows checked above stand 24 pixels apart, at 456, 480 and 504, so boxes 25 high overlap
    // the next row by one pixel.
    for (QCheckBox* b : w.chk) EXPECT_EQ(b->height(), 25);
}

// Browse sits among the other buttons, before Exit and Scan.
TEST_F(FrmMainTest, TabOrderStartsWithTheDirectoryAndEndsWithScan) {
    frmMain& w = open();
    std::vector<QWidget*> expected = {w.txtDir, w.cmdDecompile, w.lstDir, w.lstLua};
    // The boxes are visited by index and not by their place on the form, so campaign comes fifth
    // although it stands far to the right.
    for (QCheckBox* b : w.chk) expected.push_back(b);
    expected.push_back(w.cmdSelectAll);
    expected.push_back(w.cmdDeselectAll);
    expected.push_back(w.cmdBrowse);
    expected.push_back(w.cmdExit);
    expected.push_back(w.cmdScan);
    // The focus chain, leaving out the parts of widgets that take no Tab focus.
    std::vector<QWidget*> chain;
    // The focus chain is a ring, so the walk ends when it is back at the directory box. The limit
    // of 100 stops it if the ring never returns there; the expected chain has 30 entries.
    QWidget* at = w.txtDir;
    do {
        if (at->focusPolicy() & Qt::TabFocus) chain.push_back(at);
        at = at->nextInFocusChain();
    } while (at != w.txtDir && chain.size() < 100);
    EXPECT_EQ(chain, expected);
}

TEST_F(FrmMainTest, EscPressesExitAndClosesTheWindow) {
    frmMain& w = open();
    w.show();
    // The key press needs a window that is really on screen, so the test waits for it.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    int exits = 0;
    // Counting clicks separates the two ways to close: the window must go because Exit was pressed
    // once, not because Esc closed it directly.
    QObject::connect(w.cmdExit, &QPushButton::clicked, [&] { ++exits; });
    QTest::keyClick(w.txtDir, Qt::Key_Escape);
    EXPECT_EQ(exits, 1);
    EXPECT_FALSE(w.isVisible());
}

TEST_F(FrmMainTest, SelectAllThenDeselectAllTouchesOnlyTheBoxes) {
    makeTree(tmp.path(), {"a/x.ship"});
    frmMain& w = open();
    // A scan comes first so that the lists, the count and the enabled button hold something that
    // the two selection buttons could wrongly change.
    scan(tmp.path(), {0});
    ASSERT_TRUE(w.cmdDecompile->isEnabled());
    w.cmdSelectAll->click();
    for (QCheckBox* b : w.chk) EXPECT_TRUE(b->isChecked());
    w.cmdDeselectAll->click();
    for (QCheckBox* b : w.chk) EXPECT_FALSE(b->isChecked());
    EXPECT_EQ(w.lstDir->count(), 1);
    EXPECT_EQ(w.lstLua->count(), 1);
    EXPECT_EQ(w.lblLuaCount->text(), "1 script files.");
    EXPECT_TRUE(w.cmdDecompile->isEnabled());
}

TEST_F(FrmMainTest, ClickInTheDirectoryListCopiesThePathOnly) {
    makeTree(tmp.path(), {"a/", "b/c/"});
    frmMain& w = open();
    // No kinds are ticked, yet the folders are still listed: a, b and b/c.
    scan(tmp.path(), {});
    ASSERT_EQ(w.lstDir->count(), 3);
    // Replaces the scan root with other text, so that only the click can bring a path back into
    // the box.
    w.txtDir->setText("typed text");
    QListWidgetItem* item = w.lstDir->item(1);
    QRect r = w.lstDir->visualItemRect(item);
    w.show();
    // The click goes to the viewport, because the item's rectangle is given in the viewport's
    // coordinates.
    QTest::mouseClick(w.lstDir->viewport(), Qt::LeftButton, {}, r.center());
    EXPECT_EQ(w.txtDir->text(), QString::fromStdString(under("b")));
    // A rescan from b would find only b/c and leave one entry, so three entries prove that the
    // click copied the path and did nothing else.
    EXPECT_EQ(w.lstDir->count(), 3);
    EXPECT_EQ(w.lblDirCount->text(), "3 directories.");
}

// The lists show the paths below the root, the whole path as a tool tip; what is
// scanned and decompiled stays the full path.
TEST_F(FrmMainTest, ListsShowPathsBelowTheRoot) {
    makeTree(tmp.path(), {"r.wepn", "a/1.ship", "a/2.ship", "b/3.wepn"});
    frmMain& w = open();
    scan(tmp.path(), {0, 1});
    // The root itself is neither listed nor counted, although its own script r.wepn is.
    EXPECT_EQ(items(w.lstDir), QStringList({"a", "b"}));
    // The root's script stands after those of the first folder and before those of the second. The
    // batch must follow this same order, as the recorded calls show below.
    EXPECT_EQ(items(w.lstLua), QStringList({"a/1.ship", "a/2.ship", "r.wepn", "b/3.wepn"}));
    EXPECT_EQ(w.lstLua->item(3)->toolTip(), QString::fromStdString(under("b/3.wepn")));
    EXPECT_EQ(w.lblDirCount->text(), "2 directories.");
    EXPECT_EQ(w.lblLuaCount->text(), "4 script files.");
    // The bar ends at the number of scripts less one, so four scripts give 3 and the bar is full
    // when the last one is reached.
    EXPECT_EQ(w.Progress->maximum(), 3);
    EXPECT_TRUE(w.cmdDecompile->isEnabled());
    decompile();
    EXPECT_EQ(World.Calls, (std::vector<std::string>{under("a/1.ship"), under("a/2.ship"), under("r.wepn"),
                                                     under("b/3.wepn")}));

    // A rescan that finds nothing disables Decompile again.
    scan(tmp.path(), {5});
    EXPECT_EQ(w.lblLuaCount->text(), "0 script files.");
    EXPECT_FALSE(w.cmdDecompile->isEnabled());
    EXPECT_EQ(w.lstDir->count(), 2);
}

TEST_F(FrmMainTest, BrowseOpensAtTheRootAndTakesTheFolderChosen) {
    makeTree(tmp.path(), {"mod/data/"});
    std::vector<platform::ui::FolderDialogRequest> asked;
    std::optional<QString> answer = QString::fromStdString(under("mod/data"));
    // The answer is captured by reference, so resetting it later in the test turns the next dialog
    // into a Cancel.
    platform::ui::setFolderDialogHook([&](const platform::ui::FolderDialogRequest& r) {
        asked.push_back(r);
        return answer;
    });
    frmMain& w = open();
    w.txtDir->clear();
    // The path is typed key by key, as a user would enter it, and names a folder that does not
    // exist.
    QTest::keyClicks(w.txtDir, QString::fromStdString(under("mod/missing")));
    w.cmdBrowse->click();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].Title, "Choose your HW2 extracted Data directory");
    // The dialog cannot start in a missing folder, so it starts in the parent that exists:
    // mod/missing becomes mod.
    EXPECT_EQ(asked[0].StartFolder, QString::fromStdString(under("mod")));
    EXPECT_EQ(w.txtDir->text(), QString::fromStdString(under("mod/data")));

    answer.reset();  // Cancel keeps the text
    w.cmdBrowse->click();
    // The folder chosen before now exists in the text box, so it is used as it stands.
    EXPECT_EQ(asked[1].StartFolder, QString::fromStdString(under("mod/data")));
    EXPECT_EQ(w.txtDir->text(), QString::fromStdString(under("mod/data")));
}

TEST_F(FrmMainTest, MissingRootIsAMessageAndClearsTheLastRun) {
    makeTree(tmp.path(), {"a/1.ship", "a/2.ship"});
    frmMain& w = open();
    scan(tmp.path(), {0});
    // A finished batch leaves 2/2, a file name and a full bar behind, all of which the failed scan
    // has to clear.
    decompile();
    ASSERT_EQ(w.FNum->text(), "2/2");
    // Drops the start-up warning and the two boxes of the batch, so that index 0 is the box of the
    // next scan.
    Boxes.clear();
    scan(under("nowhere"), {0});
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_EQ(Boxes[0].Text, QString::fromStdString("The folder \"" + under("nowhere") + "\" does not exist."));
    EXPECT_EQ(Boxes[0].Title, "Mirelund");
    EXPECT_EQ(w.lblDirCount->text(), "0 directories.");
    EXPECT_EQ(w.lblLuaCount->text(), "0 script files.");
    EXPECT_EQ(w.lstDir->count(), 0);
    EXPECT_EQ(w.Percent->text(), "0%");
    EXPECT_EQ(w.FNum->text(), "0/0");
    EXPECT_EQ(w.FileName->text(), "n/a");
    EXPECT_EQ(w.Progress->value(), 0);
    EXPECT_FALSE(w.cmdDecompile->isEnabled());
}

TEST_F(FrmMainTest, BatchConfirmsRunsOffTheWindowsThreadAndReports) {
    makeTree(tmp.path(), {"a/1.ship", "a/2.ship", "a/3.ship"});
    frmMain& w = open();
    scan(tmp.path(), {0});
    w.show();
    Boxes.clear();
    std::promise<void> gate;
    World.Gate = gate.get_future().share();
    w.cmdDecompile->click();
    // The batch waits in its first call: the window still answers, and takes no command.
    QCoreApplication::processEvents();
    EXPECT_FALSE(w.cmdScan->isEnabled());
    EXPECT_FALSE(w.cmdDecompile->isEnabled());
    EXPECT_FALSE(w.cmdExit->isEnabled());
    EXPECT_FALSE(w.chk[0]->isEnabled());
    // close() returns false when the window refuses, and it must refuse while a batch is running.
    EXPECT_FALSE(w.close());
    EXPECT_TRUE(w.isVisible());
    // A shared future stays ready once it is set, so the first call goes on and the later ones
    // pass without waiting.
    gate.set_value();
    QElapsedTimer waited;
    waited.start();
    while (w.logic().state().Busy && waited.elapsed() < 60000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_FALSE(w.logic().state().Busy);

    // One question before the batch and one report after it; the start-up warning was cleared
    // above.
    ASSERT_EQ(Boxes.size(), 2u);
    EXPECT_EQ(Boxes[0].Title, "Confirm");
    EXPECT_EQ(Boxes[0].Buttons, platform::ui::MessageButtons::YesNo);
    EXPECT_EQ(Boxes[0].Default, MessageAnswer::Yes);
    EXPECT_EQ(Boxes[1].Text, "Finished decompiling 3 script files.");
    EXPECT_EQ(Boxes[1].Title, "Success!");
    EXPECT_EQ(Boxes[1].Buttons, platform::ui::MessageButtons::Ok);
    // With no failures the report has no list of details.
    EXPECT_TRUE(Boxes[1].Details.isEmpty());
    EXPECT_EQ(w.FNum->text(), "3/3");
    EXPECT_EQ(w.Percent->text(), "100%");
    EXPECT_EQ(w.FileName->text(), QString::fromStdString(under("a/3.ship")));
    // Compared with the bar's own maximum and not with 3, because the range ends one below the
    // number of scripts.
    EXPECT_EQ(w.Progress->value(), w.Progress->maximum());
    EXPECT_TRUE(w.cmdScan->isEnabled());
    EXPECT_TRUE(w.cmdDecompile->isEnabled());
    EXPECT_TRUE(w.cmdExit->isEnabled());
    EXPECT_EQ(w.lstLua->count(), 3);

    // A second batch reuses the one object.
    decompile();
    EXPECT_EQ(World.Created, 1);
    EXPECT_EQ(World.Calls.size(), 6u);
}

TEST_F(FrmMainTest, OneScriptBatchFillsTheBar) {
    makeTree(tmp.path(), {"only.ship"});
    frmMain& w = open();
    scan(tmp.path(), {0});
    // One script less one would give a range of 0 to 0, which QProgressBar draws as a moving busy
    // indicator. The range must therefore be wider here, with the value still below its end.
    EXPECT_LT(w.Progress->value(), w.Progress->maximum());  // not a busy indicator, not full
    decompile();
    EXPECT_EQ(w.FNum->text(), "1/1");
    EXPECT_EQ(w.Percent->text(), "100%");
    EXPECT_EQ(Boxes.back().Text, "Finished decompiling 1 script files.");
    EXPECT_EQ(w.Progress->value(), w.Progress->maximum());
}

TEST_F(FrmMainTest, DecliningChangesNothingAndCreatesNothing) {
    makeTree(tmp.path(), {"a/1.ship"});
    frmMain& w = open();
    scan(tmp.path(), {0});
    // Set after the scan and before the click, as the hook reads it when the question appears.
    Answer = MessageAnswer::No;
    Boxes.clear();
    w.cmdDecompile->click();
    EXPECT_EQ(Boxes.size(), 1u);
    EXPECT_FALSE(w.logic().state().Busy);
    EXPECT_EQ(World.Created, 0);
    EXPECT_EQ(w.FNum->text(), "0/0");
    EXPECT_EQ(w.Percent->text(), "0%");
    EXPECT_EQ(w.FileName->text(), "n/a");
    EXPECT_EQ(w.Progress->value(), 0);
}

TEST_F(FrmMainTest, MissingLibraryIsNamedAndTheBatchStopsBeforeTheFirstScript) {
    makeTree(tmp.path(), {"a/1.ship"});
    // The real factory is given the name of a library that cannot be loaded, so the failure comes
    // when the batch starts and not when the window opens.
    frmMain& w = open([] { return mirelund::createCorvaneDecompiler("libno-such-decompiler.so"); });
    scan(tmp.path(), {0});
    Boxes.clear();
    decompile();
    // The question still comes first, because the library is needed only after the answer; the
    // second box carries the error.
    ASSERT_EQ(Boxes.size(), 2u);
    EXPECT_TRUE(Boxes[1].Text.contains("libno-such-decompiler.so")) << Boxes[1].Text.toStdString();
    EXPECT_EQ(Boxes[1].Title, "Mirelund");
    // The counter has not moved, which shows that the failure is reported once for the batch and
    // not once for each script.
    EXPECT_EQ(w.FNum->text(), "0/0");
    EXPECT_FALSE(w.logic().hasDecompiler());
}

// The library beside the test refuses these empty files: each is listed with its reason.
TEST_F(FrmMainTest, RealBackendFailuresAreListedWithTheirReasons) {
    makeTree(tmp.path(), {"a/1.ship", "a/2.ship"});
    // The factory counts its own runs, because the counting one from World is not used here.
    frmMain& w = open([this] { ++World.Created; return mirelund::createCorvaneDecompiler(); });
    scan(tmp.path(), {0});
    decompile();
    // Two refused scripts still mean one object: a script's failure does not make the window
    // create another.
    EXPECT_EQ(World.Created, 1);
    EXPECT_TRUE(w.logic().hasDecompiler());
    // This title is for a batch in which every script failed. When some succeed the title is "Some
    // Scripts Failed", as in the next test.
    EXPECT_EQ(Boxes.back().Title, "No Script Was Decompiled");
    // The first number counts the scripts that were tried, failed ones included, so it equals the
    // list's length even though nothing was written.
    EXPECT_EQ(Boxes.back().Text, QString::fromStdString("Finished decompiling 2 script files.\n2 of them could not be "
                                                        "decompiled (paths below \"" + tmp.path() + "\"):"));
    // Details name the paths below the root, which the text above them gives once.
    EXPECT_EQ(Boxes.back().Details,
              QStringList({"a/1.ship: not a compiled Lua script", "a/2.ship: not a compiled Lua script"}));
}

TEST_F(FrmMainTest, RealBackendWritesTheCommandsOutputBesideEachScript) {
    makeTree(tmp.path(), {"a/"});
    // Compiled Lua files start with an escape character and "Lua". These five bytes are enough to
    // get the file past the check that refuses plain source.
    writeFileBytes(under("root.ship"), std::string("\x1bLua\x40", 5));
    writeFileBytes(under("a/b.ship"), std::string("\x1bLua\x40", 5));
    writeFileBytes(under("a/plain.ship"), "-- already source\n");
    setenv("CORVANE_DECOMPILER", "sh -c 'echo \"-- decompiled $1\"' decompiler", 1);
    open([] { return mirelund::createCorvaneDecompiler(); });
    scan(tmp.path(), {0});
    decompile();
    // The variable belongs to the whole process and would otherwise change the tests that run
    // after this one.
    unsetenv("CORVANE_DECOMPILER");
    // The output goes into a new file named after the script with .lua added, so root.ship gives
    // root.ship.lua and the script itself stays.
    EXPECT_EQ(readFileBytes(under("root.ship.lua")), "-- decompiled " + under("root.ship") + "\n");
    EXPECT_EQ(readFileBytes(under("a/b.ship.lua")), "-- decompiled " + under("a/b.ship") + "\n");
    // The refused file gets no output file, and the next check shows that its own content is
    // untouched.
    EXPECT_FALSE(std::filesystem::exists(under("a/plain.ship.lua")));
    EXPECT_EQ(readFileBytes(under("a/plain.ship")), "-- already source\n");
    // Two of three succeeded, so the title says some, and only the refused one is listed.
    EXPECT_EQ(Boxes.back().Title, "Some Scripts Failed");
    EXPECT_EQ(Boxes.back().Details, QStringList{"a/plain.ship: not a compiled Lua script"});
}

// A long path in the progress area and the lists is elided in the middle, so that the
// file name stays in sight; the whole path is the tool tip.
TEST_F(FrmMainTest, LongPathsAreElidedInTheMiddle) {
    const std::string deep = "data/scripts/races/hiigaran/ships/hgn_battlecruiser_with_a_long_name/";
    makeTree(tmp.path(), {deep + "hgn_battlecruiser.ship", "short.ship"});
    frmMain& w = open();
    scan(tmp.path(), {0});
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    decompile();
    const QString last = QString::fromStdString(World.Calls.back());
    // Makes sure that the deep path is the last one called; with short.ship last, the checks below
    // would prove nothing about long paths.
    ASSERT_TRUE(last.endsWith("hgn_battlecruiser.ship"));
    EXPECT_EQ(w.FileName->text(), last);  // the label holds the whole path
    w.grab();                             // paints it
    EXPECT_EQ(w.FileName->toolTip(), last);
    // A maximum of 0 means that there is nothing to scroll sideways, so the entries were shortened
    // to fit and not merely cut off by the view.
    EXPECT_EQ(w.lstLua->horizontalScrollBar()->maximum(), 0);
    for (int i = 0; i < w.lstLua->count(); ++i)
        EXPECT_LE(w.lstLua->visualItemRect(w.lstLua->item(i)).right(), w.lstLua->viewport()->rect().right());
}

// Every label, box and button shows its whole text in the room it has, in the window's
// own font and in wider faces.
struct FontCase {
    const char* Family;  // "": the window's own font
    int PixelSize;
};

// GoogleTest calls this to name a parameter, so a failing case is shown as "DejaVu Sans 13" and
// not as raw bytes.
void PrintTo(const FontCase& c, std::ostream* os) { *os << (*c.Family ? c.Family : "own") << " " << c.PixelSize; }

// Combines the fixture with a font parameter, so the same check runs once for each face in the
// list below.
class FrmMainFont : public FrmMainTest, public ::testing::WithParamInterface<FontCase> {};

TEST_P(FrmMainFont, NoTextIsClipped) {
    frmMain& w = open();
    // An empty family leaves the window's own font in place, and its PixelSize then serves only as
    // a label in the output.
    if (*GetParam().Family) {
        QFont f(GetParam().Family);
        f.setPixelSize(GetParam().PixelSize);
        w.applyFont(f);
    }
    w.show();
    // The search goes through all levels, so the labels inside the progress frame are checked too.
    for (QWidget* c : w.findChildren<QWidget*>()) {
        QFontMetrics fm = c->fontMetrics();
        if (auto* l = qobject_cast<QLabel*>(c)) {
            if (l == w.FileName) continue;  // elided
            // Wrapped text is limited by height: the lines it needs at the label's width must fit
            // into the label.
            if (l->wordWrap()) {
                EXPECT_LE(l->heightForWidth(l->width()), l->height()) << l->text().toStdString();
                continue;
            }
            // The trailing blank of "Percent Complete: " is not visible, so it is trimmed and may
            // lie outside the label.
            EXPECT_LE(fm.horizontalAdvance(l->text().trimmed()), l->contentsRect().width()) << l->text().toStdString();
            EXPECT_LE(fm.height(), l->height()) << l->text().toStdString();
        } else if (auto* b = qobject_cast<QCheckBox*>(c)) {
            QStyleOptionButton opt;
            opt.initFrom(b);
            opt.text = b->text();
            // The style gives the room left for the text beside the check mark; the full width of
            // the box would be too generous.
            QRect room = b->style()->subElementRect(QStyle::SE_CheckBoxContents, &opt, b);
            EXPECT_LE(fm.horizontalAdvance(b->text()), room.width()) << b->text().toStdString();
        } else if (auto* p = qobject_cast<QPushButton*>(c)) {
            int margin = p->style()->pixelMetric(QStyle::PM_ButtonMargin, nullptr, p);
            // The & marks the access key and is not drawn, so it must not count towards the width
            // of the text.
            EXPECT_LE(fm.horizontalAdvance(QString(p->text()).remove('&')) + margin, p->width()) << p->text().toStdString();
        }
    }
    // No kind box's text runs into the next box of its row.
    for (QCheckBox* a : w.chk) {
        for (QCheckBox* b : w.chk) {
            // Takes each pair once, with a to the left of b in the same row. The size hint is the
            // width that a needs, which can be more than the width it has.
            if (a->y() == b->y() && a->x() < b->x()) {
                EXPECT_LE(a->x() + a->sizeHint().width(), b->x()) << a->text().toStdString();
            }
        }
    }
    const char* shots = std::getenv("TARROCK_SCREENSHOTS");
    // Pictures are taken only for the named faces, and blanks in the family become hyphens, as in
    // mirelund-font-DejaVu-Sans.png.
    if (shots && *GetParam().Family) {
        w.grab().save(QString::fromLocal8Bit(shots) + "/mirelund-font-" + QString(GetParam().Family).replace(' ', '-') +
                      ".png");
    }
}

// DejaVu Sans at 13 pixels is the usual desktop font of the platform (10 points).
INSTANTIATE_TEST_SUITE_P(Faces, FrmMainFont,
                         ::testing::Values(FontCase{"", 11}, FontCase{"DejaVu Sans", 13}, FontCase{"DejaVu Serif", 11},
                                           FontCase{"Nimbus Mono PS", 11}));

// With TARROCK_SCREENSHOTS set to a folder, saves the window after a batch over a
// generated tree in which some scripts fail, and the failure report (the README's
// pictures: cmake --build build --target mirelund_screenshots).
TEST_F(FrmMainTest, Screenshots) {
    const char* shots = std::getenv("TARROCK_SCREENSHOTS");
    // The widget is grabbed whether or not a folder is set, so painting is exercised in ordinary
    // runs too and only the saving depends on the variable.
    auto save = [&](QWidget& widget, const char* name) {
        QPixmap shot = widget.grab();
        if (shots) {
            EXPECT_TRUE(shot.save(QString::fromLocal8Bit(shots) + "/" + name, "PNG"));
        }
        return shot;
    };
    // A tree of extracted game data: per race, ten ships with their events and ten weapons.
    const std::string root = under("HW2_Extracted");
    const char* races[] = {"hiigaran", "vaygr", "kadeshi"};
    const char* ships[] = {"scout", "interceptor", "bomber", "corvette", "frigate",
                           "destroyer", "carrier", "battlecruiser", "mothership", "resourcer"};
    for (const char* race : races) {
        // The first three letters make the prefix: hiigaran gives hii_, so one script is
        // data/ship/hiigaran/hii_scout/hii_scout.ship.
        const std::string prefix = std::string(race).substr(0, 3) + "_";
        for (const char* ship : ships) {
            const std::string dir = "data/ship/" + std::string(race) + "/" + prefix + ship + "/";
            makeTree(root, {dir + prefix + ship + ".ship", dir + prefix + ship + ".events"});
            makeTree(root, {"data/weapon/" + std::string(race) + "/" + prefix + ship + "_gun.wepn"});
        }
    }
    frmMain& w = open();
    // Kinds 0, 1 and 3 are ship, wepn and events. Three races with ten ships and three files each
    // give the 90 scripts asserted below.
    scan(root, {0, 1, 3});
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    QPixmap shot = w.grab();
    // A grabbed picture is measured in device pixels, so the design size is multiplied by the
    // screen's scale.
    EXPECT_EQ(shot.size(), QSize(449, 574) * shot.devicePixelRatio());

    // A batch in which every third script fails, and its report as the user sees it.
    const std::pair<std::int32_t, std::int16_t> failures[] = {{CORVANE_E_NOT_A_CHUNK, CORVANE_RESULT_NOT_A_CHUNK},
                                                              {CORVANE_E_FAILED, CORVANE_RESULT_DAMAGED_CHUNK},
                                                              {CORVANE_E_TIMEOUT, CORVANE_RESULT_TIMED_OUT}};
    // Read after the scan, because the outcomes below are keyed by the full paths that the scan
    // found.
    const std::vector<std::string>& scripts = w.logic().state().Scripts;
    ASSERT_EQ(scripts.size(), 90u);
    // Takes indexes 2, 5, 8 and so on up to 89, which makes 30 failures. The term i / 3 % 3 goes
    // through the three kinds in turn: index 2 gives 0, 5 gives 1, 8 gives 2 and 11 gives 0 again.
    for (std::size_t i = 2; i < scripts.size(); i += 3) World.Outcomes[scripts[i]] = failures[i / 3 % 3];
    decompile();
    save(w, "mirelund.png");
    ASSERT_EQ(Boxes.back().Details.size(), 30);
    EXPECT_EQ(Boxes.back().Title, "Some Scripts Failed");

    // Without the hook the next message box is a real dialog, which is what the picture needs.
    platform::ui::setMessageBoxHook({});
    // Both start at the value that fails the checks below, so a report that never appears cannot
    // pass unnoticed.
    bool scrolls = false, sideways = true;
    // Has to be queued before messageBox is called, because that call blocks until the dialog
    // closes. The timer then fires inside the dialog's own event loop.
    QTimer::singleShot(0, [&] {
        auto* report = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!report) return;
        save(*report, "mirelund-failures.png");
        auto* details = report->findChild<QPlainTextEdit*>("details");
        scrolls = details && details->verticalScrollBar()->maximum() > 0;
        sideways = !details || details->horizontalScrollBar()->maximum() > 0;
        // Closes the dialog with Ok. Without it messageBox would not return and the test would
        // hang.
        report->accept();
    });
    // Shows the batch's own report again, with its 30 details, this time on screen.
    EXPECT_EQ(platform::ui::messageBox(&w, Boxes.back()), MessageAnswer::Ok);
    EXPECT_TRUE(scrolls);    // the long list scrolls
    EXPECT_FALSE(sideways);  // and wraps its lines
}

}  // namespace
