#include "frm_about.h"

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

#include "fs.h"
#include "message_box.h"
#include "program_start.h"
#include "registry.h"
#include "text.h"
#include "version.h"

namespace {

QPointer<frmAbout>& theBox() {
    static QPointer<frmAbout> box;
    return box;
}

// Twips to pixels at the dialog's design scale.
int px(int twips) { return (twips * 2 + 15) / 30; }
QRect twipRect(int left, int top, int width, int height) { return QRect(px(left), px(top), px(width), px(height)); }

QString ansi(const std::string& text) { return QString::fromStdString(platform::ansiToUtf8(text)); }

// An ANSI text naming a disk path, as the file system's bytes and as a QString.
std::string nativeBytes(const std::string& ansiPath) {
#ifdef _WIN32
    return ansiPath;
#else
    return platform::ansiToUtf8(ansiPath);
#endif
}
QString ansiPath(const std::string& path) {
#ifdef _WIN32
    return QString::fromLocal8Bit(path);
#else
    return ansi(path);
#endif
}

// The program's picture: an archive crate with a small tree on its face.
QPixmap aboutPicture(int size) {
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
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

frmAbout* frmAbout::openInstance() { return theBox().data(); }

frmAbout* frmAbout::ShowAbout() {
    frmAbout* box = theBox().data();
    if (!box) {
        box = new frmAbout();
        theBox() = box;
        box->Form_Load();
        if (QScreen* screen = QGuiApplication::primaryScreen()) {
            QRect frame = box->frameGeometry();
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
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    setWindowTitle("About Tarrock");
    setFixedSize(px(6735), px(3630));
    QFont face = font();
    face.setPointSizeF(8);
    setFont(face);

    picIcon = new QLabel(this);
    picIcon->setGeometry(twipRect(240, 240, 780, 780));
    picIcon->setPixmap(aboutPicture(picIcon->width()));

    Text1 = new QLineEdit("Tarrock", this);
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
    lblDisclaimer->setText("Tarrock is written and kept up by the Tarrock developers. Work on copies of your "
                           "archives.");

    cmdOK = new QPushButton("OK", this);
    cmdOK->setGeometry(twipRect(5085, 2625, 1467, 345));
    cmdOK->setDefault(true);
    cmdSysInfo = new QPushButton("&System Info...", this);
    cmdSysInfo->setGeometry(twipRect(5100, 3075, 1452, 345));
    cmdSysInfo->setAutoDefault(false);
    setTabOrder(cmdOK, cmdSysInfo);
    cmdOK->setFocus();

    connect(cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
    connect(cmdSysInfo, &QPushButton::clicked, this, [this] { cmdSysInfo_Click(); });
}

void frmAbout::Form_Load() {
    const platform::ProgramVersion v = platform::programVersion();
    lblVersion->setText(QString("Version %1.%2.%3").arg(v.Major).arg(v.Minor).arg(v.Revision));
    const std::string description =
        "Thanks to the modder who first worked out the archive format and wrote a tool for it, and to the "
        "modder who did the same for the first game's archives. Thanks also to the tester who helped fix a "
        "problem with user-made \".BIG\" files.\r\n\r\n"
        "Compression wrapper class by the Tarrock developers.";
    lblDescription->setText(ansi(description).replace("\r\n", "\n"));
}

// OK, Enter and Esc: the box is unloaded (closed and deleted).
void frmAbout::cmdOK_Click() { accept(); }

void frmAbout::cmdSysInfo_Click() { StartSysInfo(); }

void frmAbout::paintEvent(QPaintEvent* event) {
    QDialog::paintEvent(event);
    QPainter p(this);
    // Line1 (1): grey, one pixel, (225, 2430) to (6600, 2430).
    p.fillRect(QRect(QPoint(px(225), px(2430)), QPoint(px(6600), px(2430))), QColor(128, 128, 128));
    // Line1 (0): white, two pixels, (240, 2445) to (6600, 2445).
    p.fillRect(QRect(QPoint(px(240), px(2445)), QPoint(px(6600), px(2445) + 1)), Qt::white);
}

void frmAbout::StartSysInfo() {
    namespace reg = platform::registry;
    std::string sysInfoPath;
    bool named = false;
    bool started = false;
    if (GetKeyValue(reg::kLocalMachine, "SOFTWARE\\Microsoft\\Shared Tools\\MSINFO", "PATH", sysInfoPath)) {
        named = true;
        started = platform::ui::startProgram(ansiPath(sysInfoPath));
    } else if (GetKeyValue(reg::kLocalMachine, "SOFTWARE\\Microsoft\\Shared Tools Location", "MSINFO",
                           sysInfoPath)) {
        named = true;
        const std::string program = platform::nativePath(sysInfoPath + "\\MSINFO32.EXE");
        if (platform::fileExists(nativeBytes(program))) started = platform::ui::startProgram(ansiPath(program));
    }
#ifndef _WIN32
    if (!named) {
        const QString program = platform::ui::findProgramOnPath(kSysInfoProgram);
        if (!program.isEmpty()) started = platform::ui::startProgram(program);
    }
#else
    (void)named;
#endif
    if (!started)
        platform::ui::messageBox(this, {"System Information Is Unavailable At This Time", "Tarrock",
                                        platform::ui::MessageButtons::Ok, platform::ui::MessageAnswer::Ok});
}

bool frmAbout::GetKeyValue(std::int32_t KeyRoot, const std::string& KeyName, const std::string& SubKeyRef,
                           std::string& KeyVal) {
    return platform::registry::getKeyValue(KeyRoot, KeyName, SubKeyRef, KeyVal);
}
