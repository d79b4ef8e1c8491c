#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QTimer>
#include <QTreeView>
#include <filesystem>

#include "extract.h"
#include "frm_big.h"
#include "message_box.h"
#include "open_file_dialog.h"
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
    bool commandsEnabled(const frmBIG& f) const {
        bool all = f.mnuFileOpen->isEnabled();
        for (const char* key : {"OpenHW1", "OpenBIG", "OpenSGA", "SaveSelected", "SaveAll"})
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
    f.Toolbar1_ButtonClick("SaveSelected");
    f.Toolbar1_ButtonClick("SaveAll");
    const std::string none(kNoArchiveLine);
    EXPECT_EQ(f.logText(), none + "\r\n" + none + "\r\n");
    generatedArchive().writeTo(archive_);
    open(f);
    f.tvwBIG->setCurrentIndex({});
    f.Toolbar1_ButtonClick("SaveSelected");
    EXPECT_NE(f.logText().find(std::string(kNoNodeLine) + "\r\n"), std::string::npos);
    EXPECT_FALSE(fs::exists("data"));
    // A file that is not an archive leaves no catalogue to extract from.
    writeFileBytes(dir_.file("not.sga"), "not an archive");
    hooks_.answer = QString::fromStdString(dir_.file("not.sga"));
    f.mnuFileOpen_Click();
    f.Toolbar1_ButtonClick("SaveAll");
    EXPECT_EQ(f.logText(), none + "\r\n");
    EXPECT_FALSE(fs::exists("data"));
}

// Extract all of a generated archive: every entry written, the log box lines, a full
// progress bar, and open and extract commands off only while it runs.
TEST_F(ExtractWindowTest, ExtractAllRunsWithCommandsOffAndFillsTheBar) {
    generatedArchive().writeTo(archive_);
    frmBIG f;
    f.show();
    open(f);
    std::vector<bool> enabledDuringRun;
    QTimer::singleShot(0, &f, [&] { enabledDuringRun.push_back(commandsEnabled(f)); });
    f.Toolbar1_ButtonClick("SaveAll");
    EXPECT_EQ(enabledDuringRun, std::vector<bool>{false});
    EXPECT_TRUE(commandsEnabled(f));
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
    EXPECT_EQ(f.lblStatus->text().toStdString(), archive_);
    saveShot(f, "tarrock-extract-all");
}

TEST_F(ExtractWindowTest, SaveSelectedWritesTheSelectedEntry) {
    generatedArchive().writeTo(archive_);
    frmBIG f;
    open(f);
    const int node = f.tree().find("n3\\f17");  // scripts\file2.dat
    ASSERT_NE(node, 0);
    f.tree().select(node);
    QApplication::processEvents();
    ASSERT_EQ(f.selectedNodeIndex(), node);
    f.Toolbar1_ButtonClick("SaveSelected");
    EXPECT_EQ(readFileBytes("data/Attrib/scripts/file2.dat"), std::string(1200, 'd'));
    EXPECT_EQ(fs::directory_iterator("data/Attrib/scripts")->path().filename(), "file2.dat");
}

TEST_F(ExtractWindowTest, OutputErrorsShowAMessageNamingThePath) {
    generatedArchive().writeTo(archive_);
    frmBIG f;
    open(f);
    writeFileBytes("data", "a file where the data directory belongs");
    f.Toolbar1_ButtonClick("SaveAll");
    ASSERT_EQ(hooks_.messages.size(), 1u);
    EXPECT_TRUE(hooks_.messages[0].startsWith("./data: cannot create directory: ")) << hooks_.messages[0].toStdString();
    EXPECT_TRUE(commandsEnabled(f));
}

// Closing the window while Extract all runs stops it after the current directory and
// then closes the window, releasing oZlib.
TEST_F(ExtractWindowTest, ClosingDuringExtractAllStopsItFirst) {
    generatedArchive().writeTo(archive_);
    frmBIG f;
    f.show();
    open(f);
    EXPECT_NE(f.oZlib, nullptr);
    bool closedAtOnce = true;
    QTimer::singleShot(0, &f, [&] { closedAtOnce = f.close(); });
    f.Toolbar1_ButtonClick("SaveAll");
    EXPECT_FALSE(closedAtOnce);
    EXPECT_FALSE(f.isVisible());
    EXPECT_EQ(f.oZlib, nullptr);
    EXPECT_FALSE(fs::exists("data/Attrib/ui/file4.dat"));
    EXPECT_EQ(f.logText().find("...Extract finished"), std::string::npos);
}

}  // namespace
