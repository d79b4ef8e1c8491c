/*
 * Drives a real frmBIG window through its menus, toolbar, drops and file loads, then checks what
 * its widgets show. Hooks plays the user: it records each dialog and message box and hands out
 * queued answers. Tests that load an archive write small files into a TempDir, and those that open
 * through the dialog first put the paths in Hooks::answers. A queue entry serves one dialog and an
 * empty queue means Cancel, so the queue has to be filled before each open. The archive from
 * demoLikeArchive has four nodes, which the tree checks rely on: Data, art, sky.txt and
 * readme.txt.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QSplitter>
#include <QLineEdit>
#include <QUrl>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QTextBlock>
#include <QToolBar>
#include <QTreeView>
#include <filesystem>

#include "frm_big.h"
#include "message_box.h"
#include "open_file_dialog.h"
#include "sga_writer.h"
#include "smoke_test.h"
#include "temp_dir.h"
#include "window_archives.h"

using platform::ui::MessageAnswer;
using platform::ui::MessageBoxRequest;
using platform::ui::OpenDialogRequest;

namespace {

// Answers the open dialog and message boxes instead of a person, recording each.
struct Hooks {
    std::vector<OpenDialogRequest> dialogs;
    std::vector<QString> messages;
    std::vector<std::optional<QString>> answers;  // next dialog answers, front first

    // Both callbacks capture this, so a Hooks object must stay where it was built and must exist
    // before the first action that can open a dialog or a message box.
    Hooks() {
        platform::ui::setOpenDialogHook([this](const OpenDialogRequest& r) -> std::optional<QString> {
            // The request is recorded before the answer is chosen, so a cancelled dialog still
            // counts in dialogs.
            dialogs.push_back(r);
            if (answers.empty()) return std::nullopt;
            // The answer is copied out first, because erasing the front element destroys it.
            auto a = answers.front();
            answers.erase(answers.begin());
            return a;
        });
        platform::ui::setMessageBoxHook([this](const MessageBoxRequest& r) {
            // Text and title are joined with a bar so that one string comparison checks both, as
            // in "Invalid Archive File\n<path>|Tarrock".
            messages.push_back(r.Text + "|" + r.Title);
            return MessageAnswer::Ok;
        });
    }
    // Empty functions replace the callbacks, which would otherwise point at a destroyed object
    // when the next test opens a dialog.
    ~Hooks() {
        platform::ui::setOpenDialogHook({});
        platform::ui::setMessageBoxHook({});
    }
};

// Does nothing unless TARROCK_SCREENSHOTS is set. The result of save is ignored, so a folder that
// does not exist costs the picture but does not fail the test.
void saveShot(QWidget& w, const char* name) {
    if (const char* dir = std::getenv("TARROCK_SCREENSHOTS")) {
        // Pending layout and text updates have to run before the grab, or the picture would show
        // the window's earlier state.
        QApplication::processEvents();
        w.grab().save(QString::fromLocal8Bit(dir) + "/" + name + ".png");
    }
}

}  // namespace

TEST(FrmBig, StartsWithCaptionMenusAndToolbar) {
    frmBIG f;
    EXPECT_EQ(f.windowTitle(), "Tarrock v1.6.0");
    QStringList menus;
    for (QAction* a : f.menuBar()->actions()) {
        menus << a->text();
        // Items are indented by two blanks below their menu's title. A separator has no text, so
        // it appears in the joined string as two blanks alone.
        for (QAction* item : a->menu()->actions()) menus << "  " + item->text();
    }
    EXPECT_EQ(menus.join(","),
              "&File,  &Open,  Open &Recent,  ,  E&xit,&Archive,  &Open File,  &Extract to...,  ,  "
              "&Save Selected File,  Save &All Files in Archive,  ,  &Cancel,&Options,  &Debug to File,&Help,  &About");
    EXPECT_EQ(f.mnuFileOpen->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_O));
    EXPECT_EQ(f.action(Command::ExtractTo)->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_E));
    EXPECT_FALSE(f.mnuOptionsDebugToFile->isChecked());
    QStringList buttons;
    // The action's data holds the same key that Toolbar1_ButtonClick takes, so this string fixes
    // order, keys and tool tips together.
    for (QAction* a : f.Toolbar1->actions())
        buttons << (a->isSeparator() ? QString("-") : a->data().toString() + "=" + a->toolTip());
    EXPECT_EQ(buttons.join(","),
              "OpenHW1=Open HW1 BIG File,OpenBIG=Open HW2 BIG File,OpenSGA=Open IC SGA File,-,"
              "SaveSelected=Save Selected File,SaveAll=Save All Files in Archive,-,"
              "ExtractTo=Extract to...,OpenEntry=Open");
    // The Part's five buttons start enabled; Extract to... and Open wait for an archive.
    for (QAction* a : f.Toolbar1->actions()) {
        if (a->isSeparator()) continue;
        const QString key = a->data().toString();
        // Both sides are booleans: for ExtractTo and OpenEntry the right side is false, so those
        // two must be disabled and the other five enabled.
        EXPECT_EQ(a->isEnabled(), key != "ExtractTo" && key != "OpenEntry") << key.toStdString();
        // On a button without an icon, value(0) gives an invalid size instead of reading past the
        // end, so the check fails cleanly.
        EXPECT_EQ(a->icon().availableSizes().value(0), QSize(32, 32)) << key.toStdString();
    }
    EXPECT_EQ(f.logText(), "");
    EXPECT_EQ(f.prgBar->value(), 0);
}

TEST(FrmBig, OpenButtonsShapeExactlyOneDialog) {
    Hooks hooks;
    frmBIG f;
    // No answers are queued in this test, so each of the five opens ends in Cancel and only the
    // requests are examined.
    f.Toolbar1_ButtonClick("OpenHW1");  // Cancel
    f.mnuFileOpen_Click();              // Cancel
    f.Toolbar1_ButtonClick("OpenBIG");
    f.Toolbar1_ButtonClick("OpenSGA");
    f.mnuFileOpen->trigger();  // what Ctrl+O runs
    ASSERT_EQ(hooks.dialogs.size(), 5u);
    // The leading bar lets this filter be appended to each expected list, where it is the last
    // entry.
    const QString supported = "|All supported archives (*.big;*.grm*;*.sga) (*.big *.grm* *.sga)";
    const QString all = "HW1 BIG Files (*.big) (*.big)|HW2 BIG Files (*.big / *.grm*) (*.big *.grm*)|"
                        "IC SGA Files (*.sga) (*.sga)|DoW SGA Files (*.sga) (*.sga)|All Files (*.*) (*.*)" + supported;
    struct Expect {
        QString title, filters;
    };
    const Expect expected[] = {
        {"Open Homeworld1 .BIG Archive", "HW1 BIG Files (*.big) (*.big)|All Files (*.*) (*.*)" + supported},
        {"Open HW1 / HW2 / IC Archive File", all},
        {"Open Homeworld2 .BIG Archive",
         "HW2 BIG Files (*.big / *.grm*) (*.big *.grm*)|All Files (*.*) (*.*)" + supported},
        {"Open Impossible Creatures .SGA Archive", "IC SGA Files (*.sga) (*.sga)|All Files (*.*) (*.*)" + supported},
        {"Open HW1 / HW2 / IC Archive File", all},
    };
    // The expected entries follow the order of the calls above. The menu click and the triggered
    // action, entries 1 and 4, must ask for the same dialog.
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(hooks.dialogs[i].Title, expected[i].title) << i;
        EXPECT_EQ(hooks.dialogs[i].NameFilters.join("|"), expected[i].filters) << i;
        EXPECT_EQ(hooks.dialogs[i].FilterIndex, 1);
        EXPECT_EQ(hooks.dialogs[i].Flags, 4);
    }
    // Title and filter are empty again after the last dialog, so one opening's settings do not
    // carry over into the next.
    EXPECT_TRUE(f.dlgCommonDialog.DialogTitle.isEmpty());
    EXPECT_TRUE(f.dlgCommonDialog.Filter.isEmpty());
    EXPECT_TRUE(f.app().archivePath().empty());
    EXPECT_TRUE(hooks.messages.empty());
}

TEST(FrmBig, ContentsNotTheButtonChooseTheReader) {
    Hooks hooks;
    TempDir dir;
    // Seven signature bytes and 40 zero bytes are enough for this reader, because a record count
    // of zero ends the load.
    writeFileBytes(dir.file("hw1.big"), std::string("RBF1.23") + std::string(40, '\0'));
    writeFileBytes(dir.file("lower.big"), std::string("rbf1.23") + std::string(400, '\0'));
    demoLikeArchive().writeTo(dir.file("a.big"));
    frmBIG f;
    // The answers are taken front first: a.big for the first click, lower.big for the second,
    // hw1.big for the third.
    hooks.answers = {QString::fromStdString(dir.file("a.big")), QString::fromStdString(dir.file("lower.big")),
                     QString::fromStdString(dir.file("hw1.big"))};
    f.Toolbar1_ButtonClick("OpenHW1");  // an SGA archive through the HW1 button
    EXPECT_EQ(f.tree().count(), 4);
    f.Toolbar1_ButtonClick("OpenSGA");  // lower-case signature: the SGA reader rejects it
    EXPECT_EQ(hooks.messages,
              std::vector<QString>{"Invalid Archive File\n" + QString::fromStdString(dir.file("lower.big")) + "|Tarrock"});
    // The rejected file leaves neither log lines nor its own name in the caption, although a.big
    // had loaded just before.
    EXPECT_EQ(f.logText(), "");
    EXPECT_EQ(f.windowTitle(), "Tarrock v1.6.0");
    f.Toolbar1_ButtonClick("OpenSGA");  // the HW1 signature never reaches the SGA reader
    // Still the one message from lower.big, so the third open raised none.
    EXPECT_EQ(hooks.messages.size(), 1u);
    // "Identifier=RBF" has 14 characters and the line end two, which makes the 16 compared here.
    EXPECT_EQ(f.logText().substr(0, 16), "Identifier=RBF\r\n");  // its 0 records end the load
    EXPECT_EQ(f.app().lastLoad().Kind, ArchiveKind::Hw1);
}

TEST(FrmBig, ShowsALoadedArchive) {
    Hooks hooks;
    TempDir dir;
    demoLikeArchive().writeTo(dir.file("a.sga"));
    frmBIG f;
    f.show();
    hooks.answers = {QString::fromStdString(dir.file("a.sga"))};
    f.mnuFileOpen_Click();
    // The log box is read only after pending events have run; logText does not need that.
    QApplication::processEvents();
    // The log has 21 line ends and the box 21 blocks: the last line end must not add an empty
    // block at the bottom, which would make 22.
    EXPECT_EQ(f.txtDebug->document()->blockCount(), 21);
    EXPECT_EQ(std::count(f.logText().begin(), f.logText().end(), '\n'), 21);
    EXPECT_EQ(f.lblStatus->text().toStdString(), dir.file("a.sga"));
    EXPECT_TRUE(f.toolbarButton("SaveAll")->isEnabled());
    EXPECT_EQ(f.selectedNodeIndex(), 1);
    QModelIndex root = f.tvwBIG->model()->index(0, 0);
    EXPECT_EQ(root.data().toString(), "Data");
    EXPECT_TRUE(f.tvwBIG->isExpanded(root));
    EXPECT_EQ(f.tvwBIG->model()->rowCount(root), 2);  // art, readme.txt
    // Only the root is opened by a load; the folder art below it stays closed.
    EXPECT_FALSE(f.tvwBIG->isExpanded(f.tvwBIG->model()->index(0, 0, root)));
    saveShot(f, "tarrock-loaded");
    f.resize(900, 700);
    QApplication::processEvents();
    saveShot(f, "tarrock-resized");
}

TEST(FrmBig, DebugSwitchAppliesToTheNextLoad) {
    Hooks hooks;
    TempDir dir;
    demoLikeArchive().writeTo(dir.file("a.big"));
    frmBIG f;
    hooks.answers = {QString::fromStdString(dir.file("a.big"))};
    f.mnuFileOpen_Click();
    // The switch is off during this load, so no debug file may appear beside the archive.
    EXPECT_FALSE(std::filesystem::exists(dir.file("a.big.debug.txt")));
    f.mnuOptionsDebugToFile->trigger();
    // The command's state and the menu's check mark are checked separately, since they must change
    // together on each trigger.
    EXPECT_TRUE(f.app().checked(Command::DebugToFile));
    EXPECT_TRUE(f.mnuOptionsDebugToFile->isChecked());
    // The first open used up the queue. Without a new entry this open would be a Cancel and no
    // file would be written.
    hooks.answers = {QString::fromStdString(dir.file("a.big"))};
    f.mnuFileOpen_Click();
    EXPECT_TRUE(std::filesystem::exists(dir.file("a.big.debug.txt")));
    f.mnuOptionsDebugToFile->trigger();
    EXPECT_FALSE(f.app().checked(Command::DebugToFile));
    EXPECT_FALSE(f.mnuOptionsDebugToFile->isChecked());
}

TEST(FrmBig, LogBoxKeepsCrLfLinesAndStaysFastWhenLong) {
    frmBIG f;
    // The byte e9 is an accented e in Latin-1. The log keeps that single byte, while the box must
    // show the character, compared below in its UTF-8 form c3 a9.
    f.reportLines({"", "caf\xe9"});
    EXPECT_EQ(f.logText(), "\r\ncaf\xe9\r\n");
    QApplication::processEvents();
    EXPECT_EQ(f.txtDebug->toPlainText(), QString::fromUtf8("\ncaf\xc3\xa9"));
    // Each line arrives in a call of its own, which is the costly case for a text box. With the
    // two lines from above, 100000 calls give 100002 blocks.
    for (int i = 0; i < 100000; ++i) f.reportLines({"line " + std::to_string(i)});
    QApplication::processEvents();
    EXPECT_EQ(f.txtDebug->document()->blockCount(), 100002);
    EXPECT_EQ(f.txtDebug->document()->lastBlock().text(), "line 99999");
    f.reportStarted();
    EXPECT_EQ(f.logText(), "");
    // A line added after the restart must stand alone in the box, with nothing left from the lines
    // before it.
    f.reportLines({"after"});
    QApplication::processEvents();
    EXPECT_EQ(f.txtDebug->toPlainText(), "after");
}

TEST(FrmBig, ProgressRangeOfOneValue) {
    frmBIG f;
    // A range with a single value has no distance to cover, so the bar must stand at its end. The
    // second call checks that an ordinary range follows and shows 2.
    f.progressChanged(ViewerProgress{0, 0});
    EXPECT_EQ(f.prgBar->value(), f.prgBar->maximum());
    f.progressChanged(ViewerProgress{2, 4});
    EXPECT_EQ(f.prgBar->value(), 2);
}

// Geometry, divider, the open dialog's folder and the recent archives come back in
// the next window; a recent archive opens from the File menu.
TEST(FrmBig, RemembersWhatItShowedAcrossWindows) {
    Hooks hooks;
    TempDir dir;
    demoLikeArchive().writeTo(dir.file("a.sga"));
    demoLikeArchive().writeTo(dir.file("b.sga"));
    QByteArray geometry;
    {
        // The first window lives only in this block, so whatever the second one shows has to come
        // from what was stored and not from a living object.
        frmBIG f;
        f.show();
        f.resize(900, 640);
        QApplication::processEvents();
        f.splPanes->setSizes({200, f.splPanes->width() - 200});
        // QSplitter::setSizes does not emit splitterMoved as a drag by the user does, so the
        // signal is sent by hand.
        emit f.splPanes->splitterMoved(200, 1);
        // Opened in the order a, b. The recent list puts the latest first, which is why b.sga gets
        // number 1 below.
        hooks.answers = {QString::fromStdString(dir.file("a.sga")), QString::fromStdString(dir.file("b.sga"))};
        f.mnuFileOpen_Click();
        f.mnuFileOpen_Click();
        geometry = f.saveGeometry();
        f.close();
    }
    frmBIG g;
    g.show();
    QApplication::processEvents();
    EXPECT_EQ(g.size(), QSize(900, 640));
    // Two pixels of tolerance allow for rounding when the splitter shares out its width.
    EXPECT_NEAR(g.splPanes->sizes().value(0), 200, 2);
    QStringList recent;
    for (QAction* a : g.mnuFileRecent->actions()) recent << a->text();
    EXPECT_EQ(recent, (QStringList{"&1 " + QString::fromStdString(dir.file("b.sga")),
                                   "&2 " + QString::fromStdString(dir.file("a.sga"))}));
    g.mnuFileOpen_Click();  // Cancel
    // The queue is empty by now, so this dialog is cancelled, but its request still shows the
    // folder of the archives opened by the first window.
    EXPECT_EQ(hooks.dialogs.back().InitDir, QString::fromStdString(dir.path()));
    // Entry 1 is the second one, a.sga, so the caption proves that the chosen archive opens and
    // not simply the latest.
    g.mnuFileRecent->actions().value(1)->trigger();
    EXPECT_EQ(g.windowTitle(), "a.sga - Tarrock v1.6.0");
}

// A drop opens an archive the same way the dialog does.
TEST(FrmBig, ADroppedArchiveOpens) {
    TempDir dir;
    demoLikeArchive().writeTo(dir.file("a.sga"));
    frmBIG f;
    f.show();
    // The events keep only a pointer to this object, so it has to outlive both of them.
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QString::fromStdString(dir.file("a.sga")))});
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    // sendEvent delivers at once, so the accepted state can be read on the next line without
    // running the event loop.
    QApplication::sendEvent(&f, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&f, &drop);
    EXPECT_EQ(f.windowTitle(), "a.sga - Tarrock v1.6.0");
    EXPECT_EQ(f.tree().count(), 4);
}

// The tree's columns and icons, the filter box, and a damaged archive's notice.
TEST(FrmBig, TreeShowsSizesFiltersNamesAndSaysWhyALoadStopped) {
    Hooks hooks;
    TempDir dir;
    demoLikeArchive().writeTo(dir.file("a.sga"));
    frmBIG f;
    f.show();
    f.OpenArchive(QString::fromStdString(dir.file("a.sga")));
    QAbstractItemModel* m = f.tvwBIG->model();
    const QModelIndex root = m->index(0, 0);
    const QModelIndex art = m->index(0, 0, root), readme = m->index(1, 0, root);
    EXPECT_EQ(m->headerData(1, Qt::Horizontal).toString(), "Size");
    EXPECT_EQ(readme.data().toString(), "readme.txt");
    EXPECT_EQ(readme.siblingAtColumn(1).data().toString(), "5");
    EXPECT_EQ(readme.siblingAtColumn(2).data().toString(), "5");
    // A folder's size cell holds no value at all, which differs from showing 0.
    EXPECT_FALSE(art.siblingAtColumn(1).data().isValid());
    const QModelIndex sky = m->index(0, 0, art);
    EXPECT_EQ(sky.siblingAtColumn(1).data().toString(), "500");
    EXPECT_FALSE(readme.data(Qt::DecorationRole).isNull());

    // sky.txt matches, so its parents art and Data stay while readme.txt goes, leaving one row of
    // two below the root.
    f.txtFilter->setText("SKY");  // letter case ignored; ancestors stay
    EXPECT_EQ(m->rowCount(m->index(0, 0)), 1);
    // The indexes are fetched again from the top, because those taken before the filter changed
    // may no longer be valid.
    EXPECT_EQ(m->index(0, 0, m->index(0, 0, m->index(0, 0))).data().toString(), "sky.txt");
    f.txtFilter->clear();
    EXPECT_EQ(m->rowCount(m->index(0, 0)), 2);

    // The context menu offers the archive's commands.
    QStringList offered;
    for (QAction* a : f.contextMenu()->actions())
        if (!a->isSeparator()) offered << a->text();
    EXPECT_EQ(offered, (QStringList{"&Open File", "&Extract to...", "&Save Selected File", "Save &All Files in Archive"}));

    const std::string bytes = readFileBytes(dir.file("a.sga"));
    // The first 250 bytes are enough for the file to be taken as an archive but not for a whole
    // load, so the result is a notice and not the invalid-file message.
    writeFileBytes(dir.file("cut.sga"), bytes.substr(0, 250));
    f.OpenArchive(QString::fromStdString(dir.file("cut.sga")));
    EXPECT_TRUE(f.lblNotice->isVisibleTo(&f));
    EXPECT_TRUE(f.lblNotice->text().startsWith(QString::fromStdString(dir.file("cut.sga")) + ": load stopped: "))
        << f.lblNotice->text().toStdString();
    EXPECT_EQ(f.lblStatus->text(), f.lblNotice->text());
    EXPECT_TRUE(hooks.messages.empty());  // the notice does not stop the user
    saveShot(f, "tarrock-notice");
    // a.sga was in the caption before; a load that stops early must not leave that name there or
    // put its own in its place.
    EXPECT_EQ(f.windowTitle(), "Tarrock v1.6.0");
}

// The installed program's quick check passes an archive that loads whole, and fails one
// whose load stopped early (a tree, no message box) as well as a file that is none.
TEST(FrmBig, TheQuickCheckFailsALoadThatStoppedEarly) {
    TempDir dir;
    demoLikeArchive().writeTo(dir.file("a.sga"));
    writeFileBytes(dir.file("cut.sga"), readFileBytes(dir.file("a.sga")).substr(0, 250));
    writeFileBytes(dir.file("none.sga"), "not an archive");
    // The three files cover the outcomes: a whole load gives 0, while a partial load and a
    // rejected file both give 1.
    const struct {
        const char* name;
        int status;
    } cases[] = {{"a.sga", 0}, {"cut.sga", 1}, {"none.sga", 1}};
    for (const auto& c : cases)
        EXPECT_EQ(runSmokeTest(QString::fromStdString(dir.file(c.name))), c.status) << c.name;
}
