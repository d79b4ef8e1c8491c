#include "frm_main.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <algorithm>

#include "com.h"
#include "decompiler_binding.h"
#include "message_box.h"
#include "scan.h"
#include "script_kinds.h"
#include "version.h"

namespace {

const char* const kProgramTitle = "Mirelund";

// Twips of the window's design to pixels at 96 dots per inch.
int px(int twips) { return (twips + 7) / 15; }

void place(QWidget* w, int left, int top, int width, int height) {
    w->setGeometry(px(left), px(top), px(width), px(height));
}

// Widens a label whose text is wider than its design box, as far as room allows: up
// to two pixels before the control that follows it on its line. This face of the
// design's font is a little wider than the one the design was drawn with.
void fitText(QLabel* l, const QWidget* next) {
    int needed = l->fontMetrics().horizontalAdvance(l->text().trimmed()) + 1;
    int room = next->x() - 2 - l->x();
    if (needed > l->width()) l->resize(std::min(needed, room), l->height());
}

QString fromNative(const std::string& path) { return QFile::decodeName(QByteArray::fromStdString(path)); }
std::string toNative(const QString& text) { return QFile::encodeName(text).toStdString(); }

QLabel* label(QWidget* parent, const QString& text, bool bold = false) {
    auto* l = new QLabel(text, parent);
    if (bold) {
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
    }
    return l;
}

QString defaultRoot() {
#ifdef _WIN32
    return QStringLiteral("C:\\HW2_Extracted");
#else
    return QDir::toNativeSeparators(QDir::homePath() + "/HW2_Extracted");
#endif
}

// Shows the batch's progress on the window's labels and bar.
class WindowBatchPorts : public mirelund::BatchPorts {
public:
    WindowBatchPorts(frmMain& w, std::function<void(int)> setValue) : w_(w), setValue_(std::move(setValue)) {}
    void showScript(const std::string& fileName, const std::string& fileNumber, const std::string& percent) override {
        w_.FileName->setText(fromNative(fileName));
        w_.FNum->setText(QString::fromStdString(fileNumber));
        w_.Percent->setText(QString::fromStdString(percent));
        // The event loop does not run during the batch: paint now.
        w_.FileName->repaint();
        w_.FNum->repaint();
        w_.Percent->repaint();
    }
    void setProgressValue(int value) override { setValue_(value); }

private:
    frmMain& w_;
    std::function<void(int)> setValue_;
};

}  // namespace

frmMain::frmMain(mirelund::DecompilerFactory create, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      create_(std::move(create)) {
    if (!create_) create_ = [] { return mirelund::createCorvaneDecompiler(); };
    buildControls();
    setTabOrder();
    Form_Load();
}

frmMain::~frmMain() = default;

void frmMain::buildControls() {
    setObjectName("frmMain");
    // The design's 8-point sans serif at 96 dots per inch: 11 pixels of a face of
    // Arial's widths where there is one.
    QFont f = font();
    f.setFamilies({"Nimbus Sans", "Liberation Sans", "Arial", "Helvetica", "DejaVu Sans Condensed"});
    f.setPixelSize(11);
    setFont(f);
    setFixedSize(px(6735), px(8610));

    lblHW2dir = label(this, "Your HW2 extracted Data directory:", true);
    place(lblHW2dir, 120, 120, 3255, 255);
    txtDir = new QLineEdit(defaultRoot(), this);
    place(txtDir, 120, 360, 3615, 315);
    cmdScan = new QPushButton("&Scan for Files", this);
    place(cmdScan, 3840, 240, 1335, 495);
    cmdDecompile = new QPushButton("&Decompile Files", this);
    place(cmdDecompile, 5280, 240, 1335, 495);
    cmdDecompile->setEnabled(false);
    Progress = new QProgressBar(this);
    place(Progress, 120, 840, 5535, 495);
    Progress->setRange(0, 100);
    Progress->setValue(0);
    Progress->setTextVisible(false);
    cmdExit = new QPushButton("E&xit", this);
    place(cmdExit, 5760, 840, 855, 495);

    fraProgress = new QGroupBox("Progress", this);
    place(fraProgress, 120, 1440, 6495, 855);
    lblPerc = label(fraProgress, "Percent Complete: ");
    place(lblPerc, 120, 240, 1335, 255);
    Percent = label(fraProgress, "0%");
    place(Percent, 1560, 240, 495, 255);
    lblFileNum = label(fraProgress, "File Number:");
    place(lblFileNum, 2280, 240, 975, 255);
    FNum = label(fraProgress, "0/0");
    place(FNum, 3360, 240, 1215, 255);
    lblFName = label(fraProgress, "File name:");
    place(lblFName, 120, 480, 735, 255);
    FileName = label(fraProgress, "n/a");
    place(FileName, 960, 480, 5415, 255);
    fitText(lblPerc, Percent);
    fitText(lblFName, FileName);

    lblDirCount = label(this, "0 directories.");
    place(lblDirCount, 120, 2400, 3015, 255);
    lstDir = new QListWidget(this);
    place(lstDir, 120, 2640, 3015, 3570);
    lstDir->setSelectionMode(QAbstractItemView::SingleSelection);
    lblLuaCount = label(this, "0 script files.");
    place(lblLuaCount, 3360, 2400, 3255, 255);
    lstLua = new QListWidget(this);
    place(lstLua, 3360, 2640, 3255, 3570);
    lstLua->setSelectionMode(QAbstractItemView::SingleSelection);

    cmdSelectAll = new QPushButton("&Select All", this);
    place(cmdSelectAll, 4320, 6360, 975, 375);
    cmdDeselectAll = new QPushButton("&Deselect All", this);
    place(cmdDeselectAll, 5400, 6360, 1215, 375);
    lblConvert = label(this, "File types to decompile:", true);
    place(lblConvert, 120, 6480, 2295, 255);

    for (const mirelund::ScriptKind& kind : mirelund::kScriptKinds) {
        auto* box = new QCheckBox(QString::fromLatin1(kind.Caption.data(), static_cast<int>(kind.Caption.size())), this);
        box->setObjectName(QStringLiteral("chk%1").arg(kind.Index));
        place(box, mirelund::kKindColumnLefts[kind.Column - 1], mirelund::kKindRowTops[kind.Row - 1], kind.Width,
              mirelund::kKindBoxHeight);
        chk[kind.Index] = box;
    }

    lblThanks = label(this, "Many thanks to the author of the Corvane decompiler library, which does the real work.");
    place(lblThanks, 120, 8040, 6615, 495);
    lblThanks->setWordWrap(true);

    connect(cmdScan, &QPushButton::clicked, this, &frmMain::cmdScan_Click);
    connect(cmdDecompile, &QPushButton::clicked, this, &frmMain::cmdDecompile_Click);
    connect(cmdSelectAll, &QPushButton::clicked, this, &frmMain::cmdSelectAll_Click);
    connect(cmdDeselectAll, &QPushButton::clicked, this, &frmMain::cmdDeselectAll_Click);
    connect(cmdExit, &QPushButton::clicked, this, &frmMain::cmdExit_Click);
    connect(lstDir, &QListWidget::itemClicked, this, &frmMain::lstDir_Click);
    connect(lstDir, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0) lstDir_Click();
    });
    // The window's cancel button: Esc presses Exit.
    auto* esc = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(esc, &QShortcut::activated, cmdExit, &QPushButton::click);
}

void frmMain::setTabOrder() {
    std::vector<QWidget*> order = {txtDir, cmdDecompile, lstDir, lstLua};
    for (QCheckBox* box : chk) order.push_back(box);
    order.push_back(cmdSelectAll);
    order.push_back(cmdDeselectAll);
    order.push_back(cmdExit);
    order.push_back(cmdScan);
    for (std::size_t i = 1; i < order.size(); ++i) QWidget::setTabOrder(order[i - 1], order[i]);
    Progress->setFocusPolicy(Qt::NoFocus);
}

void frmMain::Form_Load() {
    platform::ui::messageBox(nullptr, {"WARNING: Do not use this program more than once in the same folder or your "
                                       "old *.lua files may be deleted.",
                                       kProgramTitle, platform::ui::MessageButtons::Ok, platform::ui::MessageAnswer::Ok});
    platform::ProgramVersion v = platform::programVersion();
    setWindowTitle(QStringLiteral("%1 v.%2.%3").arg(kProgramTitle).arg(v.Major).arg(v.Minor));
}

void frmMain::setProgressMaximum(int maximum) {
    singleStep_ = maximum == 0;
    Progress->setRange(0, singleStep_ ? 1 : maximum);
}

void frmMain::setProgressValue(int value) {
    Progress->setValue(singleStep_ ? 1 : value);
    Progress->repaint();
}

void frmMain::cmdScan_Click() {
    Progress->setValue(0);
    lstDir->clear();
    lstLua->clear();
    lblDirCount->setText("DirCount");
    lblLuaCount->setText("LuaCount");

    std::vector<std::string> kinds;
    for (QCheckBox* box : chk)
        if (box->isChecked()) kinds.push_back(box->text().toStdString());
    mirelund::ScanResult scan = mirelund::scanForScripts(toNative(txtDir->text()), kinds);

    QStringList dirs, scripts;
    dirs.reserve(static_cast<qsizetype>(scan.Directories.size()));
    for (const std::string& d : scan.Directories) dirs.append(fromNative(d));
    scripts.reserve(static_cast<qsizetype>(scan.Scripts.size()));
    for (const std::string& s : scan.Scripts) scripts.append(fromNative(s));
    {
        QSignalBlocker quiet(lstDir);  // filling the list is not a click
        lstDir->addItems(dirs);
    }
    lstLua->addItems(scripts);
    lblDirCount->setText(QString::fromStdString(mirelund::directoryCountText(scan)));
    lblLuaCount->setText(QString::fromStdString(mirelund::scriptCountText(scan)));

    if (scan.Scripts.empty()) {
        cmdDecompile->setEnabled(false);
    } else {
        setProgressMaximum(static_cast<int>(scan.Scripts.size()) - 1);
        cmdDecompile->setEnabled(true);
    }
}

void frmMain::cmdDecompile_Click() {
    using namespace platform::ui;
    MessageAnswer answer = messageBox(
        this, {"Are you sure you wish to proceed?  If you have run Mirelund in this directory once before then all "
               "of your decompiled scripts will be deleted.",
               "Confirm", MessageButtons::YesNo, MessageAnswer::Yes});
    if (answer != MessageAnswer::Yes) return;

    std::vector<std::string> scripts;
    scripts.reserve(static_cast<std::size_t>(lstLua->count()));
    for (int i = 0; i < lstLua->count(); ++i) scripts.push_back(toNative(lstLua->item(i)->text()));
    BatchTotal = static_cast<std::int32_t>(scripts.size());

    WindowBatchPorts ports(*this, [this](int v) { setProgressValue(v); });
    mirelund::BatchOutcome outcome;
    try {
        outcome = mirelund::runBatch(scripts, Decompiler, create_, ports);
    } catch (const platform::com::ComError& e) {
        messageBox(this, {QStringLiteral("The decompiler could not be started: %1.\nNo script was decompiled.")
                              .arg(QString::fromLocal8Bit(e.what())),
                          kProgramTitle, MessageButtons::Ok, MessageAnswer::Ok});
        return;
    }
    messageBox(this, {QString::fromStdString(mirelund::finishedText(outcome)), "Success!", MessageButtons::Ok,
                      MessageAnswer::Ok});
}

void frmMain::cmdSelectAll_Click() {
    for (QCheckBox* box : chk) box->setChecked(true);
}

void frmMain::cmdDeselectAll_Click() {
    for (QCheckBox* box : chk) box->setChecked(false);
}

void frmMain::lstDir_Click() {
    QListWidgetItem* item = lstDir->currentItem();
    if (item) txtDir->setText(item->text());
}

void frmMain::cmdExit_Click() { close(); }
