#pragma once
// Tarrock's main window: the catalogue tree (with a filter box) on the left, the log
// box on the right with a movable divider between them, a toolbar above, a progress
// bar and a status bar below. It is a thin view over ViewerApp, the window's logic:
// its handlers turn clicks, keys and drops into the layer's commands, and the layer's
// calls into widgets.
#include <QMainWindow>
#include <QStringList>
#include <memory>
#include <string>

#include "form_layout.h"
#include "keyed_tree.h"
#include "open_file_dialog.h"
#include "viewer_app.h"

class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QSortFilterProxyModel;
class QSplitter;
class QStatusBar;
class QToolBar;
class QTreeView;

namespace platform::ui {
class KeyedTreeModel;
}

class frmBIG : public QMainWindow, public ViewerView {
    Q_OBJECT
public:
    // settings: where the window's logic keeps what it remembers; null for the
    // program's own QSettings.
    explicit frmBIG(QWidget* parent = nullptr, std::unique_ptr<SettingsStore> settings = nullptr);
    ~frmBIG() override;

    ViewerApp& app() { return *app_; }

    // Handlers.
    void Form_Load();
    void mnuFileOpen_Click();
    void mnuFileExit_Click();
    void mnuOptionsDebugToFile_Click();
    void mnuHelpAbout_Click();
    void Toolbar1_ButtonClick(const QString& key);
    // Opens an archive named on the command line or dropped on the window.
    void OpenArchive(const QString& path);
    // Waits until the running command has ended, showing its events (for tests and
    // for a caller that has nothing else to do).
    void waitForCommand();

    // Widgets, for the handlers and the tests.
    QToolBar* Toolbar1 = nullptr;
    QTreeView* tvwBIG = nullptr;
    QLineEdit* txtFilter = nullptr;
    QLabel* lblNotice = nullptr;  // why the last load ended early
    QSplitter* splPanes = nullptr;
    QPlainTextEdit* txtDebug = nullptr;
    QProgressBar* prgBar = nullptr;
    QStatusBar* StatusBar1 = nullptr;
    QLabel* lblStatus = nullptr;  // the status bar's one text
    QLabel* lblCounts = nullptr;  // entries and bytes of a running extraction
    QPushButton* cmdCancel = nullptr;
    platform::ui::OpenFileDialog dlgCommonDialog;
    QMenu* mnuFileRecent = nullptr;
    QAction* mnuFileOpen = nullptr;
    QAction* mnuFileExit = nullptr;
    QAction* mnuOptionsDebugToFile = nullptr;
    QAction* mnuHelpAbout = nullptr;
    // The action of a command (menus, toolbar, context menu share it).
    QAction* action(Command command) const;
    // Toolbar button by key ("OpenHW1", "OpenBIG", "OpenSGA", "SaveSelected", "SaveAll",
    // "ExtractTo", "OpenEntry").
    QAction* toolbarButton(const QString& key) const;
    QMenu* contextMenu() const { return mnuContext_; }

    // The log box's content: every line followed by CR LF, as code page 1252 bytes.
    const std::string& logText() const { return logContent_; }
    // 1-based tree index of the current node, 0 when there is none.
    int selectedNodeIndex() const;
    // Makes node (1-based) the current node and the only one selected.
    void selectNode(int node) override;
    const platform::KeyedTree& tree() const { return app_->tree(); }
    FormGeometry geometryTwips() const { return geometry_; }

    // ViewerView.
    void reportStarted() override;
    void reportLines(const std::vector<std::string>& lines) override;
    void treeChanging() override;
    void treeChanged() override;
    void progressChanged(const ViewerProgress& progress) override;
    void statusChanged(std::string_view text) override;
    void titleChanged(std::string_view text) override;
    void commandsChanged() override;
    void recentFilesChanged() override;
    void showMessage(std::string_view text) override;
    void showNotice(std::string_view text) override;
    std::optional<std::string> chooseArchive(const OpenArchiveRequest& request) override;
    std::optional<std::string> chooseFolder(const FolderRequest& request) override;
    ReplaceAnswer askReplace(const std::string& path) override;
    void showAbout() override;
    void closeWindow() override;
    void wake() override;

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void Form_Resize();
    void buildMenus();
    void buildToolbar();
    void buildTree(QWidget* pane);
    void flushLog();
    void applyFilter();
    void selectionToApp();
    void restoreSettings();
    void rememberSettings();

    std::unique_ptr<SettingsStore> settings_;
    std::unique_ptr<ViewerApp> app_;
    platform::ui::KeyedTreeModel* model_ = nullptr;
    QSortFilterProxyModel* filter_ = nullptr;
    QMenu* mnuContext_ = nullptr;
    std::map<Command, QAction*> actions_;
    FormGeometry geometry_;
    double dividerFraction_ = -1;  // the tree pane's share of the panes; < 0: the layout's
    std::string logContent_;
    QStringList pendingLog_;  // lines not yet handed to the widget
    bool flushQueued_ = false;
    int widgetLines_ = 0;  // lines the widget shows
    ViewerProgress progress_;
    bool closing_ = false;  // closeWindow: the close goes through
};
