#include "frm_big.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QResizeEvent>
#include <QScrollBar>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QTreeView>
#include <algorithm>
#include <exception>

#include "archive_kind.h"
#include "extract.h"
#include "frm_about.h"
#include "hw1_reader.h"
#include "icons.h"
#include "keyed_tree_model.h"
#include "lined_tree_view.h"
#include "message_box.h"
#include "sga_reader.h"
#include "text.h"
#include "version.h"

namespace {

constexpr int kToolbarHeightPx = 44;  // 660 twips
constexpr int kTreeLeftPx = 8;        // 120 twips
constexpr int kPanesTopPx = 56;       // 840 twips
constexpr int kPrgBarHeightPx = 17;   // 255 twips
// The outer size is at least that of a usual desktop frame (4-pixel borders, a 23-pixel
// caption), so that the layout is the same where the platform draws no caption
// (offscreen, no window manager).
constexpr int kNominalFrameWidthPx = 8;
constexpr int kNominalFrameHeightPx = 31;

const char* const kMenuTitle = "Open HW1 / HW2 / IC Archive File";
const char* const kMenuFilter =
    "HW1 BIG Files (*.big)|*.big|HW2 BIG Files (*.big / *.grm*)|*.big;*.grm*|IC SGA Files (*.sga)|*.sga|"
    "DoW SGA Files (*.sga)|*.sga|All Files (*.*)|*.*";

struct OpenButton {
    const char* Key;
    const char* ToolTip;
    const char* Title;
    const char* Filter;
};
const OpenButton kOpenButtons[] = {
    {"OpenHW1", "Open HW1 BIG File", "Open Homeworld1 .BIG Archive", "HW1 BIG Files (*.big)|*.big|All Files (*.*)|*.*"},
    {"OpenBIG", "Open HW2 BIG File", "Open Homeworld2 .BIG Archive",
     "HW2 BIG Files (*.big / *.grm*)|*.big;*.grm*|All Files (*.*)|*.*"},
    {"OpenSGA", "Open IC SGA File", "Open Impossible Creatures .SGA Archive",
     "IC SGA Files (*.sga)|*.sga|All Files (*.*)|*.*"},
};

QString fromAnsi(std::string_view s) { return QString::fromStdString(platform::ansiToUtf8(s)); }

// Keeps the tree view detached from the tree while a command rebuilds it.
class TreeBatch {
public:
    explicit TreeBatch(platform::ui::KeyedTreeModel& m) : m_(m) { m_.beginBatch(); }
    ~TreeBatch() { m_.endBatch(); }

private:
    platform::ui::KeyedTreeModel& m_;
};

}  // namespace

frmBIG::frmBIG(QWidget* parent) : QMainWindow(parent) {
    auto* client = new QWidget(this);
    setCentralWidget(client);

    buildMenus();
    buildToolbar();
    Toolbar1->setParent(client);

    tvwBIG = new platform::ui::LinedTreeView(client);
    tvwBIG->setObjectName("tvwBIG");
    tvwBIG->setHeaderHidden(true);
    tvwBIG->setRootIsDecorated(true);
    tvwBIG->setUniformRowHeights(true);
    tvwBIG->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tvwBIG->setSelectionMode(QAbstractItemView::SingleSelection);
    tvwBIG->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    tvwBIG->header()->setStretchLastSection(false);
    model_ = new platform::ui::KeyedTreeModel(tree_, this);
    tvwBIG->setModel(model_);
    connect(model_, &platform::ui::KeyedTreeModel::expandRequested, this,
            [this](int node) { tvwBIG->expand(model_->indexOfNode(node)); });
    connect(model_, &platform::ui::KeyedTreeModel::selectRequested, this,
            [this](int node) { tvwBIG->setCurrentIndex(model_->indexOfNode(node)); });

    txtDebug = new QPlainTextEdit(client);
    txtDebug->setObjectName("txtDebug");
    txtDebug->setReadOnly(true);
    txtDebug->setLineWrapMode(QPlainTextEdit::NoWrap);
    txtDebug->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    txtDebug->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    prgBar = new QProgressBar(client);
    prgBar->setObjectName("prgBar");
    prgBar->setTextVisible(false);

    StatusBar1 = new QStatusBar(client);
    StatusBar1->setObjectName("StatusBar1");
    StatusBar1->setSizeGripEnabled(false);
    lblStatus = new QLabel(StatusBar1);
    StatusBar1->addWidget(lblStatus, 1);

    const int menuHeight = menuBar()->sizeHint().height();
    resize(twipsToPixels(9495), twipsToPixels(7305) + menuHeight);
    Form_Load();
}

frmBIG::~frmBIG() = default;

void frmBIG::buildMenus() {
    QMenu* mnuFile = menuBar()->addMenu(tr("&File"));
    mnuFileOpen = mnuFile->addAction(tr("&Open"));
    mnuFileOpen->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    connect(mnuFileOpen, &QAction::triggered, this, [this] { mnuFileOpen_Click(); });
    mnuFileExit = mnuFile->addAction(tr("E&xit"));
    connect(mnuFileExit, &QAction::triggered, this, [this] { mnuFileExit_Click(); });

    QMenu* mnuOptions = menuBar()->addMenu(tr("&Options"));
    mnuOptionsDebugToFile = mnuOptions->addAction(tr("&Debug to File"));
    mnuOptionsDebugToFile->setCheckable(true);
    connect(mnuOptionsDebugToFile, &QAction::triggered, this, [this] { mnuOptionsDebugToFile_Click(); });

    QMenu* mnuHelp = menuBar()->addMenu(tr("&Help"));
    mnuHelpAbout = mnuHelp->addAction(tr("&About"));
    connect(mnuHelpAbout, &QAction::triggered, this, [this] { mnuHelpAbout_Click(); });
}

void frmBIG::buildToolbar() {
    Toolbar1 = new QToolBar(this);
    Toolbar1->setObjectName("Toolbar1");
    Toolbar1->setMovable(false);
    Toolbar1->setFloatable(false);
    Toolbar1->setIconSize(QSize(32, 32));
    Toolbar1->setToolButtonStyle(Qt::ToolButtonIconOnly);
    auto addButton = [this](const QString& key, const QString& tip) {
        QAction* a = Toolbar1->addAction(QIcon(imageListPicture(key)), tip);
        a->setObjectName(key);
        a->setToolTip(tip);
        a->setData(key);
        connect(a, &QAction::triggered, this, [this, key] { Toolbar1_ButtonClick(key); });
    };
    for (const OpenButton& b : kOpenButtons) addButton(QString::fromLatin1(b.Key), QString::fromLatin1(b.ToolTip));
    Toolbar1->addSeparator();
    addButton(QStringLiteral("SaveSelected"), QStringLiteral("Save Selected File"));
    addButton(QStringLiteral("SaveAll"), QStringLiteral("Save All Files in Archive"));
}

QAction* frmBIG::toolbarButton(const QString& key) const {
    for (QAction* a : Toolbar1->actions())
        if (a->data().toString() == key) return a;
    return nullptr;
}

void frmBIG::Form_Load() {
    const platform::ProgramVersion v = platform::programVersion();
    setWindowTitle(QStringLiteral("Tarrock v%1.%2.%3").arg(v.Major).arg(v.Minor).arg(v.Revision));
    oZlib = std::make_unique<clsZlib>();
    progress(ViewerProgress{0, 100});
}

void frmBIG::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    Form_Resize();
}

void frmBIG::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    Form_Resize();
}

void frmBIG::Form_Resize() {
    const QSize inner = geometry().size();
    const QSize outer = frameGeometry().size().expandedTo(inner + QSize(kNominalFrameWidthPx, kNominalFrameHeightPx));
    geometry_ = ::Form_Resize(outer.width() * kTwipsPerPixel, outer.height() * kTwipsPerPixel, geometry_);

    QWidget* client = centralWidget();
    const int w = client->width();
    const int h = client->height();
    Toolbar1->setGeometry(0, 0, w, kToolbarHeightPx);
    const int statusHeight = std::max(twipsToPixels(255), StatusBar1->sizeHint().height());
    StatusBar1->setGeometry(0, h - statusHeight, w, statusHeight);
    tvwBIG->setGeometry(kTreeLeftPx, kPanesTopPx, twipsToPixels(geometry_.TreeWidth),
                        twipsToPixels(geometry_.TreeHeight));
    txtDebug->setGeometry(twipsToPixels(geometry_.TxtDebugLeft), kPanesTopPx, twipsToPixels(geometry_.TxtDebugWidth),
                          twipsToPixels(geometry_.TxtDebugHeight));
    prgBar->setGeometry(0, twipsToPixels(geometry_.PrgBarTop), twipsToPixels(geometry_.PrgBarWidth),
                        kPrgBarHeightPx);
}

void frmBIG::mnuFileOpen_Click() {
    sArchivePath.clear();
    if (dlgCommonDialog.DialogTitle.isEmpty()) dlgCommonDialog.DialogTitle = QString::fromLatin1(kMenuTitle);
    dlgCommonDialog.CancelError = true;
    try {
        dlgCommonDialog.Flags = platform::ui::kOpenFlagHideReadOnly;
        if (dlgCommonDialog.Filter.isEmpty()) dlgCommonDialog.Filter = QString::fromLatin1(kMenuFilter);
        dlgCommonDialog.FilterIndex = 1;
        dlgCommonDialog.ShowOpen(this);
        if (!dlgCommonDialog.FileName.isEmpty()) {
            sArchivePath = QFile::encodeName(QDir::toNativeSeparators(dlgCommonDialog.FileName)).toStdString();
            dlgCommonDialog.DialogTitle.clear();
            dlgCommonDialog.Filter.clear();
            OpenArchive();
        }
    } catch (const platform::CancelError&) {
    } catch (const std::exception& e) {
        // The open command ends quietly; the reason goes to the terminal for whoever
        // started us from one.
        qWarning("Tarrock: loading %s stopped: %s", sArchivePath.c_str(), e.what());
    }
    flushLog();
    dlgCommonDialog.DialogTitle.clear();
    dlgCommonDialog.Filter.clear();
}

// After a complete load the root is selected; the save commands are on after an SGA
// archive and off after an HW1 archive, which is listed only.
void frmBIG::OpenArchive() {
    const ArchiveKind kind = DetectArchiveKind(sArchivePath);
    sgaArchivePath_.clear();
    {
        TreeBatch batch(*model_);
        if (kind == ArchiveKind::Hw1) {
            if (!ReadHw1Archive(*this, Catalogues.Hw1, tree_, sArchivePath)) return;
        } else {
            if (!ReadSgaArchive(*this, Catalogues.Sga, tree_, sArchivePath)) return;
            sgaArchivePath_ = sArchivePath;
        }
    }
    setSaveButtonsEnabled(kind == ArchiveKind::Sga);
    if (tree_.count() > 0) tree_.select(1);
}

void frmBIG::Toolbar1_ButtonClick(const QString& key) {
    for (const OpenButton& b : kOpenButtons) {
        if (key == QLatin1String(b.Key)) {
            dlgCommonDialog.DialogTitle = QString::fromLatin1(b.Title);
            dlgCommonDialog.Filter = QString::fromLatin1(b.Filter);
            mnuFileOpen_Click();
            return;
        }
    }
    if (key == QLatin1String("SaveSelected"))
        runExtract(
            [this] { ExtractSelected(*this, Catalogues.Sga, tree_, sgaArchivePath_, selectedNodeIndex(), *oZlib); });
    else if (key == QLatin1String("SaveAll"))
        runExtract([this] { ExtractAll(*this, Catalogues.Sga, tree_, sgaArchivePath_, *oZlib); });
}

// Runs an extract command with the open and extract commands off. Input and output
// errors reach the user as a message naming the path and the reason.
template <typename Command>
void frmBIG::runExtract(Command command) {
    if (extracting_) return;
    if (sgaArchivePath_.empty()) {
        logLine(kNoArchiveLine);
        flushLog();
        return;
    }
    extracting_ = true;
    setCommandsEnabled(false);
    try {
        command();
    } catch (const platform::CancelError&) {
    } catch (const platform::IoError& e) {
        message(platform::pathToAnsi(e.path()) + ": " + e.reason());
    } catch (const std::exception& e) {
        message(e.what());
    }
    extracting_ = false;
    setCommandsEnabled(true);
    flushLog();
    if (closeRequested_) mnuFileExit_Click();
}

void frmBIG::setCommandsEnabled(bool enabled) {
    mnuFileOpen->setEnabled(enabled);
    for (const char* key : {"OpenHW1", "OpenBIG", "OpenSGA", "SaveSelected", "SaveAll"})
        toolbarButton(QString::fromLatin1(key))->setEnabled(enabled);
}

// While an extract command runs, closing the window stops it at its next checkpoint; the
// window closes when it has ended.
void frmBIG::closeEvent(QCloseEvent* event) {
    if (extracting_) {
        closeRequested_ = true;
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
}

void frmBIG::mnuFileExit_Click() {
    if (extracting_) {
        closeRequested_ = true;
        return;
    }
    oZlib.reset();
    close();
}

void frmBIG::mnuOptionsDebugToFile_Click() {
    bDebugToFile = !bDebugToFile;
    mnuOptionsDebugToFile->setChecked(bDebugToFile);
}

void frmBIG::mnuHelpAbout_Click() { frmAbout::ShowAbout(); }

int frmBIG::selectedNodeIndex() const {
    return platform::ui::KeyedTreeModel::nodeOfIndex(tvwBIG->currentIndex());
}

void frmBIG::reportStarted() {
    logContent_.clear();
    pendingLog_.clear();
    txtDebug->clear();
    widgetLines_ = 0;
}

void frmBIG::logLine(std::string_view line) {
    logContent_.append(line);
    logContent_.append("\r\n");
    pendingLog_.append(fromAnsi(line));
    if (!flushQueued_) {
        flushQueued_ = true;
        QTimer::singleShot(0, this, [this] { flushLog(); });
    }
}

// Hands the lines appended since the last flush to the widget in one piece.
void frmBIG::flushLog() {
    flushQueued_ = false;
    if (pendingLog_.isEmpty()) return;
    const QString text = pendingLog_.join(QLatin1Char('\n'));
    if (widgetLines_ == 0) txtDebug->setPlainText(text);
    else txtDebug->appendPlainText(text);
    widgetLines_ += pendingLog_.size();
    pendingLog_.clear();
    txtDebug->verticalScrollBar()->setValue(txtDebug->verticalScrollBar()->maximum());
}

void frmBIG::progress(const ViewerProgress& p) {
    progress_ = p;
    showProgress();
}

// The bar runs over the run's steps. A range of one value (0 to 0) shows as empty, or
// full once the step reaches it.
void frmBIG::showProgress() {
    const int last = progress_.LastStep, step = progress_.Step;
    if (last > 0) {
        prgBar->setRange(0, last);
        prgBar->setValue(std::clamp(step, 0, last));
    } else {
        prgBar->setRange(0, 1);
        prgBar->setValue(step >= last && last == 0 ? 1 : 0);
    }
}

void frmBIG::status(std::string_view text) { lblStatus->setText(fromAnsi(text)); }

void frmBIG::setSaveButtonsEnabled(bool enabled) {
    toolbarButton(QStringLiteral("SaveSelected"))->setEnabled(enabled);
    toolbarButton(QStringLiteral("SaveAll"))->setEnabled(enabled);
}

void frmBIG::message(std::string_view text) {
    flushLog();
    platform::ui::messageBox(this, {fromAnsi(text), QStringLiteral("Tarrock"), platform::ui::MessageButtons::Ok,
                                    platform::ui::MessageAnswer::Ok});
}

void frmBIG::checkpoint() {
    flushLog();
    QCoreApplication::processEvents();
    if (closeRequested_) throw platform::CancelError();
}
