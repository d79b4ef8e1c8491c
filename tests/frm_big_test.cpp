#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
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

    Hooks() {
        platform::ui::setOpenDialogHook([this](const OpenDialogRequest& r) -> std::optional<QString> {
            dialogs.push_back(r);
            if (answers.empty()) return std::nullopt;
            auto a = answers.front();
            answers.erase(answers.begin());
            return a;
        });
        platform::ui::setMessageBoxHook([this](const MessageBoxRequest& r) {
            messages.push_back(r.Text + "|" + r.Title);
            return MessageAnswer::Ok;
        });
    }
    ~Hooks() {
        platform::ui::setOpenDialogHook({});
        platform::ui::setMessageBoxHook({});
    }
};

void saveShot(QWidget& w, const char* name) {
    if (const char* dir = std::getenv("TARROCK_SCREENSHOTS")) {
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
        for (QAction* item : a->menu()->actions()) menus << "  " + item->text();
    }
    EXPECT_EQ(menus.join(","), "&File,  &Open,  E&xit,&Options,  &Debug to File,&Help,  &About");
    EXPECT_EQ(f.mnuFileOpen->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_O));
    EXPECT_FALSE(f.mnuOptionsDebugToFile->isChecked());
    QStringList buttons;
    for (QAction* a : f.Toolbar1->actions())
        buttons << (a->isSeparator() ? QString("-") : a->data().toString() + "=" + a->toolTip());
    EXPECT_EQ(buttons.join(","),
              "OpenHW1=Open HW1 BIG File,OpenBIG=Open HW2 BIG File,OpenSGA=Open IC SGA File,-,"
              "SaveSelected=Save Selected File,SaveAll=Save All Files in Archive");
    for (QAction* a : f.Toolbar1->actions()) {
        EXPECT_TRUE(a->isEnabled());
        if (!a->isSeparator()) {
            EXPECT_EQ(a->icon().availableSizes().value(0), QSize(32, 32));
        }
    }
    EXPECT_EQ(f.logText(), "");
    EXPECT_EQ(f.prgBar->value(), 0);
}

TEST(FrmBig, OpenButtonsShapeExactlyOneDialog) {
    Hooks hooks;
    frmBIG f;
    f.Toolbar1_ButtonClick("OpenHW1");  // Cancel
    f.mnuFileOpen_Click();              // Cancel
    f.Toolbar1_ButtonClick("OpenBIG");
    f.Toolbar1_ButtonClick("OpenSGA");
    f.mnuFileOpen->trigger();  // what Ctrl+O runs
    ASSERT_EQ(hooks.dialogs.size(), 5u);
    const QString all = "HW1 BIG Files (*.big) (*.big)|HW2 BIG Files (*.big / *.grm*) (*.big *.grm*)|"
                        "IC SGA Files (*.sga) (*.sga)|DoW SGA Files (*.sga) (*.sga)|All Files (*.*) (*.*)";
    struct Expect {
        QString title, filters;
    };
    const Expect expected[] = {
        {"Open Homeworld1 .BIG Archive", "HW1 BIG Files (*.big) (*.big)|All Files (*.*) (*.*)"},
        {"Open HW1 / HW2 / IC Archive File", all},
        {"Open Homeworld2 .BIG Archive", "HW2 BIG Files (*.big / *.grm*) (*.big *.grm*)|All Files (*.*) (*.*)"},
        {"Open Impossible Creatures .SGA Archive", "IC SGA Files (*.sga) (*.sga)|All Files (*.*) (*.*)"},
        {"Open HW1 / HW2 / IC Archive File", all},
    };
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(hooks.dialogs[i].Title, expected[i].title) << i;
        EXPECT_EQ(hooks.dialogs[i].NameFilters.join("|"), expected[i].filters) << i;
        EXPECT_EQ(hooks.dialogs[i].FilterIndex, 1);
        EXPECT_EQ(hooks.dialogs[i].Flags, 4);
    }
    EXPECT_TRUE(f.dlgCommonDialog.DialogTitle.isEmpty());
    EXPECT_TRUE(f.dlgCommonDialog.Filter.isEmpty());
    EXPECT_TRUE(f.sArchivePath.empty());
    EXPECT_TRUE(hooks.messages.empty());
}

TEST(FrmBig, ContentsNotTheButtonChooseTheReader) {
    Hooks hooks;
    TempDir dir;
    writeFileBytes(dir.file("hw1.big"), std::string("RBF1.23") + std::string(40, '\0'));
    writeFileBytes(dir.file("lower.big"), std::string("rbf1.23") + std::string(400, '\0'));
    demoLikeArchive().writeTo(dir.file("a.big"));
    frmBIG f;
    hooks.answers = {QString::fromStdString(dir.file("a.big")), QString::fromStdString(dir.file("lower.big")),
                     QString::fromStdString(dir.file("hw1.big"))};
    f.Toolbar1_ButtonClick("OpenHW1");  // an SGA archive through the HW1 button
    EXPECT_EQ(f.tree().count(), 4);
    f.Toolbar1_ButtonClick("OpenSGA");  // lower-case signature: the SGA reader rejects it
    EXPECT_EQ(hooks.messages, std::vector<QString>{"Invalid Archive File|Tarrock"});
    EXPECT_EQ(f.logText(), "");
    f.Toolbar1_ButtonClick("OpenSGA");  // the HW1 signature never reaches the SGA reader
    EXPECT_EQ(hooks.messages.size(), 1u);
    EXPECT_EQ(f.sArchivePath, dir.file("hw1.big"));
}

TEST(FrmBig, ShowsALoadedArchive) {
    Hooks hooks;
    TempDir dir;
    demoLikeArchive().writeTo(dir.file("a.sga"));
    frmBIG f;
    f.show();
    hooks.answers = {QString::fromStdString(dir.file("a.sga"))};
    f.mnuFileOpen_Click();
    QApplication::processEvents();
    EXPECT_EQ(f.txtDebug->document()->blockCount(), 21);
    EXPECT_EQ(std::count(f.logText().begin(), f.logText().end(), '\n'), 21);
    EXPECT_EQ(f.lblStatus->text().toStdString(), dir.file("a.sga"));
    EXPECT_TRUE(f.toolbarButton("SaveAll")->isEnabled());
    EXPECT_EQ(f.selectedNodeIndex(), 1);
    QModelIndex root = f.tvwBIG->model()->index(0, 0);
    EXPECT_EQ(root.data().toString(), "Data");
    EXPECT_TRUE(f.tvwBIG->isExpanded(root));
    EXPECT_EQ(f.tvwBIG->model()->rowCount(root), 2);  // art, readme.txt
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
    EXPECT_FALSE(std::filesystem::exists(dir.file("a.big.debug.txt")));
    f.mnuOptionsDebugToFile->trigger();
    EXPECT_TRUE(f.bDebugToFile);
    EXPECT_TRUE(f.mnuOptionsDebugToFile->isChecked());
    hooks.answers = {QString::fromStdString(dir.file("a.big"))};
    f.mnuFileOpen_Click();
    EXPECT_TRUE(std::filesystem::exists(dir.file("a.big.debug.txt")));
    f.mnuOptionsDebugToFile->trigger();
    EXPECT_FALSE(f.bDebugToFile);
    EXPECT_FALSE(f.mnuOptionsDebugToFile->isChecked());
}

TEST(FrmBig, LogBoxKeepsCrLfLinesAndStaysFastWhenLong) {
    frmBIG f;
    f.logLine("");
    f.logLine("caf\xe9");
    EXPECT_EQ(f.logText(), "\r\ncaf\xe9\r\n");
    QApplication::processEvents();
    EXPECT_EQ(f.txtDebug->toPlainText(), QString::fromUtf8("\ncaf\xc3\xa9"));
    for (int i = 0; i < 100000; ++i) f.logLine("line " + std::to_string(i));
    QApplication::processEvents();
    EXPECT_EQ(f.txtDebug->document()->blockCount(), 100002);
    EXPECT_EQ(f.txtDebug->document()->lastBlock().text(), "line 99999");
    f.reportStarted();
    EXPECT_EQ(f.logText(), "");
    f.logLine("after");
    QApplication::processEvents();
    EXPECT_EQ(f.txtDebug->toPlainText(), "after");
}

TEST(FrmBig, ProgressRangeOfOneValue) {
    frmBIG f;
    f.progress(ViewerProgress{0, 0});
    EXPECT_EQ(f.prgBar->value(), f.prgBar->maximum());
    f.progress(ViewerProgress{2, 4});
    EXPECT_EQ(f.prgBar->value(), 2);
}
