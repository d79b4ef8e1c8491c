#pragma once
// Tarrock's main window on the Windows API: the catalogue tree on the left, the log box
// on the right, a toolbar above, a progress bar and a status bar below. The twin of the
// Qt window in ../shell, a thin view of ViewerApp: menus, toolbar, keys, drops and the
// tree's selection become the layer's calls, and its calls become the controls' state.
// Geometry follows the design's twips through Form_Resize, the layout both windows share.
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "form_layout.h"
#include "keyed_tree_view.h"
#include "toolbar.h"
#include "viewer_app.h"
#include "window.h"

class frmBIG : public platform::win32::Window, public ViewerView {
public:
    // settings: where the window's logic remembers things (nullptr: nothing is kept).
    explicit frmBIG(SettingsStore* settings = nullptr);
    ~frmBIG() override;

    ViewerApp& app() { return *app_; }

    // Every command's id: menu items, toolbar buttons and accelerators carry it.
    static int commandId(Command command) { return kCommandBase + static_cast<int>(command); }
    static constexpr int kRecentBase = 300;  // File > Open Recent > 1 ... 8

    // Handlers.
    void Form_Load();
    void Form_Resize();
    void mnuFileOpen_Click();
    void mnuFileExit_Click();
    void mnuOptionsDebugToFile_Click();
    void mnuHelpAbout_Click();
    // A toolbar button by its key: "OpenHW1", "OpenBIG", "OpenSGA", "SaveSelected", "SaveAll".
    void Toolbar1_ButtonClick(const std::string& key);

    // The controls.
    platform::win32::Toolbar Toolbar1;
    platform::win32::KeyedTreeView tvwBIG;
    HWND hdrTree = nullptr;      // the tree's column headings: Name, Size, Stored
    HWND txtDebug = nullptr;     // the log box
    HWND prgBar = nullptr;
    HWND StatusBar1 = nullptr;   // its first part: the status text; the second: counts while a command runs
    HWND txtFilter = nullptr;    // narrows the tree to matching names
    HWND cmdCancel = nullptr;    // stops a running extraction
    HWND lblNotice = nullptr;    // a load that ended early says so here, without stopping the user
    HMENU mnuFile = nullptr;
    HMENU mnuFileRecent = nullptr;
    HMENU contextMenu() const { return mnuContext_; }  // the tree's

    // The texts of a node's Size and Stored columns ("1,100", "18"); nothing for a folder.
    std::optional<std::pair<std::string, std::string>> sizeColumns(int node) const;

    // The log box's content as the control holds it: lines ending in CR LF.
    std::string logText() const;
    FormGeometry geometryTwips() const { return geometry_; }
    // Opens the archive at path as a drop or the command line does.
    void openPath(const std::string& path) { app_->openArchive(path); }

protected:
    LRESULT handleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    void onResize(int width, int height) override;
    bool onClose() override;
    void onDestroy() override;

private:
    static constexpr int kCommandBase = 200;
    HMENU buildMenus();
    void buildControls();
    void buildRecentMenu();
    void flushLog();
    void showTree();
    void filterChanged();
    // The tree's current item and selection become the window logic's.
    void selectionToApp();
    // The node of the item at a point of the screen (0: none), and at the point of the
    // message being handled.
    int nodeAt(POINT screen) const;
    int nodeAtMessagePoint() const;
    int columnsLeft() const;
    void placeColumns();
    void drawSizes(HDC dc, HTREEITEM item, int node);
    void rememberSettings();
    void restoreSettings();
    LRESULT onTreeNotify(NMHDR& header);
    static LRESULT CALLBACK treeProc(HWND tree, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                     DWORD_PTR self);

public:
    // ViewerView: what the window's logic shows through the window.
    void reportStarted() override;
    void reportLines(const std::vector<std::string>& lines) override;
    void treeChanged() override;
    void selectNode(int node) override;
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

private:
    std::unique_ptr<ViewerApp> app_;
    FormGeometry geometry_;
    HACCEL accelerators_ = nullptr;
    HMENU mnuContext_ = nullptr;  // the tree's context menu
    HIMAGELIST images_ = nullptr;      // the toolbar's six pictures
    HIMAGELIST treeImages_ = nullptr;  // folder and file
    HICON icon_ = nullptr;
    HICON smallIcon_ = nullptr;
    std::string pendingLog_;  // lines not yet handed to the log box
    bool flushPosted_ = false;
    bool selecting_ = false;  // the window is selecting a node itself
    // How the selection follows the current item's next move, when not as the keys say.
    std::optional<platform::win32::KeyedTreeView::Extend> nextMove_;
    bool noticeShown_ = false;
    bool countsShown_ = false;
    int headerHeight_ = 0;  // the status bar has its parts for a running command
    HWND lastFocus_ = nullptr;  // the control that had the keys when the window was left
    double dividerFraction_ = -1;  // the tree pane's share of the panes; < 0: the layout's
    bool draggingDivider_ = false;
    RECT dividerZone_{};  // between the tree and the log box, in client pixels
    bool inDivider(POINT at) const;
    void dragDivider(int x);
};
