#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <filesystem>

#include "desktop.h"
#include "extract.h"
#include "folder_dialog.h"
#include "frm_big.h"
#include "message_box.h"
#include "open_file_dialog.h"
#include "replace_question.h"
#include "sga_writer.h"
#include "temp_dir.h"
#include "window_archives.h"

namespace {

namespace fs = std::filesystem;

// Answers the open dialog with one path and records message boxes.
struct Hooks {
    std::vector<QString> messages;
    QString answer;
    Hooks() {
        platform::ui::setOpenDialogHook(
            [this](const platform::ui::OpenDialogRequest&) -> std::optional<QString> { return answer; });
        platform::ui::setMessageBoxHook([this](const platform::ui::MessageBoxRequest& r) {
            messages.push_back(r.Text);
            return platform::ui::MessageAnswer::Ok;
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

// Each test runs in a fresh current directory with the archive beside it.
class ExtractWindowTest : public ::testing::Test {
protected:
    void SetUp() override { archive_ = dir_.file("game.sga"); }
    void open(frmBIG& f) {
        hooks_.answer = QString::fromStdString(archive_);
        f.mnuFileOpen_Click();
    }
    // A toolbar button, then the command's end.
    void click(frmBIG& f, const char* key) {
        f.Toolbar1_ButtonClick(key);
        f.waitForCommand();
        QApplication::processEvents();
    }
    bool commandsEnabled(const frmBIG& f) const {
        bool all = f.mnuFileOpen->isEnabled();
        for (const char* key : {"OpenHW1", "OpenBIG", "OpenSGA", "SaveSelected", "SaveAll", "ExtractTo"})
            all = all && f.toolbarButton(key)->isEnabled();
        return all;
    }

    TempDir dir_;
    WorkInside work_{dir_};
    std::string archive_;
    Hooks hooks_;
};

TEST_F(ExtractWindowTest, SaveCommandsWithoutAnArchiveOrNodeSaySo) {
    frmBIG f;
    click(f, "SaveSelected");
    click(f, "SaveAll");
    const std::string none(kNoArchiveLine);
    EXPECT_EQ(f.logText(), none + "\r\n" + none + "\r\n");
    EXPECT_EQ(f.lblStatus->text().toStdString(), "No file extracted: " + none);
    generatedArchive().writeTo(archive_);
    open(f);
    f.selectNode(0);
    click(f, "SaveSelected");
    EXPECT_NE(f.logText().find(std::string(kNoNodeLine) + "\r\n"), std::string::npos);
    EXPECT_FALSE(fs::exists("data"));
    // A file that is not an archive leaves no catalogue to extract from.
    writeFileBytes(dir_.file("not.sga"), "not an archive");
    hooks_.answer = QString::fromStdString(dir_.file("not.sga"));
    f.mnuFileOpen_Click();
    click(f, "SaveAll");
    EXPECT_EQ(f.logText(), none + "\r\n");
    EXPECT_FALSE(fs::exists("data"));
}

// Extract all of a generated archive: every entry written, the log box lines, a full
// progress bar, the summary, and open and extract commands off only while it runs.
TEST_F(ExtractWindowTest, ExtractAllRunsWithCommandsOffAndFillsTheBar) {
    generatedArchive().writeTo(archive_);
    frmBIG f;
    f.show();
    open(f);
    f.Toolbar1_ButtonClick("SaveAll");
    EXPECT_FALSE(commandsEnabled(f));
    EXPECT_TRUE(f.cmdCancel->isVisibleTo(&f));
    f.waitForCommand();
    QApplication::processEvents();
    EXPECT_TRUE(commandsEnabled(f));
    EXPECT_FALSE(f.cmdCancel->isVisibleTo(&f));
    EXPECT_EQ(readFileBytes("data/Attrib/art/ships/file3.dat"), std::string(1300, 'c'));
    EXPECT_EQ(readFileBytes("data/Attrib/ui/file0.dat"), std::string(1000, 'f'));
    const std::string log = f.logText();
    const std::string tail = "Creating directory: ./data\r\nCreating directory: ./data/Attrib\r\n"
                             "Creating directory: art\r\nCreating directory: art\\fx\r\n"
                             "Creating directory: art\\ships\r\nCreating directory: scripts\r\n"
                             "Creating directory: sound\r\nCreating directory: ui\r\n\r\n"
                             "Starting file extract...\r\n...Extract finished\r\n";
    ASSERT_GE(log.size(), tail.size());
    EXPECT_EQ(log.substr(log.size() - tail.size()), tail);
    EXPECT_EQ(f.prgBar->minimum(), 0);
    EXPECT_EQ(f.prgBar->maximum(), 6);
    EXPECT_EQ(f.prgBar->value(), 6);
    EXPECT_EQ(f.lblStatus->text(), "30 files extracted");
    EXPECT_TRUE(hooks_.messages.empty());
}

TEST_F(ExtractWindowTest, SaveSelectedWritesTheSelectedEntry) {
    generatedArchive().writeTo(archive_);
    frmBIG f;
    open(f);
    const int node = f.tree().find("n3\\f17");  // scripts\file2.dat
    ASSERT_NE(node, 0);
    f.selectNode(node);
    ASSERT_EQ(f.selectedNodeIndex(), node);
    click(f, "SaveSelected");
    EXPECT_EQ(readFileBytes("data/Attrib/scripts/file2.dat"), std::string(1200, 'd'));
    EXPECT_EQ(fs::directory_iterator("data/Attrib/scripts")->path().filename(), "file2.dat");
    EXPECT_EQ(f.lblStatus->text(), "1 file extracted");
}

TEST_F(ExtractWindowTest, OutputErrorsShowAMessageNamingThePath) {
    generatedArchive().writeTo(archive_);
    frmBIG f;
    open(f);
    writeFileBytes("data", "a file where the data directory belongs");
    click(f, "SaveAll");
    ASSERT_EQ(hooks_.messages.size(), 1u);
    EXPECT_TRUE(hooks_.messages[0].startsWith("./data: cannot create directory: ")) << hooks_.messages[0].toStdString();
    EXPECT_TRUE(commandsEnabled(f));
}

// Entries the archive cannot give: the summary and a message box say so.
TEST_F(ExtractWindowTest, SkippedEntriesEndWithASummaryAndAMessage) {
    generatedArchive().writeTo(archive_);
    frmBIG f;
    open(f);
    const std::string bytes = readFileBytes(archive_);
    writeFileBytes(archive_, bytes.substr(0, f.app().catalogues().Sga.FileHeader.DataOffset + 1000));
    open(f);
    click(f, "SaveAll");
    const QString summary = "1 of 30 entries extracted, 29 skipped: see the log";
    EXPECT_EQ(f.lblStatus->text(), summary);
    EXPECT_EQ(hooks_.messages, std::vector<QString>{summary});
}

// Extract to...: the selected folders and files below a chosen folder, a question for
// each file there already, and Cancel or closing the window while it runs.
TEST_F(ExtractWindowTest, ExtractToWritesTheSelectionAndAsksBeforeReplacing) {
    generatedArchive().writeTo(archive_);
    frmBIG f;
    f.show();
    open(f);
    const std::string out = dir_.file("chosen");
    std::vector<QString> asked;
    platform::ui::setFolderDialogHook([&](const platform::ui::FolderDialogRequest&) -> std::optional<QString> {
        return QString::fromStdString(out);
    });
    std::function<platform::ui::ReplaceChoice()> answer = [] { return platform::ui::ReplaceChoice::Skip; };
    platform::ui::setReplaceQuestionHook([&](const platform::ui::ReplaceRequest& r) {
        asked.push_back(r.Path);
        return answer();
    });
    // Two nodes: the folder art\fx and the file ui\file4.dat.
    QItemSelectionModel* selection = f.tvwBIG->selectionModel();
    auto viewIndex = [&](const char* key) {
        f.selectNode(f.tree().find(key));
        return f.tvwBIG->currentIndex();
    };
    const QModelIndex fx = viewIndex("n1"), file4 = viewIndex("n5\\f29");
    selection->select(fx, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    selection->select(file4, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    f.action(Command::ExtractTo)->trigger();
    f.waitForCommand();
    std::vector<std::string> written;
    for (auto& e : fs::recursive_directory_iterator(out))
        if (e.is_regular_file()) written.push_back(fs::relative(e.path(), out).generic_string());
    std::sort(written.begin(), written.end());
    EXPECT_EQ(written, (std::vector<std::string>{"art/fx/file0.dat", "art/fx/file1.dat", "art/fx/file2.dat",
                                                 "art/fx/file3.dat", "art/fx/file4.dat", "ui/file4.dat"}));
    EXPECT_TRUE(asked.empty());
    EXPECT_EQ(f.lblStatus->text(), "6 files extracted");

    // Again: each file is there; Skip keeps it.
    writeFileBytes(out + "/ui/file4.dat", "mine");
    f.action(Command::ExtractTo)->trigger();
    f.waitForCommand();
    EXPECT_EQ(asked.size(), 6u);
    EXPECT_EQ(readFileBytes(out + "/ui/file4.dat"), "mine");
    EXPECT_EQ(f.lblStatus->text(), "0 files extracted, 6 existing files kept");

    // Cancel pressed while the question is up: nothing is written.
    answer = [&] {
        f.cmdCancel->click();
        return platform::ui::ReplaceChoice::ReplaceAll;
    };
    f.action(Command::ExtractTo)->trigger();
    f.waitForCommand();
    EXPECT_EQ(readFileBytes(out + "/ui/file4.dat"), "mine");
    EXPECT_EQ(f.lblStatus->text(), "Extraction cancelled: 0 of 6 entries extracted");
    EXPECT_TRUE(f.isVisible());

    // Closing the window while it runs: the run stops first, then the window closes.
    bool closedAtOnce = true;
    answer = [&] {
        closedAtOnce = f.close();
        return platform::ui::ReplaceChoice::ReplaceAll;
    };
    f.action(Command::ExtractTo)->trigger();
    f.waitForCommand();
    EXPECT_FALSE(closedAtOnce);
    EXPECT_FALSE(f.isVisible());
    EXPECT_EQ(readFileBytes(out + "/ui/file4.dat"), "mine");
    platform::ui::setFolderDialogHook({});
    platform::ui::setReplaceQuestionHook({});
}

// The Archive menu's keys reach their commands wherever the focus is: the filter box
// (where X11's key bindings make Ctrl+E "end of line": run under QT_QPA_PLATFORM=xcb
// to see that case), the tree and the log box. Esc cancels a running Extract to...
// there too.
TEST_F(ExtractWindowTest, ArchiveKeysWorkFromEveryPartOfTheWindow) {
    generatedArchive().writeTo(archive_);
    frmBIG f;
    f.show();
    QApplication::setActiveWindow(&f);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
    open(f);
    const std::string out = dir_.file("chosen");
    int chosen = 0;
    platform::ui::setFolderDialogHook([&](const platform::ui::FolderDialogRequest&) -> std::optional<QString> {
        ++chosen;
        return QString::fromStdString(out);
    });
    QWidget* focus = nullptr;
    platform::ui::setReplaceQuestionHook([&](const platform::ui::ReplaceRequest&) {
        QTest::keyClick(focus, Qt::Key_Escape);
        return platform::ui::ReplaceChoice::ReplaceAll;
    });
    f.selectNode(f.tree().find("n5\\f29"));
    for (QWidget* w : std::initializer_list<QWidget*>{f.txtFilter, f.tvwBIG, f.txtDebug}) {
        SCOPED_TRACE(w->objectName().toStdString());
        focus = w;
        w->setFocus();
        ASSERT_TRUE(w->hasFocus());
        fs::remove_all(out);
        const int before = chosen;
        QTest::keyClick(w, Qt::Key_E, Qt::ControlModifier);  // a fresh folder: nothing to ask
        f.waitForCommand();
        QApplication::processEvents();
        EXPECT_EQ(chosen, before + 1);
        EXPECT_EQ(readFileBytes(out + "/ui/file4.dat"), std::string(1400, 'f'));
        EXPECT_EQ(f.lblStatus->text(), "1 file extracted");
        writeFileBytes(out + "/ui/file4.dat", "mine");  // again: the question comes, then Esc
        QTest::keyClick(w, Qt::Key_E, Qt::ControlModifier);
        f.waitForCommand();
        QApplication::processEvents();
        EXPECT_EQ(readFileBytes(out + "/ui/file4.dat"), "mine");
        EXPECT_EQ(f.lblStatus->text(), "Extraction cancelled: 0 of 1 entries extracted");
    }
    platform::ui::setFolderDialogHook({});
    platform::ui::setReplaceQuestionHook({});
}

// Enter or a double click on a file opens it with the desktop's program; on a folder
// it opens or closes the folder.
TEST_F(ExtractWindowTest, EnterOnAFileOpensItFromAPrivateFolder) {
    generatedArchive().writeTo(archive_);
    std::vector<std::string> opened;
    platform::setDesktopOpenHook([&](const std::string& p) { opened.push_back(p); });
    {
        frmBIG f;
        f.show();
        open(f);
        f.selectNode(f.tree().find("n0"));
        QTest::keyClick(f.tvwBIG, Qt::Key_Return);
        EXPECT_TRUE(f.tvwBIG->isExpanded(f.tvwBIG->currentIndex()));
        f.selectNode(f.tree().find("n0\\f1"));
        EXPECT_TRUE(f.toolbarButton("OpenEntry")->isEnabled());
        QTest::keyClick(f.tvwBIG, Qt::Key_Return);
        f.waitForCommand();
        ASSERT_EQ(opened.size(), 1u);
        EXPECT_EQ(readFileBytes(opened[0]), std::string(1100, 'a'));
        EXPECT_FALSE(fs::exists("data"));
    }
    EXPECT_FALSE(fs::exists(opened[0]));  // the private folder goes with the window
    platform::setDesktopOpenHook({});
}

// The README's picture of the window, written by the build's own offscreen run
// (cmake --build build --target tarrock_screenshots).
TEST_F(ExtractWindowTest, Screenshots) {
    generatedArchive().writeTo(archive_);
    frmBIG f;
    f.show();
    f.resize(1000, 640);
    open(f);
    f.tvwBIG->expandAll();
    f.selectNode(f.tree().find("n1\\f6"));
    click(f, "SaveSelected");
    saveShot(f, "tarrock");
}

}  // namespace
