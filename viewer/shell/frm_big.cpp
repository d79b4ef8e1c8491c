/*
 * Builds the archive viewer's main window in code and joins it to the ViewerApp held in app_. A
 * user's action goes out as a Command through app_->run, and the layer answers through calls such
 * as statusChanged, commandsChanged and progressChanged, which repaint the widgets. Both the menus
 * and the toolbar draw on one map of actions, so the menus must be built first. The tree is read
 * through a chain of view, name filter and keyed model, and an index has to be mapped through the
 * filter before it means a node number. Log lines are gathered and handed to the text box in
 * batches.
 */
#include "frm_big.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QKeyEvent>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollBar>
#include <QSettings>
#include <QSortFilterProxyModel>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QTreeView>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>

#include "folder_dialog.h"
#include "replace_question.h"
#include "frm_about.h"
#include "icons.h"
#include "keyed_tree_model.h"
#include "lined_tree_view.h"
#include "message_box.h"
#include "text.h"
#include "tree_selection.h"

namespace {

constexpr int kToolbarHeightPx = 44;  // 660 twips
constexpr int kTreeLeftPx = 8;        // 120 twips
constexpr int kPanesTopPx = 56;       // 840 twips
constexpr int kPrgBarHeightPx = 17;   // 255 twips
// Serves both as the splitter's handle width and as the share Form_Resize takes off before
// dividing the room, so the two must stay one value.
constexpr int kDividerPx = 6;
// The outer size is at least that of a usual desktop frame (4-pixel borders, a 23-pixel
// caption), so that the layout is the same where the platform draws no caption
// (offscreen, no window manager).
constexpr int kNominalFrameWidthPx = 8;
constexpr int kNominalFrameHeightPx = 31;

// For text from the layer, which is in the ANSI code page. Paths take fromNative instead, since
// file system bytes may be encoded differently.
QString fromAnsi(std::string_view s) { return QString::fromStdString(platform::ansiToUtf8(s)); }
// A native path (bytes of the file system) as Qt shows it, and back.
QString fromNative(const std::string& path) { return QFile::decodeName(QByteArray::fromStdString(path)); }
std::string toNative(const QString& path) { return QFile::encodeName(QDir::toNativeSeparators(path)).toStdString(); }

// The toolbar: the Part's buttons, then Extract to... and Open.
struct Button {
    // A null Key marks a separator, whose other two fields go unread. Otherwise the key picks the
    // picture and becomes the action's object name and data, by which toolbarButton finds it.
    const char* Key;
    Command Which;
    const char* ToolTip;
};
const Button kButtons[] = {
    {"OpenHW1", Command::OpenHw1, "Open HW1 BIG File"},
    {"OpenBIG", Command::OpenBig, "Open HW2 BIG File"},
    {"OpenSGA", Command::OpenSga, "Open IC SGA File"},
    {nullptr, Command::Open, nullptr},
    {"SaveSelected", Command::SaveSelected, "Save Selected File"},
    {"SaveAll", Command::SaveAll, "Save All Files in Archive"},
    {nullptr, Command::Open, nullptr},
    {"ExtractTo", Command::ExtractTo, "Extract to..."},
    {"OpenEntry", Command::OpenEntry, "Open"},
};

// Groups the digits as the user's locale does: 1234567 reads 1,234,567 in US English.
QString sizeText(std::int64_t bytes) { return QLocale().toString(static_cast<qlonglong>(bytes)); }

// One decimal, with a point in every locale: 1572864 bytes give "1.5".
QString mib(std::int64_t bytes) { return QString::number(double(bytes) / (1024.0 * 1024.0), 'f', 1); }

// The program's own settings, as bytes under their keys.
class QtSettingsStore : public SettingsStore {
public:
    // A key that was never written gives nullopt, which the caller can tell from a stored empty
    // value. Without the contains test both would come back as an empty string.
    std::optional<std::string> value(std::string_view key) const override {
        const QString k = QString::fromLatin1(key.data(), qsizetype(key.size()));
        if (!settings_.contains(k)) return std::nullopt;
        return settings_.value(k).toByteArray().toStdString();
    }
    // Stored as a QByteArray, so bytes that are not valid UTF-8 come back unchanged.
    void setValue(std::string_view key, std::string_view value) override {
        settings_.setValue(QString::fromLatin1(key.data(), qsizetype(key.size())),
                           QByteArray(value.data(), qsizetype(value.size())));
    }

private:
    mutable QSettings settings_{QStringLiteral("Tarrock"), QStringLiteral("Tarrock")};
};

// Lets the window's command keys through a text box: where the platform binds one of
// them to editing (Ctrl+E is "end of line" on X11), an enabled command wins, for the
// box leaves the key unclaimed.
class CommandKeysFirst : public QObject {
public:
    // Holds the window's map by reference, so the map must outlive the filter's use, and later
    // changes to an action's shortcut or enabled state count at once.
    CommandKeysFirst(QObject* parent, const std::map<Command, QAction*>& actions) : QObject(parent), actions_(actions) {}

protected:
    // Qt offers a key to the focused widget as ShortcutOverride before it tries the shortcuts.
    // Returning true keeps the offer from the box, so the key goes on to the action. While the
    // action is disabled the box gets the offer and can use the key for editing.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::ShortcutOverride) return QObject::eventFilter(watched, event);
        const QKeySequence keys(static_cast<QKeyEvent*>(event)->keyCombination());
        for (const auto& [command, action] : actions_)
            if (action->isEnabled() && !action->shortcut().isEmpty() && action->shortcut() == keys) return true;
        return false;
    }

private:
    const std::map<Command, QAction*>& actions_;
};

// Shows the nodes the filter box leaves in view.
class NodeFilter : public QSortFilterProxyModel {
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;
    // The vector is indexed by node number, with non-zero for a node to show; an empty vector
    // means no filter at all. invalidateFilter makes Qt ask filterAcceptsRow again.
    void setShown(std::vector<char> shown) {
        shown_ = std::move(shown);
        invalidateFilter();
    }

protected:
    bool filterAcceptsRow(int row, const QModelIndex& parent) const override {
        if (shown_.empty()) return true;
        const int node = platform::ui::KeyedTreeModel::nodeOfIndex(sourceModel()->index(row, 0, parent));
        // Node numbers start at 1, so slot 0 is not used. A vector of 5 covers nodes 1 to 4; node
        // 5, added after the vector was made, stays hidden until applyFilter makes a new one.
        return node > 0 && std::size_t(node) < shown_.size() && shown_[std::size_t(node)];
    }

private:
    std::vector<char> shown_;
};

}  // namespace

frmBIG::frmBIG(QWidget* parent, std::unique_ptr<SettingsStore> settings)
    : QMainWindow(parent), settings_(settings ? std::move(settings) : std::make_unique<QtSettingsStore>()) {
    // Comes before the widgets because buildTree already needs the layer's tree. The layer keeps a
    // plain pointer to the settings store, so settings_ has to outlive app_.
    app_ = std::make_unique<ViewerApp>(*this, settings_.get());
    auto* client = new QWidget(this);
    setCentralWidget(client);
    setAcceptDrops(true);

    buildMenus();
    buildToolbar();
    // Form_Resize places the toolbar in the client area's coordinates, so it must be a child of
    // that widget and not of the window.
    Toolbar1->setParent(client);

    splPanes = new QSplitter(Qt::Horizontal, client);
    splPanes->setObjectName("splPanes");
    // Neither pane can be dragged shut. That also keeps a dragged fraction off 0, which
    // Form_Resize reads as a divider the user has not moved.
    splPanes->setChildrenCollapsible(false);
    splPanes->setHandleWidth(kDividerPx);
    auto* pane = new QWidget(splPanes);
    buildTree(pane);

    txtDebug = new QPlainTextEdit(splPanes);
    txtDebug->setObjectName("txtDebug");
    txtDebug->setReadOnly(true);
    // Long lines wrap at the box's width: nothing needs scrolling sideways.
    txtDebug->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    txtDebug->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    txtDebug->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    splPanes->addWidget(pane);
    splPanes->addWidget(txtDebug);
    // Fires when the handle is dragged, not on setSizes, so the layout's own placing is not taken
    // for the user's choice. The sizes leave out the handle: panes of 200 and 400 pixels store
    // 0.3333.
    connect(splPanes, &QSplitter::splitterMoved, this, [this] {
        const QList<int> sizes = splPanes->sizes();
        const int total = sizes.value(0) + sizes.value(1);
        if (total > 0) dividerFraction_ = double(sizes.value(0)) / total;
    });

    prgBar = new QProgressBar(client);
    prgBar->setObjectName("prgBar");
    prgBar->setTextVisible(false);

    StatusBar1 = new QStatusBar(client);
    StatusBar1->setObjectName("StatusBar1");
    StatusBar1->setSizeGripEnabled(false);
    lblStatus = new QLabel(StatusBar1);
    lblStatus->setTextInteractionFlags(Qt::TextSelectableByMouse);
    StatusBar1->addWidget(lblStatus, 1);
    lblCounts = new QLabel(StatusBar1);
    lblCounts->setObjectName("lblCounts");
    StatusBar1->addPermanentWidget(lblCounts);
    cmdCancel = new QPushButton(tr("Cancel"), StatusBar1);
    cmdCancel->setObjectName("cmdCancel");
    cmdCancel->setVisible(false);
    connect(cmdCancel, &QPushButton::clicked, this, [this] { app_->run(Command::Cancel); });
    StatusBar1->addPermanentWidget(cmdCancel);

    const int menuHeight = menuBar()->sizeHint().height();
    // 9495 by 7305 twips are 633 by 487 pixels. The menu bar's height is added so that it does not
    // eat into the client area.
    resize(twipsToPixels(9495), twipsToPixels(7305) + menuHeight);
    // After resize, so that a remembered size wins over the default one, and before Form_Load,
    // which starts the layer and so needs every widget in place.
    restoreSettings();
    Form_Load();
}

// The tree's model watches the layer's tree: it goes first; then the layer, whose
// running command ends before the widgets go.
frmBIG::~frmBIG() {
    // Taken down from the reader to the source: the view reads the filter, the filter reads the
    // model, and the model reads the tree reached through app_. Each must be gone before the thing
    // it reads.
    tvwBIG->setModel(nullptr);
    delete filter_;
    delete model_;
    app_.reset();
}

void frmBIG::buildMenus() {
    // Makes a menu entry and records it in actions_ under its command. The command is captured by
    // value because the click comes long after this function has returned.
    auto add = [this](QMenu* menu, Command c, const QString& text, QKeySequence keys = {}) {
        QAction* a = menu->addAction(text);
        if (!keys.isEmpty()) a->setShortcut(keys);
        connect(a, &QAction::triggered, this, [this, c] { app_->run(c); });
        actions_[c] = a;
        return a;
    };
    QMenu* mnuFile = menuBar()->addMenu(tr("&File"));
    mnuFileOpen = add(mnuFile, Command::Open, tr("&Open"), QKeySequence(Qt::CTRL | Qt::Key_O));
    // The submenu is no command and has no place in actions_, so commandsChanged and
    // recentFilesChanged each set its enabled state themselves.
    mnuFileRecent = mnuFile->addMenu(tr("Open &Recent"));
    mnuFileRecent->setObjectName("mnuFileRecent");
    mnuFile->addSeparator();
    mnuFileExit = add(mnuFile, Command::Exit, tr("E&xit"));

    QMenu* mnuArchive = menuBar()->addMenu(tr("&Archive"));
    add(mnuArchive, Command::OpenEntry, tr("&Open File"), QKeySequence(Qt::CTRL | Qt::Key_Return));
    add(mnuArchive, Command::ExtractTo, tr("&Extract to..."), QKeySequence(Qt::CTRL | Qt::Key_E));
    mnuArchive->addSeparator();
    add(mnuArchive, Command::SaveSelected, tr("&Save Selected File"), QKeySequence(Qt::CTRL | Qt::Key_S));
    add(mnuArchive, Command::SaveAll, tr("Save &All Files in Archive"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
    mnuArchive->addSeparator();
    add(mnuArchive, Command::Cancel, tr("&Cancel"), QKeySequence(Qt::Key_Escape));

    QMenu* mnuOptions = menuBar()->addMenu(tr("&Options"));
    mnuOptionsDebugToFile = add(mnuOptions, Command::DebugToFile, tr("&Debug to File"));
    // A click flips the tick at once, before the command runs; commandsChanged then sets it to
    // what the layer reports.
    mnuOptionsDebugToFile->setCheckable(true);

    QMenu* mnuHelp = menuBar()->addMenu(tr("&Help"));
    mnuHelpAbout = add(mnuHelp, Command::About, tr("&About"));

    // The three open buttons are commands of their own, shown on the toolbar only.
    for (Command c : {Command::OpenHw1, Command::OpenBig, Command::OpenSga}) {
        auto* a = new QAction(this);
        connect(a, &QAction::triggered, this, [this, c] { app_->run(c); });
        actions_[c] = a;
    }

    // The context menu reuses the Archive menu's actions, so enabling or disabling a command shows
    // in both places without further code.
    mnuContext_ = new QMenu(this);
    mnuContext_->addAction(actions_[Command::OpenEntry]);
    mnuContext_->addAction(actions_[Command::ExtractTo]);
    mnuContext_->addSeparator();
    mnuContext_->addAction(actions_[Command::SaveSelected]);
    mnuContext_->addAction(actions_[Command::SaveAll]);
}

void frmBIG::buildToolbar() {
    Toolbar1 = new QToolBar(this);
    Toolbar1->setObjectName("Toolbar1");
    Toolbar1->setMovable(false);
    Toolbar1->setFloatable(false);
    Toolbar1->setIconSize(QSize(32, 32));
    Toolbar1->setToolButtonStyle(Qt::ToolButtonIconOnly);
    for (const Button& b : kButtons) {
        if (!b.Key) {
            Toolbar1->addSeparator();
            continue;
        }
        // The at call throws if a button's command has no action yet, so buildMenus must have run.
        // The action is shared, so the icon and tool tip set here also belong to its menu entry.
        QAction* a = actions_.at(b.Which);
        const QString key = QString::fromLatin1(b.Key);
        a->setIcon(QIcon(imageListPicture(key)));
        a->setObjectName(key);
        a->setToolTip(QString::fromLatin1(b.ToolTip));
        a->setData(key);
        Toolbar1->addAction(a);
    }
}

// Builds the left pane and the chain behind it: model_ wraps the layer's tree, filter_ wraps
// model_, and the view shows filter_. Indexes from the view need mapToSource before nodeOfIndex,
// and node indexes need mapFromSource before the view can use them.
void frmBIG::buildTree(QWidget* pane) {
    auto* layout = new QVBoxLayout(pane);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    txtFilter = new QLineEdit(pane);
    txtFilter->setObjectName("txtFilter");
    txtFilter->setPlaceholderText(tr("Filter names"));
    txtFilter->setClearButtonEnabled(true);
    connect(txtFilter, &QLineEdit::textChanged, this, [this] { applyFilter(); });
    // Owned by the text box and destroyed with it.
    txtFilter->installEventFilter(new CommandKeysFirst(txtFilter, actions_));
    lblNotice = new QLabel(pane);
    lblNotice->setObjectName("lblNotice");
    lblNotice->setWordWrap(true);
    lblNotice->setTextFormat(Qt::PlainText);
    lblNotice->setStyleSheet(QStringLiteral("QLabel { background: #fff3c4; border: 1px solid #d8b64a; padding: 3px; }"));
    lblNotice->setVisible(false);

    tvwBIG = new platform::ui::LinedTreeView(pane);
    tvwBIG->setObjectName("tvwBIG");
    tvwBIG->setRootIsDecorated(true);
    tvwBIG->setUniformRowHeights(true);
    tvwBIG->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tvwBIG->setSelectionMode(QAbstractItemView::ExtendedSelection);
    tvwBIG->setContextMenuPolicy(Qt::CustomContextMenu);
    // The activated handler below opens and closes folders itself. With Qt's own expansion left
    // on, a double click could toggle the folder twice and leave it as it was.
    tvwBIG->setExpandsOnDoubleClick(false);
    model_ = new platform::ui::KeyedTreeModel(const_cast<platform::KeyedTree&>(app_->tree()), this);
    const QIcon folder = style()->standardIcon(QStyle::SP_DirIcon);
    const QIcon file = style()->standardIcon(QStyle::SP_FileIcon);
    model_->setColumns({tr("Name"), tr("Size"), tr("Stored")}, [this, folder, file](int node, int column, int role) {
        if (column == 0) return role == Qt::DecorationRole ? QVariant(app_->isFileNode(node) ? file : folder) : QVariant();
        if (role == Qt::TextAlignmentRole) return QVariant(int(Qt::AlignRight | Qt::AlignVCenter));
        if (role != Qt::DisplayRole) return QVariant();
        // Nodes for which the layer has no sizes get blank cells in both number columns.
        const std::optional<ViewerApp::EntrySizes> sizes = app_->entrySizes(node);
        if (!sizes) return QVariant();
        return QVariant(sizeText(column == 1 ? sizes->Size : sizes->Stored));
    });
    filter_ = new NodeFilter(this);
    filter_->setSourceModel(model_);
    tvwBIG->setModel(filter_);
    // Names are never cut: the tree scrolls sideways when its pane is narrower.
    tvwBIG->header()->setStretchLastSection(false);
    tvwBIG->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // The model speaks in its own indexes, so the node is mapped to the filter's first. A node the
    // filter hides maps to an invalid index, which expand ignores.
    connect(model_, &platform::ui::KeyedTreeModel::expandRequested, this,
            [this](int node) { tvwBIG->expand(filter_->mapFromSource(model_->indexOfNode(node))); });
    // Both signals are needed, since the current row can move without the selection changing. On a
    // plain click Qt changes the selection first, so this call may still carry the old current
    // node; the currentChanged call then sends the settled pair.
    connect(tvwBIG->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { selectionToApp(); });
    connect(tvwBIG->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { selectionToApp(); });
    // Enter or a double click: Open for a file, open or close a folder.
    connect(tvwBIG, &QTreeView::activated, this, [this](const QModelIndex& index) {
        const int node = platform::ui::KeyedTreeModel::nodeOfIndex(filter_->mapToSource(index));
        // A false answer from activate means there was no file to open, so the row is toggled.
        // Children hang below column 0, so a double click on a size cell has to be moved to that
        // column first.
        if (!app_->activate(node)) tvwBIG->setExpanded(index.siblingAtColumn(0), !tvwBIG->isExpanded(index.siblingAtColumn(0)));
    });
    // A scroll area reports the point in its viewport's coordinates, so it is the viewport that
    // maps it to the screen.
    connect(tvwBIG, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { mnuContext_->popup(tvwBIG->viewport()->mapToGlobal(at)); });

    layout->addWidget(txtFilter);
    layout->addWidget(lblNotice);
    layout->addWidget(tvwBIG, 1);
}

// Gives nullptr for a command without an action, where actions_.at would throw and the [] operator
// would insert an empty entry.
QAction* frmBIG::action(Command command) const {
    auto it = actions_.find(command);
    return it == actions_.end() ? nullptr : it->second;
}

QAction* frmBIG::toolbarButton(const QString& key) const {
    for (QAction* a : Toolbar1->actions())
        if (a->data().toString() == key) return a;
    return nullptr;
}

void frmBIG::Form_Load() {
    app_->start();
}

void frmBIG::restoreSettings() {
    const std::string geometry = app_->setting(kSettingGeometry);
    // Geometry is kept as Base64 text because saveGeometry returns binary data. With nothing
    // stored the default size stays.
    if (!geometry.empty()) restoreGeometry(QByteArray::fromBase64(QByteArray::fromStdString(geometry)));
    bool ok = false;
    const double fraction = QString::fromStdString(app_->setting(kSettingDivider)).toDouble(&ok);
    // Only a fraction strictly between 0 and 1 is taken. Text that is no number, or a value such
    // as 1.5, leaves the divider to the layout.
    if (ok && fraction > 0 && fraction < 1) dividerFraction_ = fraction;
}

void frmBIG::rememberSettings() {
    app_->setSetting(kSettingGeometry, saveGeometry().toBase64().toStdString());
    // Written only once there is a fraction, so an untouched divider goes on following the layout
    // in later sessions.
    if (dividerFraction_ > 0) app_->setSetting(kSettingDivider, QString::number(dividerFraction_, 'f', 4).toStdString());
}

void frmBIG::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    Form_Resize();
}

void frmBIG::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // Qt knows the window frame's real size only once the window is shown, so the layout worked
    // out before that is done again.
    Form_Resize();
}

// The Part's layout over twips places the panes; the divider between them starts where
// the layout puts the log box and stays where the user moves it.
void frmBIG::Form_Resize() {
    const QSize inner = geometry().size();
    // A frame larger than the nominal one is kept. An inner width of 633 pixels gives an outer
    // width of at least 641, which is 9615 twips.
    const QSize outer = frameGeometry().size().expandedTo(inner + QSize(kNominalFrameWidthPx, kNominalFrameHeightPx));
    // The leading :: is needed, as the plain name would find this method. The previous geometry
    // goes in and the result replaces it.
    geometry_ = ::Form_Resize(outer.width() * kTwipsPerPixel, outer.height() * kTwipsPerPixel, geometry_);

    QWidget* client = centralWidget();
    const int w = client->width();
    const int h = client->height();
    Toolbar1->setGeometry(0, 0, w, kToolbarHeightPx);
    // At least 17 pixels (255 twips), more when the font or the Cancel button asks for it.
    const int statusHeight = std::max(twipsToPixels(255), StatusBar1->sizeHint().height());
    StatusBar1->setGeometry(0, h - statusHeight, w, statusHeight);
    const int treeWidth = twipsToPixels(geometry_.TreeWidth);
    const int logLeft = twipsToPixels(geometry_.TxtDebugLeft);
    const int logWidth = twipsToPixels(geometry_.TxtDebugWidth);
    // The panes reach from the tree's left edge to the log box's right edge. The floor of 12
    // pixels leaves a room of at least 6, so the clamp below never gets an upper bound under its
    // lower one, which std::clamp does not allow.
    const int panesWidth = std::max(logLeft + logWidth - kTreeLeftPx, 2 * kDividerPx);
    splPanes->setGeometry(kTreeLeftPx, kPanesTopPx, panesWidth, twipsToPixels(geometry_.TreeHeight));
    const int room = panesWidth - kDividerPx;
    // Adding 0.5 rounds to the nearest pixel: with a room of 600 and a fraction of 0.3333, 199.98
    // becomes 200. Without a fraction the layout's tree width is used, held so that each pane
    // keeps at least one pixel.
    const int left = dividerFraction_ > 0 ? int(room * dividerFraction_ + 0.5) : std::clamp(treeWidth, 1, room - 1);
    splPanes->setSizes({left, room - left});
    prgBar->setGeometry(0, twipsToPixels(geometry_.PrgBarTop), twipsToPixels(geometry_.PrgBarWidth),
                        kPrgBarHeightPx);
}

void frmBIG::mnuFileOpen_Click() { app_->run(Command::Open); }

void frmBIG::OpenArchive(const QString& path) { app_->openArchive(toNative(path)); }

// Looks the key up in kButtons, passing over the separators; an unknown key does nothing.
void frmBIG::Toolbar1_ButtonClick(const QString& key) {
    for (const Button& b : kButtons)
        if (b.Key && key == QLatin1String(b.Key)) return app_->run(b.Which);
}

void frmBIG::waitForCommand() { app_->waitUntilIdle(); }

void frmBIG::mnuFileExit_Click() { app_->run(Command::Exit); }

void frmBIG::mnuOptionsDebugToFile_Click() { app_->run(Command::DebugToFile); }

void frmBIG::mnuHelpAbout_Click() { app_->run(Command::About); }

// While a command runs, closing the window cancels it; the window closes when it has
// ended.
void frmBIG::closeEvent(QCloseEvent* event) {
    if (!closing_ && !app_->requestClose()) {
        event->ignore();
        return;
    }
    // Reached only when the window really closes, so a refused close writes nothing.
    rememberSettings();
    QMainWindow::closeEvent(event);
}

void frmBIG::closeWindow() {
    // Makes closeEvent skip requestClose, so this close is not put off again.
    closing_ = true;
    close();
}

// Only the first URL counts, here and in dropEvent: of three files dragged in together, the first
// is opened. A web address is refused because it is no local file.
void frmBIG::dragEnterEvent(QDragEnterEvent* event) {
    if (event->mimeData()->hasUrls() && !event->mimeData()->urls().isEmpty() &&
        event->mimeData()->urls().first().isLocalFile() && app_->enabled(Command::Open))
        event->acceptProposedAction();
}

void frmBIG::dropEvent(QDropEvent* event) {
    const QList<QUrl> urls = event->mimeData()->urls();
    if (urls.isEmpty() || !urls.first().isLocalFile()) return;
    event->acceptProposedAction();
    OpenArchive(urls.first().toLocalFile());
}

int frmBIG::selectedNodeIndex() const {
    return platform::ui::KeyedTreeModel::nodeOfIndex(filter_->mapToSource(tvwBIG->currentIndex()));
}

void frmBIG::selectNode(int node) {
    const QModelIndex index = filter_->mapFromSource(model_->indexOfNode(node));
    // An invalid index also arises when the filter hides the node. Both the current row and the
    // selection are then cleared, so the layer is not left with a stale choice.
    if (!index.isValid()) {
        tvwBIG->setCurrentIndex({});
        tvwBIG->clearSelection();
        return;
    }
    // The Rows flag matters: selectedRows, which selectionToApp reads, lists a row only when all
    // its columns are selected.
    tvwBIG->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    tvwBIG->scrollTo(index);
}

void frmBIG::selectionToApp() {
    std::vector<int> selected;
    for (const QModelIndex& i : tvwBIG->selectionModel()->selectedRows())
        selected.push_back(platform::ui::KeyedTreeModel::nodeOfIndex(filter_->mapToSource(i)));
    app_->setSelection(selectedNodeIndex(), std::move(selected));
}

void frmBIG::applyFilter() {
    // The box gives UTF-8, while the tree's names are compared in the ANSI code page.
    const std::string text = platform::utf8ToAnsi(txtFilter->text().toStdString());
    static_cast<NodeFilter*>(filter_)->setShown(text.empty() ? std::vector<char>() : NodesShownByFilter(app_->tree(), text));
    // Opens every folder so that matches deep in the tree are in view. Clearing the box does not
    // close them again.
    if (!text.empty()) tvwBIG->expandAll();
}

void frmBIG::reportStarted() {
    logContent_.clear();
    // Lines still waiting belong to the previous report and are dropped. A flush already queued
    // then finds nothing to do.
    pendingLog_.clear();
    txtDebug->clear();
    widgetLines_ = 0;
}

void frmBIG::reportLines(const std::vector<std::string>& lines) {
    for (const std::string& line : lines) {
        // logContent_ keeps the whole report with CR LF line ends, whatever the text box has been
        // given so far.
        logContent_.append(line);
        logContent_.append("\r\n");
        pendingLog_.append(fromAnsi(line));
    }
    // One flush is queued for a whole burst: 500 lines reported before the event loop runs again
    // cost one update of the text box, not 500.
    if (!flushQueued_) {
        flushQueued_ = true;
        QTimer::singleShot(0, this, [this] { flushLog(); });
    }
}

// Hands the lines appended since the last flush to the widget in one piece.
void frmBIG::flushLog() {
    flushQueued_ = false;
    // Other methods call flushLog directly, so the queued call may come when the lines are already
    // out.
    if (pendingLog_.isEmpty()) return;
    const QString text = pendingLog_.join(QLatin1Char('\n'));
    // The first batch after reportStarted replaces the content; later ones start a new paragraph
    // by themselves, so the joined text needs no line break at its end.
    if (widgetLines_ == 0) txtDebug->setPlainText(text);
    else txtDebug->appendPlainText(text);
    widgetLines_ += pendingLog_.size();
    pendingLog_.clear();
    txtDebug->verticalScrollBar()->setValue(txtDebug->verticalScrollBar()->maximum());
}

// Opens a batch that treeChanged must close; the two calls belong in pairs around a change to the
// tree.
void frmBIG::treeChanging() { model_->beginBatch(); }

void frmBIG::treeChanged() {
    model_->endBatch();
    // The shown flags go by node number and describe the old tree, so they are worked out again
    // once the batch has ended.
    applyFilter();
}

// The bar runs over the run's steps. A range of one value (0 to 0) shows as empty, or
// full once the step reaches it. A running extraction also shows its counts.
void frmBIG::progressChanged(const ViewerProgress& p) {
    progress_ = p;
    const int last = p.LastStep, step = p.Step;
    if (last > 0) {
        prgBar->setRange(0, last);
        // A step past the end is held at the end: step 12 of 10 shows as 10.
        prgBar->setValue(std::clamp(step, 0, last));
    } else {
        // A range of 0 to 0 would turn QProgressBar into a moving busy indicator, so 0 to 1 stands
        // in for it. With LastStep 0, step -1 shows empty and step 0 full; a negative LastStep
        // shows empty.
        prgBar->setRange(0, 1);
        prgBar->setValue(step >= last && last == 0 ? 1 : 0);
    }
    // Reads, for example, "3 of 12 entries, 1.5 of 20.0 MiB". The text stays until commandsChanged
    // finds no command running.
    if (app_->running() && p.EntriesTotal > 0)
        lblCounts->setText(tr("%1 of %2 entries, %3 of %4 MiB")
                               .arg(p.EntriesDone)
                               .arg(p.EntriesTotal)
                               .arg(mib(p.BytesDone), mib(p.BytesTotal)));
}

// A status longer than the bar is whole in its tool tip.
void frmBIG::statusChanged(std::string_view text) {
    lblStatus->setText(fromAnsi(text));
    lblStatus->setToolTip(lblStatus->text());
}

void frmBIG::titleChanged(std::string_view text) { setWindowTitle(fromAnsi(text)); }

void frmBIG::commandsChanged() {
    for (const auto& [command, a] : actions_) a->setEnabled(app_->enabled(command));
    // setChecked emits toggled but not triggered, so following the layer's state does not run the
    // command again.
    mnuOptionsDebugToFile->setChecked(app_->checked(Command::DebugToFile));
    mnuFileRecent->setEnabled(app_->enabled(Command::Open) && !app_->recentFiles().empty());
    cmdCancel->setVisible(app_->running());
    if (!app_->running()) lblCounts->clear();
    // Brings the log up to date along with the buttons, without waiting for the queued flush.
    flushLog();
}

void frmBIG::recentFilesChanged() {
    mnuFileRecent->clear();
    const std::vector<std::string>& paths = app_->recentFiles();
    for (std::size_t i = 0; i < paths.size(); ++i) {
        // The number is filled in first and the path last, so a percent sign in a path is not
        // taken for a placeholder. The first entry starts with "&1", which makes 1 its access key.
        QAction* a = mnuFileRecent->addAction(QStringLiteral("&%1 %2").arg(i + 1).arg(fromNative(paths[i])));
        // Captures the position and not the path, so the menu must be rebuilt whenever the layer's
        // list changes.
        connect(a, &QAction::triggered, this, [this, i] { app_->openRecent(i); });
    }
    mnuFileRecent->setEnabled(app_->enabled(Command::Open) && !paths.empty());
}

void frmBIG::showMessage(std::string_view text) {
    // The lines leading up to the message are put in the log before the box opens.
    flushLog();
    platform::ui::messageBox(this, {fromAnsi(text), QStringLiteral("Tarrock"), platform::ui::MessageButtons::Ok,
                                    platform::ui::MessageAnswer::Ok});
}

void frmBIG::showNotice(std::string_view text) {
    lblNotice->setText(fromAnsi(text));
    // An empty text hides the notice, and the layout gives its room back to the tree.
    lblNotice->setVisible(!text.empty());
}

// The Part's common dialog: the title and filter apply to this one dialog only.
std::optional<std::string> frmBIG::chooseArchive(const OpenArchiveRequest& request) {
    // An earlier notice goes as soon as a new archive is being chosen, even if the dialog is then
    // cancelled.
    lblNotice->setVisible(false);
    dlgCommonDialog.DialogTitle = QString::fromLatin1(request.Title.c_str());
    dlgCommonDialog.Filter = QString::fromLatin1(request.Filter.c_str());
    dlgCommonDialog.FilterIndex = request.FilterIndex;
    dlgCommonDialog.Flags = request.Flags;
    dlgCommonDialog.InitDir = fromNative(request.Folder);
    dlgCommonDialog.CancelError = false;
    dlgCommonDialog.ShowOpen(this);
    dlgCommonDialog.DialogTitle.clear();
    dlgCommonDialog.Filter.clear();
    // An empty file name is how a cancelled dialog is told, since CancelError is off.
    if (dlgCommonDialog.FileName.isEmpty()) return std::nullopt;
    return toNative(dlgCommonDialog.FileName);
}

std::optional<std::string> frmBIG::chooseFolder(const FolderRequest& request) {
    const std::optional<QString> folder =
        platform::ui::chooseFolder(this, {QString::fromLatin1(request.Title.c_str()), fromNative(request.Folder)});
    if (!folder) return std::nullopt;
    return toNative(*folder);
}

ReplaceAnswer frmBIG::askReplace(const std::string& path) {
    switch (platform::ui::askReplace(this, {QStringLiteral("Tarrock"), QDir::toNativeSeparators(fromNative(path))})) {
    case platform::ui::ReplaceChoice::Replace: return ReplaceAnswer::Replace;
    case platform::ui::ReplaceChoice::ReplaceAll: return ReplaceAnswer::ReplaceAll;
    case platform::ui::ReplaceChoice::Skip: return ReplaceAnswer::Skip;
    case platform::ui::ReplaceChoice::Cancel: break;
    }
    // Cancel and any value not listed above end here, so an unexpected answer does not lead to a
    // file being replaced.
    return ReplaceAnswer::Cancel;
}

void frmBIG::showAbout() { frmAbout::ShowAbout(); }

void frmBIG::wake() {
    // The queued call runs deliverEvents later from the event loop of the window's own thread,
    // whichever thread calls wake, so the widgets are touched on that thread alone. Qt drops calls
    // still queued when the window is destroyed.
    QMetaObject::invokeMethod(this, [this] { app_->deliverEvents(); }, Qt::QueuedConnection);
}
