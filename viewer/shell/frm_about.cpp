/*
 * Shows the About dialog, of which at most one is open at a time. ShowAbout creates it, fills in
 * its texts through Form_Load and centres it, or brings the open one to the front. The constructor
 * lays out the widgets from measurements in twips, and paintEvent adds the dividing line. The
 * dialog deletes itself when closed, which also empties the shared pointer, so the next ShowAbout
 * starts afresh. The System Info button hands over to startSysInfo and reports a failure in a
 * message box.
 */
#include "frm_about.h"

#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <array>
#include <cstdio>
#include <cstring>

#include "about_box.h"
#include "message_box.h"
#include "program_start.h"
#include "registry.h"
#include "text.h"

namespace {

// A QPointer turns null when its object is deleted, so a closed dialog never leaves a dangling
// pointer here.
QPointer<frmAbout>& theBox() {
    static QPointer<frmAbout> box;
    return box;
}

// Twips to pixels at the dialog's design scale.
int px(int twips) { return (twips * 2 + 15) / 30; }
// px divides by 15 and rounds to the nearest pixel: 780 twips give 52, and 1467 give 98. Position
// and size are rounded separately.
QRect twipRect(int left, int top, int width, int height) { return QRect(px(left), px(top), px(width), px(height)); }

QString ansi(const std::string& text) { return QString::fromStdString(platform::ansiToUtf8(text)); }

// The program's picture: an archive crate with a small tree on its face.
QPixmap aboutPicture(int size) {
    QPixmap pm(size, size);
    // A new QPixmap has undefined contents, so it is cleared before anything is drawn.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // All coordinates below are on a 52-unit square: a size of 52 draws them one to one, a size of
    // 104 doubles them.
    p.scale(size / 52.0, size / 52.0);

    QLinearGradient body(0, 18, 0, 49);
    body.setColorAt(0, QColor(0xD0, 0x8E, 0x2E));
    body.setColorAt(1, QColor(0x8A, 0x56, 0x14));
    p.setPen(QPen(QColor(0x4A, 0x2C, 0x08), 1.5));
    p.setBrush(body);
    p.drawRoundedRect(QRectF(6, 18, 40, 30), 3, 3);

    QPainterPath lid;
    lid.moveTo(3, 19);
    lid.lineTo(9, 8);
    lid.lineTo(43, 8);
    lid.lineTo(49, 19);
    lid.closeSubpath();
    // Drawn after the crate, so that the lid's lower edge at 19 covers the crate's top edge at 18.
    p.setBrush(QColor(0xE8, 0xB4, 0x58));
    p.drawPath(lid);
    p.setPen(QPen(QColor(0x4A, 0x2C, 0x08), 1));
    p.drawLine(QPointF(26, 8), QPointF(26, 19));

    // The tree: a stem with two branches, each ending in a leaf.
    p.setPen(QPen(Qt::white, 2.2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(15, 24), QPointF(15, 41));
    p.drawLine(QPointF(15, 30), QPointF(23, 30));
    p.drawLine(QPointF(15, 41), QPointF(23, 41));
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawRect(QRectF(11.5, 21, 7, 5));
    p.setBrush(QColor(0xFF, 0xF2, 0xD0));
    p.drawRect(QRectF(24, 27, 14, 6));
    p.drawRect(QRectF(24, 38, 14, 6));
    return pm;
}

}  // namespace

// Null when no dialog is open; unlike ShowAbout it never creates one.
frmAbout* frmAbout::openInstance() { return theBox().data(); }

frmAbout* frmAbout::ShowAbout() {
    frmAbout* box = theBox().data();
    // Only a new dialog is filled and centred; one that is already open stays where the user moved
    // it.
    if (!box) {
        box = new frmAbout();
        theBox() = box;
        box->Form_Load();
        if (QScreen* screen = QGuiApplication::primaryScreen()) {
            QRect frame = box->frameGeometry();
            // The available geometry leaves out areas such as the taskbar, so the dialog is
            // centred in the space left for windows.
            frame.moveCenter(screen->availableGeometry().center());
            box->move(frame.topLeft());
        }
    }
    box->show();
    box->raise();
    box->activateWindow();
    return box;
}

frmAbout::frmAbout() : QDialog(nullptr, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                                            Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint) {
    // Nobody else frees the dialog, which has no parent. It must therefore be created with new, as
    // ShowAbout does.
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    setWindowTitle(kAboutCaption);
    setFixedSize(px(6735), px(3630));
    QFont face = font();
    face.setPointSizeF(8);
    setFont(face);

    picIcon = new QLabel(this);
    picIcon->setGeometry(twipRect(240, 240, 780, 780));
    picIcon->setPixmap(aboutPicture(picIcon->width()));

    // A read-only line edit lets the user select and copy the title. Without a frame and with the
    // window's colour as its background it looks like a label.
    Text1 = new QLineEdit(kAboutTitle, this);
    Text1->setGeometry(twipRect(1080, 240, 5535, 495));
    Text1->setReadOnly(true);
    Text1->setFrame(false);
    Text1->setFocusPolicy(Qt::ClickFocus);  // skipped by the Tab key
    QFont title("MS Sans Serif");
    title.setStyleHint(QFont::SansSerif);
    title.setPointSizeF(13.5);
    title.setBold(true);
    Text1->setFont(title);
    QPalette facePalette = Text1->palette();
    facePalette.setColor(QPalette::Base, palette().color(QPalette::Window));
    Text1->setPalette(facePalette);

    QPalette black = palette();
    black.setColor(QPalette::WindowText, Qt::black);
    lblVersion = new QLabel(this);
    lblVersion->setGeometry(twipRect(1050, 780, 5535, 225));
    lblDescription = new QLabel(this);
    lblDescription->setGeometry(twipRect(1050, 1125, 5535, 1170));
    lblDescription->setWordWrap(true);
    lblDescription->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lblDescription->setPalette(black);
    lblDisclaimer = new QLabel(this);
    lblDisclaimer->setGeometry(twipRect(240, 2625, 4695, 825));
    lblDisclaimer->setWordWrap(true);
    lblDisclaimer->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lblDisclaimer->setPalette(black);
    lblDisclaimer->setText(ansi(aboutDisclaimerText()));

    cmdOK = new QPushButton("OK", this);
    cmdOK->setGeometry(twipRect(5085, 2625, 1467, 345));
    cmdOK->setDefault(true);
    cmdSysInfo = new QPushButton("&System Info...", this);
    cmdSysInfo->setGeometry(twipRect(5100, 3075, 1452, 345));
    // An auto-default button would become the default on getting the focus and take the Enter key;
    // this way Enter stays with OK.
    cmdSysInfo->setAutoDefault(false);
    setTabOrder(cmdOK, cmdSysInfo);
    cmdOK->setFocus();

    connect(cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
    connect(cmdSysInfo, &QPushButton::clicked, this, [this] { cmdSysInfo_Click(); });
}

// Run once by ShowAbout before the dialog is first shown; until then the version and description
// labels are empty. CR LF is reduced to the plain line feed that a label breaks lines at.
void frmAbout::Form_Load() {
    lblVersion->setText(ansi(aboutVersionText()));
    lblDescription->setText(ansi(aboutDescriptionText()).replace("\r\n", "\n"));
}

// OK, Enter and Esc: the box is unloaded (closed and deleted).
void frmAbout::cmdOK_Click() { accept(); }

void frmAbout::cmdSysInfo_Click() { StartSysInfo(); }

// The base class paints first, so the lines stay on top. A QRect built from two points includes
// both, so equal rows give a height of one pixel: the grey line is on row 162, the white one on
// rows 163 and 164, which together look like an engraved groove.
void frmAbout::paintEvent(QPaintEvent* event) {
    QDialog::paintEvent(event);
    QPainter p(this);
    // Line1 (1): grey, one pixel, (225, 2430) to (6600, 2430).
    p.fillRect(QRect(QPoint(px(225), px(2430)), QPoint(px(6600), px(2430))), QColor(128, 128, 128));
    // Line1 (0): white, two pixels, (240, 2445) to (6600, 2445).
    p.fillRect(QRect(QPoint(px(240), px(2445)), QPoint(px(6600), px(2445) + 1)), Qt::white);
}

// Supplies two ways to start the program, each returning whether it worked. The order and choice
// are left to startSysInfo; the message box appears only when that returns false.
void frmAbout::StartSysInfo() {
    const auto start = [](const std::string& path) {
        return platform::ui::startProgram(QFile::decodeName(QByteArray::fromStdString(path)));
    };
    // Off Windows there is no such registry: the first kSysInfoProgram on the PATH.
    const auto onThePath = [] {
        // An empty result means the program was not found, and then no start is tried.
        const QString program = platform::ui::findProgramOnPath(kSysInfoProgram);
        return !program.isEmpty() && platform::ui::startProgram(program);
    };
    if (!startSysInfo(start, onThePath))
        platform::ui::messageBox(this, {kSysInfoUnavailable, kAboutTitle, platform::ui::MessageButtons::Ok,
                                        platform::ui::MessageAnswer::Ok});
}

bool frmAbout::GetKeyValue(std::int32_t KeyRoot, const std::string& KeyName, const std::string& SubKeyRef,
                           std::string& KeyVal) {
    return platform::registry::getKeyValue(KeyRoot, KeyName, SubKeyRef, KeyVal);
}
