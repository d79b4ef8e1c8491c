// frmMain with real widgets on the offscreen platform; message boxes answered by a hook.
#include <QStyle>
#include <QStyleOptionButton>
#include <QApplication>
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

#include "decompiler_binding.h"
#include "frm_main.h"
#include "message_box.h"
#include "script_kinds.h"
#include "script_tree.h"

using platform::ui::MessageAnswer;
using platform::ui::MessageBoxRequest;

namespace {

// Counts objects made and remembers every script handed over.
struct FakeWorld {
    int Created = 0;
    std::vector<std::string> Calls;
    std::vector<std::string> FNumSeen, PercentSeen;
    std::int32_t Status = 0;
};

class FakeDecompiler : public mirelund::ScriptDecompiler {
public:
    FakeDecompiler(FakeWorld& w, frmMain** window) : w_(w), window_(window) {}
    std::int32_t DecompileScript(const std::string& path, std::int32_t a, std::int32_t b, std::int16_t& r) override {
        EXPECT_EQ(a, -1);
        EXPECT_EQ(b, 0);
        r = 1;
        w_.Calls.push_back(path);
        if (*window_) {
            w_.FNumSeen.push_back((*window_)->FNum->text().toStdString());
            w_.PercentSeen.push_back((*window_)->Percent->text().toStdString());
        }
        return w_.Status;
    }

private:
    FakeWorld& w_;
    frmMain** window_;
};

class FrmMainTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::ui::setMessageBoxHook([this](const MessageBoxRequest& r) {
            Boxes.push_back(r);
            WindowVisibleAtBox.push_back(window && window->isVisible());
            if (r.Buttons == platform::ui::MessageButtons::YesNo) return Answer;
            return MessageAnswer::Ok;
        });
    }
    void TearDown() override {
        delete window;
        platform::ui::setMessageBoxHook({});
    }
    frmMain& open(mirelund::DecompilerFactory f = {}) {
        if (!f) f = [this] { ++World.Created; return std::make_unique<FakeDecompiler>(World, &window); };
        window = new frmMain(f);
        return *window;
    }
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
    EXPECT_EQ(w.minimumSize(), w.maximumSize());
    EXPECT_EQ(w.txtDir->text(), QDir::toNativeSeparators(QDir::homePath() + "/HW2_Extracted"));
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
    struct Case {
        QWidget* Widget;
        QRect Expected;  // twips / 15
    } cases[] = {
        {w.lblHW2dir, {8, 8, 217, 17}},     {w.txtDir, {8, 24, 241, 21}},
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
            EXPECT_GE(g.width(), c.Expected.width());
        } else {
            EXPECT_EQ(g.width(), c.Expected.width()) << c.Widget->metaObject()->className();
        }
    }
    EXPECT_LT(w.lblPerc->geometry().right(), w.Percent->x());
    EXPECT_LT(w.lblFName->geometry().right(), w.FileName->x());
    for (QWidget* inFrame : {(QWidget*)w.lblPerc, (QWidget*)w.FileName}) EXPECT_EQ(inFrame->parentWidget(), w.fraProgress);
}

TEST_F(FrmMainTest, KindBoxesHaveTheirIndexCaptionRowAndColumn) {
    frmMain& w = open();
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
    for (QCheckBox* b : w.chk) EXPECT_EQ(b->height(), 25);
}

TEST_F(FrmMainTest, TabOrderStartsWithTheDirectoryAndEndsWithScan) {
    frmMain& w = open();
    std::vector<QWidget*> expected = {w.txtDir, w.cmdDecompile, w.lstDir, w.lstLua};
    for (QCheckBox* b : w.chk) expected.push_back(b);
    expected.push_back(w.cmdSelectAll);
    expected.push_back(w.cmdDeselectAll);
    expected.push_back(w.cmdExit);
    expected.push_back(w.cmdScan);
    // The focus chain, leaving out the parts of widgets that take no Tab focus.
    std::vector<QWidget*> chain;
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
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    int exits = 0;
    QObject::connect(w.cmdExit, &QPushButton::clicked, [&] { ++exits; });
    QTest::keyClick(w.txtDir, Qt::Key_Escape);
    EXPECT_EQ(exits, 1);
    EXPECT_FALSE(w.isVisible());
}

TEST_F(FrmMainTest, SelectAllThenDeselectAllTouchesOnlyTheBoxes) {
    makeTree(tmp.path(), {"a/x.ship"});
    frmMain& w = open();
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
    scan(tmp.path(), {});
    ASSERT_EQ(w.lstDir->count(), 3);
    w.txtDir->setText("typed text");
    QListWidgetItem* item = w.lstDir->item(1);
    QRect r = w.lstDir->visualItemRect(item);
    w.show();
    QTest::mouseClick(w.lstDir->viewport(), Qt::LeftButton, {}, r.center());
    EXPECT_EQ(w.txtDir->text(), QString::fromStdString(tmp.path() + "/b"));
    EXPECT_EQ(w.lstDir->count(), 3);
    EXPECT_EQ(w.lblDirCount->text(), "3 directories.");
}

TEST_F(FrmMainTest, ScanFillsListsCountsAndRange) {
    makeTree(tmp.path(), {"r.wepn", "a/1.ship", "a/2.ship", "b/3.wepn"});
    frmMain& w = open();
    scan(tmp.path(), {0, 1});
    EXPECT_EQ(items(w.lstDir), QStringList({QString::fromStdString(tmp.path() + "/a"), QString::fromStdString(tmp.path() + "/b")}));
    EXPECT_EQ(items(w.lstLua), QStringList({QString::fromStdString(tmp.path() + "/a/1.ship"),
                                            QString::fromStdString(tmp.path() + "/a/2.ship"),
                                            QString::fromStdString(tmp.path() + "/r.wepn"),
                                            QString::fromStdString(tmp.path() + "/b/3.wepn")}));
    EXPECT_EQ(w.lblDirCount->text(), "2 directories.");
    EXPECT_EQ(w.lblLuaCount->text(), "4 script files.");
    EXPECT_EQ(w.Progress->maximum(), 3);
    EXPECT_TRUE(w.cmdDecompile->isEnabled());

    // A rescan that finds nothing disables Decompile again.
    scan(tmp.path(), {5});
    EXPECT_EQ(w.lblLuaCount->text(), "0 script files.");
    EXPECT_FALSE(w.cmdDecompile->isEnabled());
    EXPECT_EQ(w.lstDir->count(), 2);
}

TEST_F(FrmMainTest, MissingRootGivesZeroOfEach) {
    frmMain& w = open();
    scan(tmp.path() + "/nowhere", {0});
    EXPECT_EQ(w.lblDirCount->text(), "0 directories.");
    EXPECT_EQ(w.lblLuaCount->text(), "0 script files.");
    EXPECT_FALSE(w.cmdDecompile->isEnabled());
}

TEST_F(FrmMainTest, BatchConfirmsThenShowsEachScriptAndReports) {
    makeTree(tmp.path(), {"a/1.ship", "a/2.ship", "a/3.ship"});
    frmMain& w = open();
    scan(tmp.path(), {0});
    Boxes.clear();
    w.cmdDecompile->click();
    ASSERT_EQ(Boxes.size(), 2u);
    EXPECT_EQ(Boxes[0].Text, "Are you sure you wish to proceed?  If you have run Mirelund in this directory once "
                             "before then all of your decompiled scripts will be deleted.");
    EXPECT_EQ(Boxes[0].Title, "Confirm");
    EXPECT_EQ(Boxes[0].Buttons, platform::ui::MessageButtons::YesNo);
    EXPECT_EQ(Boxes[0].Default, MessageAnswer::Yes);
    EXPECT_EQ(Boxes[1].Text, "Finished decompiling 3 script files.");
    EXPECT_EQ(Boxes[1].Title, "Success!");
    EXPECT_EQ(Boxes[1].Buttons, platform::ui::MessageButtons::Ok);
    EXPECT_EQ(World.FNumSeen, (std::vector<std::string>{"1/3", "2/3", "3/3"}));
    EXPECT_EQ(World.PercentSeen, (std::vector<std::string>{"033%", "067%", "100%"}));
    EXPECT_EQ(World.Calls, (std::vector<std::string>{tmp.path() + "/a/1.ship", tmp.path() + "/a/2.ship",
                                                     tmp.path() + "/a/3.ship"}));
    EXPECT_EQ(w.BatchTotal, 3);
    EXPECT_EQ(w.Progress->value(), w.Progress->maximum());
    EXPECT_EQ(w.FileName->text(), QString::fromStdString(tmp.path() + "/a/3.ship"));
    // The lists and counts stay.
    EXPECT_EQ(w.lstLua->count(), 3);
    EXPECT_EQ(w.lblLuaCount->text(), "3 script files.");

    // A second batch reuses the one object.
    w.cmdDecompile->click();
    EXPECT_EQ(World.Created, 1);
    EXPECT_EQ(World.Calls.size(), 6u);
}

TEST_F(FrmMainTest, OneScriptBatchFillsTheBar) {
    makeTree(tmp.path(), {"only.ship"});
    frmMain& w = open();
    scan(tmp.path(), {0});
    EXPECT_LT(w.Progress->value(), w.Progress->maximum());  // not a busy indicator, not full
    w.cmdDecompile->click();
    EXPECT_EQ(World.FNumSeen, std::vector<std::string>{"1/1"});
    EXPECT_EQ(World.PercentSeen, std::vector<std::string>{"100%"});
    EXPECT_EQ(Boxes.back().Text, "Finished decompiling 1 script files.");
    EXPECT_EQ(w.Progress->value(), w.Progress->maximum());
}

TEST_F(FrmMainTest, DecliningChangesNothingAndCreatesNothing) {
    makeTree(tmp.path(), {"a/1.ship"});
    frmMain& w = open();
    scan(tmp.path(), {0});
    Answer = MessageAnswer::No;
    Boxes.clear();
    w.cmdDecompile->click();
    EXPECT_EQ(Boxes.size(), 1u);
    EXPECT_EQ(World.Created, 0);
    EXPECT_EQ(w.FNum->text(), "0/0");
    EXPECT_EQ(w.Percent->text(), "0%");
    EXPECT_EQ(w.FileName->text(), "n/a");
    EXPECT_EQ(w.Progress->value(), 0);
    EXPECT_EQ(w.BatchTotal, 0);
}

TEST_F(FrmMainTest, FailingStatusesAreCountedInTheFinalMessage) {
    makeTree(tmp.path(), {"a/1.ship", "a/2.ship"});
    frmMain& w = open();
    World.Status = static_cast<std::int32_t>(0x80040201u);
    scan(tmp.path(), {0});
    w.cmdDecompile->click();
    EXPECT_EQ(World.Calls.size(), 2u);
    EXPECT_EQ(Boxes.back().Text, "Finished decompiling 2 script files.\n2 script files could not be decompiled.");
}

TEST_F(FrmMainTest, MissingLibraryIsNamedAndTheBatchStopsBeforeTheFirstScript) {
    makeTree(tmp.path(), {"a/1.ship"});
    frmMain& w = open([] { return mirelund::createCorvaneDecompiler("libno-such-decompiler.so"); });
    scan(tmp.path(), {0});
    Boxes.clear();
    w.cmdDecompile->click();
    ASSERT_EQ(Boxes.size(), 2u);
    EXPECT_TRUE(Boxes[1].Text.contains("libno-such-decompiler.so")) << Boxes[1].Text.toStdString();
    EXPECT_EQ(Boxes[1].Title, "Mirelund");
    EXPECT_EQ(w.FNum->text(), "0/0");
    EXPECT_FALSE(w.Decompiler);
}

TEST_F(FrmMainTest, RealBackendLibraryIsCreatedOnce) {
    // The backend beside the test refuses these empty files: both statuses fail.
    makeTree(tmp.path(), {"a/1.ship", "a/2.ship"});
    frmMain& w = open([this] { ++World.Created; return mirelund::createCorvaneDecompiler(); });
    scan(tmp.path(), {0});
    w.cmdDecompile->click();
    EXPECT_EQ(World.Created, 1);
    ASSERT_TRUE(w.Decompiler);
    EXPECT_EQ(Boxes.back().Text, "Finished decompiling 2 script files.\n2 script files could not be decompiled.");
}

TEST_F(FrmMainTest, RealBackendWritesTheCommandsOutputBesideEachScript) {
    makeTree(tmp.path(), {"a/"});
    writeFileBytes(tmp.path() + "/root.ship", std::string("\x1bLua\x40", 5));
    writeFileBytes(tmp.path() + "/a/b.ship", std::string("\x1bLua\x40", 5));
    writeFileBytes(tmp.path() + "/a/plain.ship", "-- already source\n");
    setenv("CORVANE_DECOMPILER", "sh -c 'echo \"-- decompiled $1\"' decompiler", 1);
    frmMain& w = open([] { return mirelund::createCorvaneDecompiler(); });
    scan(tmp.path(), {0});
    w.cmdDecompile->click();
    unsetenv("CORVANE_DECOMPILER");
    EXPECT_EQ(readFileBytes(tmp.path() + "/root.ship.lua"), "-- decompiled " + tmp.path() + "/root.ship\n");
    EXPECT_EQ(readFileBytes(tmp.path() + "/a/b.ship.lua"), "-- decompiled " + tmp.path() + "/a/b.ship\n");
    EXPECT_FALSE(std::filesystem::exists(tmp.path() + "/a/plain.ship.lua"));
    EXPECT_EQ(readFileBytes(tmp.path() + "/a/plain.ship"), "-- already source\n");
    EXPECT_EQ(Boxes.back().Text, "Finished decompiling 3 script files.\n1 script files could not be decompiled.");
}

// Every label, box and button shows its whole text in the room it has.
TEST_F(FrmMainTest, NoTextIsClipped) {
    frmMain& w = open();
    w.show();
    for (QWidget* c : w.findChildren<QWidget*>()) {
        QFontMetrics fm = c->fontMetrics();
        if (auto* l = qobject_cast<QLabel*>(c)) {
            if (l->wordWrap()) {
                EXPECT_LE(l->heightForWidth(l->width()), l->height()) << l->text().toStdString();
                continue;
            }
            EXPECT_LE(fm.horizontalAdvance(l->text().trimmed()), l->contentsRect().width()) << l->text().toStdString();
            EXPECT_LE(fm.height(), l->height()) << l->text().toStdString();
        } else if (auto* b = qobject_cast<QCheckBox*>(c)) {
            QStyleOptionButton opt;
            opt.initFrom(b);
            opt.text = b->text();
            QRect room = b->style()->subElementRect(QStyle::SE_CheckBoxContents, &opt, b);
            EXPECT_LE(fm.horizontalAdvance(b->text()), room.width()) << b->text().toStdString();
        } else if (auto* p = qobject_cast<QPushButton*>(c)) {
            int margin = p->style()->pixelMetric(QStyle::PM_ButtonMargin, nullptr, p);
            EXPECT_LE(fm.horizontalAdvance(QString(p->text()).remove('&')) + margin, p->width()) << p->text().toStdString();
        }
    }
}

// With TARROCK_SCREENSHOTS set to a folder, saves the window after a scan of a
// generated tree, for a person to look at.
TEST_F(FrmMainTest, ScreenshotAfterScan) {
    const char* shots = std::getenv("TARROCK_SCREENSHOTS");
    const QString out = shots ? QString::fromLocal8Bit(shots) + "/mirelund-scan.png" : QString();
    for (int d = 0; d < 30; ++d) {
        std::string dir = "data/scripts/races/hiigaran_" + std::to_string(d) + "/";
        makeTree(tmp.path(), {dir + "ship_" + std::to_string(d) + ".ship", dir + "weapon_" + std::to_string(d) + ".wepn",
                              dir + "events.events"});
    }
    frmMain& w = open();
    scan(tmp.path(), {0, 1, 3});
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    QPixmap shot = w.grab();
    EXPECT_EQ(shot.size(), QSize(449, 574) * shot.devicePixelRatio());
    if (shots) {
        EXPECT_TRUE(shot.save(out, "PNG"));
    }
    // And after a batch, with the progress labels of the last script.
    w.cmdDecompile->click();
    EXPECT_LE(w.Percent->fontMetrics().horizontalAdvance(w.Percent->text()), w.Percent->width());
    EXPECT_LE(w.FNum->fontMetrics().horizontalAdvance(w.FNum->text()), w.FNum->width());
    if (shots) {
        EXPECT_TRUE(w.grab().save(QString::fromLocal8Bit(shots) + "/mirelund-batch.png", "PNG"));
    }
}

}  // namespace
