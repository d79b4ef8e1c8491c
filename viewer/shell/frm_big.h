#pragma once
// Tarrock's main window: the catalogue tree on the left, the log box on the right, a
// toolbar above, a progress bar and a status bar below. It shows the engine's events
// with its widgets and decides what its commands offer after each outcome; its
// handlers gather what the user chose and call the engine.
#include <QMainWindow>
#include <QStringList>
#include <memory>
#include <string>

#include "cls_zlib.h"
#include "form_layout.h"
#include "keyed_tree.h"
#include "open_file_dialog.h"
#include "catalogue.h"
#include "viewer_events.h"

class QAction;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QStatusBar;
class QToolBar;
class QTreeView;

namespace platform::ui {
class KeyedTreeModel;
}

class frmBIG : public QMainWindow, public ViewerEvents {
    Q_OBJECT
public:
    explicit frmBIG(QWidget* parent = nullptr);
    ~frmBIG() override;

    // Window-level state shared by the readers and extractors.
    std::string sArchivePath;  // native path of the archive chosen last
    bool bDebugToFile = false;
    std::unique_ptr<clsZlib> oZlib;  // created in Form_Load, released on Exit
    modBIG Catalogues;

    // Handlers.
    void Form_Load();
    void mnuFileOpen_Click();
    void mnuFileExit_Click();
    void mnuOptionsDebugToFile_Click();
    void mnuHelpAbout_Click();
    void Toolbar1_ButtonClick(const QString& key);
    void OpenArchive();

    // Widgets, for the handlers and the tests.
    QToolBar* Toolbar1 = nullptr;
    QTreeView* tvwBIG = nullptr;
    QPlainTextEdit* txtDebug = nullptr;
    QProgressBar* prgBar = nullptr;
    QStatusBar* StatusBar1 = nullptr;
    QLabel* lblStatus = nullptr;  // the status bar's one text
    platform::ui::OpenFileDialog dlgCommonDialog;
    QAction* mnuFileOpen = nullptr;
    QAction* mnuFileExit = nullptr;
    QAction* mnuOptionsDebugToFile = nullptr;
    QAction* mnuHelpAbout = nullptr;
    // Toolbar button by key ("OpenHW1", "OpenBIG", "OpenSGA", "SaveSelected", "SaveAll").
    QAction* toolbarButton(const QString& key) const;

    // The log box's content: every line followed by CR LF, as code page 1252 bytes.
    const std::string& logText() const { return logContent_; }
    // 1-based tree index of the selected node, 0 when none is selected.
    int selectedNodeIndex() const;
    FormGeometry geometryTwips() const { return geometry_; }

    // The catalogue tree the tree view shows.
    platform::KeyedTree& tree() { return tree_; }

    // ViewerEvents.
    void reportStarted() override;
    void logLine(std::string_view line) override;
    bool debugToFile() const override { return bDebugToFile; }
    void progress(const ViewerProgress& p) override;
    void status(std::string_view text) override;
    void message(std::string_view text) override;
    void checkpoint() override;

    // True while an extract command runs (open and extract commands are off).
    bool extracting() const { return extracting_; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void Form_Resize();
    void buildMenus();
    void buildToolbar();
    void flushLog();
    void showProgress();
    template <typename Command>
    void runExtract(Command command);
    void setCommandsEnabled(bool enabled);
    void setSaveButtonsEnabled(bool enabled);

    platform::KeyedTree tree_;
    platform::ui::KeyedTreeModel* model_ = nullptr;
    FormGeometry geometry_;
    std::string logContent_;
    QStringList pendingLog_;  // lines not yet handed to the widget
    bool flushQueued_ = false;
    int widgetLines_ = 0;  // lines the widget shows
    ViewerProgress progress_;
    std::string sgaArchivePath_;  // the archive Catalogues.Sga was read from; "" when none
    bool extracting_ = false;
    bool closeRequested_ = false;  // the window was closed while an extract command ran
};
