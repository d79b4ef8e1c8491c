/*
 * Drives the real frmBIG window through its menu actions and checks what the user would see. Hooks
 * answer the file dialog and collect message boxes, so the first test runs without anyone at the
 * screen. That test writes two archives to a temporary directory and opens one after the other in
 * the same window, so what it checks is the change from one archive kind to the next. The second
 * test covers the About box.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QTreeView>

#include "frm_about.h"
#include "frm_big.h"
#include "hw1_writer.h"
#include "message_box.h"
#include "open_file_dialog.h"
#include "sga_writer.h"
#include "temp_dir.h"

namespace {

// Opens path through File > Open, the dialog answered by a hook.
void openThroughMenu(frmBIG& f, const std::string& path) {
    // The hook must be in place before the click, because the click is what asks for a file name.
    platform::ui::setOpenDialogHook(
        [path](const platform::ui::OpenDialogRequest&) -> std::optional<QString> { return QString::fromStdString(path); });
    f.mnuFileOpen_Click();
    // An empty hook stops this path from answering a later dialog.
    platform::ui::setOpenDialogHook({});
    QApplication::processEvents();
}

// The first test's expected values depend on these six names: the log's record count, the progress
// bar's maximum and the catalogue size are all 6, and the backslash paths fold into a single
// top-level data node.
Hw1Writer sampleArchive() {
    Hw1Writer w;
    for (const char* n : {"readme.txt", "data\\ships\\fighter.geo", "data\\ships\\bomber.geo",
                          "data\\sound\\engine.wav", "data\\scripts\\mission01.lua", "credits.txt"})
        w.add(n);
    w.SortFlag = 1;
    return w;
}

}  // namespace

TEST(Hw1Window, SgaThenHw1LeavesBothSaveButtonsOffAndShowsTheList) {
    TempDir dir;
    SgaWriter sga;
    sga.Directories[0].NextFile = 1;
    sga.addStored("a.txt", "hello");
    sga.writeTo(dir.file("a.sga"));
    sampleArchive().writeTo(dir.file("homeworld.big"));
    std::vector<QString> messages;
    platform::ui::setMessageBoxHook([&](const platform::ui::MessageBoxRequest& r) {
        messages.push_back(r.Text);
        return platform::ui::MessageAnswer::Ok;
    });

    frmBIG f;
    f.show();
    openThroughMenu(f, dir.file("a.sga"));
    // Proves the button was on after the SGA archive, so that finding it off later shows that the
    // second load turned it off.
    ASSERT_TRUE(f.toolbarButton("SaveSelected")->isEnabled());
    openThroughMenu(f, dir.file("homeworld.big"));
    // The hook holds a reference to the local messages, so it is removed before that vector goes
    // away.
    platform::ui::setMessageBoxHook({});

    EXPECT_TRUE(messages.empty());
    EXPECT_FALSE(f.toolbarButton("SaveSelected")->isEnabled());
    EXPECT_FALSE(f.toolbarButton("SaveAll")->isEnabled());
    // The whole log is compared, so text left over from the SGA archive would fail here.
    EXPECT_EQ(f.logText(), "Identifier=RBF\r\nVersion=1.23\r\nRecords=6\r\nSort Flag=1\r\n\r\n");
    EXPECT_EQ(f.lblStatus->text().toStdString(), dir.file("homeworld.big"));
    EXPECT_EQ(f.prgBar->maximum(), 6);
    EXPECT_EQ(f.app().catalogues().Hw1.Names.size(), 6u);
    // Loading the HW1 archive leaves the SGA catalogue as it was.
    EXPECT_EQ(f.app().catalogues().Sga.FileNames, std::vector<std::string>{"a.txt"});
    QModelIndex root = f.tvwBIG->model()->index(0, 0);
    EXPECT_EQ(root.data().toString(), "homeworld.big");
    EXPECT_TRUE(f.tvwBIG->isExpanded(root));
    EXPECT_EQ(f.tvwBIG->model()->rowCount(root), 3);  // readme.txt, data, credits.txt
    EXPECT_EQ(f.selectedNodeIndex(), 1);
    // Its entries are extracted through Extract to... and Open (a file node's).
    EXPECT_TRUE(f.toolbarButton("ExtractTo")->isEnabled());
    // Nothing has been clicked yet, so the selection is still the one the load made, which is not
    // a file.
    EXPECT_FALSE(f.toolbarButton("OpenEntry")->isEnabled());
    f.tvwBIG->setCurrentIndex(f.tvwBIG->model()->index(0, 0, root));  // readme.txt
    QApplication::processEvents();
    EXPECT_TRUE(f.toolbarButton("OpenEntry")->isEnabled());
    EXPECT_FALSE(f.toolbarButton("SaveSelected")->isEnabled());

    // Saves a picture of the expanded tree only when the variable names a directory; otherwise the
    // step is skipped.
    if (QByteArray shots = qgetenv("TARROCK_SCREENSHOTS"); !shots.isEmpty()) {
        f.tvwBIG->expandAll();
        QApplication::processEvents();
        f.grab().save(QString::fromLocal8Bit(shots) + "/hw1-loaded.png");
    }
}

TEST(Hw1Window, HelpAboutShowsTheOneAboutBoxModelessly) {
    frmBIG f;
    f.show();
    f.mnuHelpAbout->trigger();
    frmAbout* box = frmAbout::openInstance();
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->isVisible());
    EXPECT_FALSE(box->isModal());
    f.mnuHelpAbout->trigger();
    // A second trigger must give back the same box, not another one.
    EXPECT_EQ(frmAbout::openInstance(), box);
    EXPECT_TRUE(f.isEnabled());
    delete box;
}
