/*
 * Puts the main window on the screen and joins its controls to a WindowLogic object, which holds
 * the state and decides what each action does. Clicks and edits are passed to the logic, and the
 * logic's state comes back through stateChanged, which copies the parts named by its change bits
 * into the controls. Messages and the folder dialog are also asked for through this class, with
 * texts converted between QString and native byte strings on the way. Signals from the batch
 * thread are queued to the window's thread before anything is delivered. The controls must exist
 * before the logic starts, since the calls it makes back to the window use them.
 */
#include "frm_main.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFile>
#include <QFontInfo>
#include <QGroupBox>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QStyle>
#include <QStyledItemDelegate>
#include <algorithm>

#include "folder_dialog.h"
#include "frm_main_layout.h"
#include "message_box.h"
#include "script_kinds.h"

namespace L = mirelund::layout;
using mirelund::Command;

namespace {

// The layout is kept in its own units, so each edge is converted by itself. The position is
// relative to the widget's parent, which for the progress labels is the group box.
void place(QWidget* w, const L::Place& p) {
    w->setGeometry(L::pixels(p.Left), L::pixels(p.Top), L::pixels(p.Width), L::pixels(p.Height));
}

// decodeName here and encodeName in toNative are opposite conversions, so a path taken from a
// control goes back to the logic in the encoding used for file names.
QString fromNative(const std::string& text) { return QFile::decodeName(QByteArray::fromStdString(text)); }
QString fromNative(std::string_view text) {
    return QFile::decodeName(QByteArray(text.data(), static_cast<qsizetype>(text.size())));
}
std::string toNative(const QString& text) { return QFile::encodeName(text).toStdString(); }

// A one-line label that shows its text elided in the middle when the text is wider
// than the label, and the whole text as its tool tip then. text() stays the whole text.
class MiddleElidedLabel : public QLabel {
public:
    using QLabel::QLabel;

protected:
    // The eliding is worked out at each paint, so a new text, font or width needs no extra call.
    // QLabel's own painting is not used, which is why the colour and alignment are applied by
    // hand.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const QRect room = contentsRect();
        const QString shown = fontMetrics().elidedText(text(), Qt::ElideMiddle, room.width());
        setToolTip(shown == text() ? QString() : text());
        painter.setPen(palette().color(foregroundRole()));
        painter.drawText(room, int(alignment()), shown);
    }
};

// Items no wider than the list's viewport, so that the view elides their texts (in the
// middle, keeping the file name) instead of scrolling sideways.
class ViewportWideDelegate : public QStyledItemDelegate {
public:
    ViewportWideDelegate(QListWidget* list) : QStyledItemDelegate(list), list_(list) {}
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        // The viewport's width is read at each call, because it shrinks when the vertical scroll
        // bar appears.
        size.setWidth(std::min(size.width(), list_->viewport()->width()));
        return size;
    }

private:
    QListWidget* list_;
};

QListWidget* pathList(QWidget* parent) {
    auto* list = new QListWidget(parent);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setTextElideMode(Qt::ElideMiddle);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setUniformItemSizes(true);
    list->setItemDelegate(new ViewportWideDelegate(list));
    return list;
}

// The bold font starts from an empty QFont instead of the label's current one, so the sizes that
// applyFont tries later still reach the label.
QLabel* label(QWidget* parent, const QString& text, bool bold = false) {
    auto* l = new QLabel(text, parent);
    if (bold) {
        QFont f;  // only the weight is the label's own: the rest follows the window
        f.setBold(true);
        l->setFont(f);
    }
    return l;
}

// The design's 8-point sans serif at 96 dots per inch: 11 pixels of a face of Arial's
// widths where there is one.
QFont designFont(const QFont& base) {
    QFont f = base;
    // Qt takes the first family in this list that is installed; the base font's own family is the
    // last resort.
    f.setFamilies({"Nimbus Sans", "Liberation Sans", "Arial", "Helvetica", "DejaVu Sans Condensed", base.family()});
    // 8 points are 8/72 inch, which at 96 dots per inch is 10.67 pixels, rounded to 11. A size in
    // pixels keeps the text in step with a layout that is also in pixels.
    f.setPixelSize(11);
    return f;
}

// The smallest font the window makes its texts fit with.
constexpr int kSmallestPixelSize = 8;

}  // namespace

// CustomizeWindowHint switches off the default title bar buttons, so only the hints listed here
// apply and there is no minimize or maximize button. The logic receives this window as its view
// while the controls do not exist yet; it is not started until they do.
frmMain::frmMain(mirelund::DecompilerFactory create, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      logic_(std::make_unique<mirelund::WindowLogic>(static_cast<mirelund::WindowView&>(*this), std::move(create))) {
    buildControls();
    // Needs the finished controls, because the font size is chosen by measuring their texts.
    applyFont(designFont(font()));
    setTabOrder();
    logic_->start();  // Form_Load: the warning comes before the window
    setWindowTitle(QString::fromStdString(mirelund::WindowLogic::caption()));
    // All change bits together bring every control into line with the state once, whatever the
    // logic reported while starting.
    stateChanged(mirelund::kRootChanged | mirelund::kKindsChanged | mirelund::kListsChanged |
                 mirelund::kProgressChanged | mirelund::kCommandsChanged);
}

frmMain::~frmMain() {
    logic_.reset();  // a running batch ends while the window can still take its calls
}

void frmMain::buildControls() {
    setObjectName("frmMain");
    // The controls sit at fixed places with no layout manager to move them, so the window's size
    // is fixed as well.
    setFixedSize(L::pixels(L::kClientWidth), L::pixels(L::kClientHeight));

    lblHW2dir = label(this, "Your HW2 extracted Data directory:", true);
    txtDir = new QLineEdit(this);
    cmdBrowse = new QPushButton("&Browse...", this);
    cmdBrowse->setToolTip("Choose the folder in a dialog");
    cmdScan = new QPushButton("&Scan for Files", this);
    cmdDecompile = new QPushButton("&Decompile Files", this);
    Progress = new QProgressBar(this);
    Progress->setTextVisible(false);
    cmdExit = new QPushButton("E&xit", this);

    fraProgress = new QGroupBox("Progress", this);
    // These labels are children of the group box, so their coordinates count from its corner and
    // not from the window's.
    lblPerc = label(fraProgress, "Percent Complete: ");
    Percent = label(fraProgress, "0%");
    lblFileNum = label(fraProgress, "File Number:");
    FNum = label(fraProgress, "0/0");
    lblFName = label(fraProgress, "File name:");
    FileName = new MiddleElidedLabel("n/a", fraProgress);

    lblDirCount = label(this, "0 directories.");
    lstDir = pathList(this);
    lblLuaCount = label(this, "0 script files.");
    lstLua = pathList(this);

    cmdSelectAll = new QPushButton("&Select All", this);
    cmdDeselectAll = new QPushButton("&Deselect All", this);
    lblConvert = label(this, "File types to decompile:", true);
    for (const mirelund::ScriptKind& kind : mirelund::kScriptKinds) {
        auto* box = new QCheckBox(QString::fromLatin1(kind.Caption.data(), static_cast<int>(kind.Caption.size())), this);
        box->setObjectName(QStringLiteral("chk%1").arg(kind.Index));
        // kind.Index picks the slot here, the entry in the state's Checked and the argument of
        // setKindChecked, so the three must keep the same numbering.
        chk[static_cast<std::size_t>(kind.Index)] = box;
        // The index is captured by value, as the loop's kind is gone by the time a box is toggled.
        // toggled also fires for changes made in code, which is why stateChanged blocks it.
        connect(box, &QCheckBox::toggled, this,
                [this, i = static_cast<std::size_t>(kind.Index)](bool on) { logic_->setKindChecked(i, on); });
    }
    lblThanks = label(this, "Many thanks to the author of the Corvane decompiler library, which does the real work.");
    lblThanks->setWordWrap(true);

    // textChanged also fires when stateChanged sets a different text, so the logic then gets its
    // own text back through setRootText.
    connect(txtDir, &QLineEdit::textChanged, this, [this](const QString& text) { logic_->setRootText(toNative(text)); });
    connect(cmdBrowse, &QPushButton::clicked, this, &frmMain::cmdBrowse_Click);
    connect(cmdScan, &QPushButton::clicked, this, &frmMain::cmdScan_Click);
    connect(cmdDecompile, &QPushButton::clicked, this, &frmMain::cmdDecompile_Click);
    connect(cmdSelectAll, &QPushButton::clicked, this, &frmMain::cmdSelectAll_Click);
    connect(cmdDeselectAll, &QPushButton::clicked, this, &frmMain::cmdDeselectAll_Click);
    connect(cmdExit, &QPushButton::clicked, this, &frmMain::cmdExit_Click);
    // Both signals are needed: a click on the row that is already current gives only itemClicked,
    // and moving with the arrow keys gives only currentRowChanged. A click on another row gives
    // both, so the directory is then chosen twice. Row -1 means that no row is current.
    connect(lstDir, &QListWidget::itemClicked, this, &frmMain::lstDir_Click);
    connect(lstDir, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0) lstDir_Click();
    });
    // The window's cancel button: Esc presses Exit.
    auto* esc = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    // click() does nothing on a disabled button, so Esc works only while Exit is enabled.
    connect(esc, &QShortcut::activated, cmdExit, &QPushButton::click);
}

// Tries ever smaller sizes until fitTexts accepts one. From 11 pixels that is at most 11, 10, 9
// and 8; at 8 the loop stops even if some text still does not fit. QFontInfo gives the size really
// in use, which a font set in points does not hold as pixels.
void frmMain::applyFont(const QFont& f) {
    QFont font = f;
    for (int size = QFontInfo(f).pixelSize();; --size) {
        font.setPixelSize(size);
        setFont(font);
        if (fitTexts() || size <= kSmallestPixelSize) break;
    }
}

// Returns whether all measured texts fit in the current font. Each pass first puts the controls
// back to their design places, since the pass before may have widened some of them for a larger
// font.
bool frmMain::fitTexts() {
    place(lblHW2dir, L::lblHW2dir);
    place(txtDir, L::txtDir);
    place(cmdBrowse, L::cmdBrowse);
    place(cmdScan, L::cmdScan);
    place(cmdDecompile, L::cmdDecompile);
    place(Progress, L::Progress);
    place(cmdExit, L::cmdExit);
    place(fraProgress, L::fraProgress);
    place(lblPerc, L::lblPerc);
    place(Percent, L::Percent);
    place(lblFileNum, L::lblFileNum);
    place(FNum, L::FNum);
    place(lblFName, L::lblFName);
    place(FileName, L::FileName);
    place(lblDirCount, L::lblDirCount);
    place(lstDir, L::lstDir);
    place(lblLuaCount, L::lblLuaCount);
    place(lstLua, L::lstLua);
    place(cmdSelectAll, L::cmdSelectAll);
    place(cmdDeselectAll, L::cmdDeselectAll);
    place(lblConvert, L::lblConvert);
    place(lblThanks, L::lblThanks);
    // Column and Row count from 1 while the position arrays count from 0, so column 1 uses the
    // first left edge.
    for (const mirelund::ScriptKind& kind : mirelund::kScriptKinds)
        place(chk[static_cast<std::size_t>(kind.Index)],
              {mirelund::kKindColumnLefts[kind.Column - 1], mirelund::kKindRowTops[kind.Row - 1], kind.Width,
               mirelund::kKindBoxHeight});

    bool fits = true;
    // w grows to needed pixels, up to two pixels before the x coordinate end.
    auto widen = [&](QWidget* w, int needed, int end) {
        // With a control at x 100, 80 wide, needing 120 and its neighbour at 200, the width
        // becomes min(120, 98) = 98. That is still less than 120, so the pass fails and applyFont
        // tries a smaller size.
        if (needed > w->width()) w->resize(std::min(needed, end - 2 - w->x()), w->height());
        fits = fits && needed <= w->width() && w->fontMetrics().height() <= w->height();
    };
    auto textWidth = [](const QWidget* w, const QString& text) { return w->fontMetrics().horizontalAdvance(text) + 1; };
    // A label with the widest text it shows, before the control that follows on its line.
    auto fitLabel = [&](QLabel* l, const QString& widest, int end) { widen(l, textWidth(l, widest.trimmed()), end); };
    const int frameRight = fraProgress->contentsRect().right();
    // Widening changes only a control's width, never its x, so the limits taken from neighbours
    // hold in whatever order these calls run.
    fitLabel(lblHW2dir, lblHW2dir->text(), cmdScan->x());
    fitLabel(lblPerc, lblPerc->text(), Percent->x());
    fitLabel(Percent, "100%", lblFileNum->x());
    fitLabel(lblFileNum, lblFileNum->text(), FNum->x());
    // The texts written with eights stand for the longest ones planned for, with counts of up to
    // four digits. The fit is not repeated when stateChanged later sets the real texts. The limit
    // is the group box's inner edge, in the same coordinates as the label.
    fitLabel(FNum, "8888/8888", frameRight);
    fitLabel(lblFName, lblFName->text(), FileName->x());
    fitLabel(lblDirCount, "8888 directories. 8 unreadable.", lblLuaCount->x());
    fitLabel(lblLuaCount, "8888 script files.", width());
    fitLabel(lblConvert, lblConvert->text(), cmdSelectAll->x());
    // This label wraps, so its height at the given width is what has to fit.
    fits = fits && lblThanks->heightForWidth(lblThanks->width()) <= lblThanks->height();

    // Buttons are only tested and never widened. The ampersand marks the shortcut letter and is
    // not drawn, so it is taken out before measuring.
    for (QPushButton* b : {cmdBrowse, cmdScan, cmdDecompile, cmdExit, cmdSelectAll, cmdDeselectAll}) {
        int margin = b->style()->pixelMetric(QStyle::PM_ButtonMargin, nullptr, b);
        fits = fits && textWidth(b, QString(b->text()).remove('&')) + margin <= b->width();
    }
    // A kind box may grow up to the next box of its row.
    for (QCheckBox* box : chk) {
        // The limit starts at the window's right edge and drops to the nearest box on the right:
        // for a box at x 10 with others at 150 and 290 in its row, it ends at 150. Boxes of one
        // row are recognized by their equal y, which place gave them from the same row top.
        int end = width();
        for (QCheckBox* other : chk)
            if (other->y() == box->y() && other->x() > box->x()) end = std::min(end, other->x());
        // The size hint covers the tick box and its spacing as well as the caption.
        widen(box, box->sizeHint().width(), end);
    }
    return fits;
}

void frmMain::setTabOrder() {
    std::vector<QWidget*> order = {txtDir, cmdDecompile, lstDir, lstLua};
    for (QCheckBox* box : chk) order.push_back(box);
    order.push_back(cmdSelectAll);
    order.push_back(cmdDeselectAll);
    order.push_back(cmdBrowse);
    order.push_back(cmdExit);
    order.push_back(cmdScan);
    // Each call puts the second widget right after the first, so the chain has to be built from
    // front to back. The QWidget:: prefix is needed because this class's own setTabOrder hides the
    // static one.
    for (std::size_t i = 1; i < order.size(); ++i) QWidget::setTabOrder(order[i - 1], order[i]);
    Progress->setFocusPolicy(Qt::NoFocus);
}

// Only the bits say what changed; the values are read from the logic's state at the time of the
// call. The bits are independent and may be combined.
void frmMain::stateChanged(unsigned changes) {
    const mirelund::WindowState& s = logic_->state();
    if (changes & mirelund::kRootChanged) txtDir->setText(fromNative(s.RootText));
    if (changes & mirelund::kKindsChanged) {
        for (std::size_t i = 0; i < chk.size(); ++i) {
            // Without the blocker, setChecked would emit toggled and send the state straight back
            // to setKindChecked.
            QSignalBlocker quiet(chk[i]);
            chk[i]->setChecked(s.Checked[i]);
        }
    }
    if (changes & mirelund::kListsChanged) {
        auto fill = [this](QListWidget* list, const std::vector<std::string>& entries) {
            QSignalBlocker quiet(list);  // filling the list is not a click
            list->clear();
            for (const std::string& entry : entries) {
                // The list given to the constructor adds the item at its end and owns it, so
                // clear() deletes it. Rows therefore keep the order of the entries, which
                // lstDir_Click relies on when it passes a row as an index.
                auto* item = new QListWidgetItem(fromNative(logic_->belowRoot(entry)), list);
                // The row shows the path below the root, perhaps elided, so the tool tip gives the
                // whole one.
                item->setToolTip(fromNative(entry));
            }
        };
        fill(lstDir, s.Directories);
        fill(lstLua, s.Scripts);
        lblDirCount->setText(fromNative(s.DirCountText));
        lblLuaCount->setText(fromNative(s.LuaCountText));
    }
    if (changes & mirelund::kProgressChanged) {
        Percent->setText(fromNative(s.PercentText));
        FNum->setText(fromNative(s.FileNumberText));
        FileName->setText(fromNative(s.FileNameText));
        // The range has to come first, because QProgressBar ignores a value outside its current
        // range.
        Progress->setRange(0, s.BarMaximum);
        Progress->setValue(s.BarValue);
    }
    if (changes & mirelund::kCommandsChanged) {
        // Read-only instead of disabled, so that the path can still be selected and copied.
        txtDir->setReadOnly(!logic_->isEnabled(Command::EditRoot));
        cmdBrowse->setEnabled(logic_->isEnabled(Command::Browse));
        cmdScan->setEnabled(logic_->isEnabled(Command::Scan));
        cmdDecompile->setEnabled(logic_->isEnabled(Command::Decompile));
        cmdSelectAll->setEnabled(logic_->isEnabled(Command::SelectAll));
        cmdDeselectAll->setEnabled(logic_->isEnabled(Command::DeselectAll));
        for (QCheckBox* box : chk) box->setEnabled(logic_->isEnabled(Command::TickKind));
        // The list itself stays enabled, so it can still be scrolled while no directory may be
        // chosen.
        lstDir->setSelectionMode(logic_->isEnabled(Command::ChooseDirectory) ? QAbstractItemView::SingleSelection
                                                                             : QAbstractItemView::NoSelection);
        cmdExit->setEnabled(logic_->isEnabled(Command::Exit));
    }
}

mirelund::MessageAnswer frmMain::showMessage(const mirelund::Message& message) {
    using namespace platform::ui;
    MessageBoxRequest request;
    request.Text = fromNative(message.Text);
    request.Title = fromNative(message.Title);
    request.Buttons = message.Buttons == mirelund::MessageButtons::YesNo ? MessageButtons::YesNo : MessageButtons::Ok;
    request.Default = message.Default == mirelund::MessageAnswer::No ? MessageAnswer::No : MessageAnswer::Yes;
    // The line above can only give Yes or No, and a box with a lone OK button has neither, so its
    // default is replaced.
    if (request.Buttons == MessageButtons::Ok) request.Default = MessageAnswer::Ok;
    for (const std::string& line : message.Details) request.Details << fromNative(line);
    // While the logic starts in the constructor the window is not visible yet, so a message shown
    // then gets no parent.
    switch (messageBox(isVisible() ? this : nullptr, request)) {
    case MessageAnswer::Yes: return mirelund::MessageAnswer::Yes;
    case MessageAnswer::No: return mirelund::MessageAnswer::No;
    // Any answer other than Yes or No is reported as Ok.
    default: return mirelund::MessageAnswer::Ok;
    }
}

std::optional<std::string> frmMain::chooseFolder(const std::string& title, const std::string& start) {
    std::optional<QString> folder = platform::ui::chooseFolder(this, {fromNative(title), fromNative(start)});
    // A dialog left without a choice stays distinct from a path: the caller gets no value, not an
    // empty string.
    if (!folder) return std::nullopt;
    return toNative(*folder);
}

// The queued call returns at once, so the batch thread does not wait for the window. With this
// object as its context, a call still waiting when the window is destroyed is dropped.
void frmMain::eventsWaiting() {
    // From the batch thread: the window's thread delivers, in order.
    QMetaObject::invokeMethod(this, [this] { logic_->deliverEvents(); }, Qt::QueuedConnection);
}

void frmMain::cmdBrowse_Click() { logic_->browse(); }
void frmMain::cmdScan_Click() { logic_->scan(); }
void frmMain::cmdDecompile_Click() { logic_->decompile(); }
void frmMain::cmdSelectAll_Click() { logic_->selectAll(); }
void frmMain::cmdDeselectAll_Click() { logic_->deselectAll(); }

void frmMain::lstDir_Click() {
    int row = lstDir->currentRow();
    // The row is used as the index into the state's Directories, which stateChanged filled in the
    // same order.
    if (row >= 0) logic_->chooseDirectory(static_cast<std::size_t>(row));
}

// Going through close() lets the button and Esc meet the same test in closeEvent as the title
// bar's close button.
void frmMain::cmdExit_Click() { close(); }

// The logic is asked at each attempt to close. When exit() returns false the event is ignored and
// the window stays open, so the user has to close it again later.
void frmMain::closeEvent(QCloseEvent* event) {
    // A batch cannot be interrupted: the window stays until it ends.
    if (logic_->exit()) {
        event->accept();
    } else {
        event->ignore();
    }
}
