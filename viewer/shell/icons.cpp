/*
 * Paints the toolbar's and the program's pictures with QPainter at the moment they are asked for.
 * imageListPicture starts from a transparent square and picks by key which shape helpers run on
 * it. The helpers share the caller's painter and use fixed coordinates in a 32 x 32 square, so
 * their order decides what covers what. programPicture uses the same 32-unit square but scales the
 * painter to the size wanted. QPixmap needs the application object, so call these functions only
 * once it exists.
 */
#include "icons.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace {

QPixmap blank(int size) {
    QPixmap p(size, size);
    // A new pixmap's pixels are undefined; without this fill, whatever the shapes leave uncovered
    // would show garbage.
    p.fill(Qt::transparent);
    return p;
}

// An open folder.
void drawFolder(QPainter& g) {
    g.setPen(QPen(QColor(120, 84, 20), 1));
    QLinearGradient back(0, 6, 0, 26);
    back.setColorAt(0, QColor(250, 214, 110));
    back.setColorAt(1, QColor(222, 168, 52));
    g.setBrush(back);
    QPainterPath tab;
    // Points at .5 put the one-pixel pen on the centre of a pixel row or column. At whole numbers
    // the antialiased outline would blur over two.
    tab.moveTo(2.5, 8.5);
    tab.lineTo(10.5, 8.5);
    tab.lineTo(13.5, 11.5);
    tab.lineTo(27.5, 11.5);
    tab.lineTo(27.5, 26.5);
    tab.lineTo(2.5, 26.5);
    tab.closeSubpath();
    g.drawPath(tab);
    QLinearGradient front(0, 14, 0, 27);
    front.setColorAt(0, QColor(255, 232, 150));
    front.setColorAt(1, QColor(236, 186, 70));
    // The front flap is painted second, so that it covers the back's lower part from y = 15.5
    // down.
    g.setBrush(front);
    QPainterPath flap;
    flap.moveTo(6.5, 15.5);
    flap.lineTo(30.5, 15.5);
    flap.lineTo(26.5, 26.5);
    flap.lineTo(2.5, 26.5);
    flap.closeSubpath();
    g.drawPath(flap);
}

// A small badge with text in the folder's corner.
void drawBadge(QPainter& g, const QString& text, const QColor& colour) {
    // Both widths end at x = 31, so the badge stays at the right edge: one character gives 18 +
    // 13, two give 13 + 18.
    QRectF r(text.size() > 1 ? 13 : 18, 1, text.size() > 1 ? 18 : 13, 13);
    g.setPen(QPen(colour.darker(150), 1));
    g.setBrush(colour);
    // The half-pixel inset keeps the outline sharp and inside r: 18 to 31 becomes 18.5 to 30.5.
    g.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
    QFont f;
    // A size in pixels, not points, keeps the text inside the 13-pixel-high badge whatever the
    // screen's resolution.
    f.setPixelSize(10);
    f.setBold(true);
    g.setFont(f);
    // drawText takes its colour from the pen, which still holds the outline's darker shade here.
    g.setPen(Qt::white);
    g.drawText(r, Qt::AlignCenter, text);
}

// A sheet of paper with a folded corner at x, y.
void drawSheet(QPainter& g, qreal x, qreal y) {
    g.setPen(QPen(QColor(90, 90, 100), 1));
    g.setBrush(Qt::white);
    QPainterPath sheet;
    sheet.moveTo(x + 0.5, y + 0.5);
    sheet.lineTo(x + 10.5, y + 0.5);
    sheet.lineTo(x + 14.5, y + 4.5);
    sheet.lineTo(x + 14.5, y + 18.5);
    sheet.lineTo(x + 0.5, y + 18.5);
    sheet.closeSubpath();
    g.drawPath(sheet);
    g.setPen(QPen(QColor(150, 160, 180), 1));
    // Lines of writing at y + 8.5, 11.5 and 14.5, below the folded corner and above the sheet's
    // lower edge at y + 18.5.
    for (int i = 0; i < 3; ++i) g.drawLine(QPointF(x + 3, y + 8.5 + 3 * i), QPointF(x + 12, y + 8.5 + 3 * i));
}

// A green arrow pointing down into a tray.
void drawSaveArrow(QPainter& g) {
    g.setPen(QPen(QColor(40, 110, 40), 1));
    g.setBrush(QColor(70, 170, 70));
    QPainterPath arrow;
    arrow.moveTo(20.5, 12.5);
    arrow.lineTo(25.5, 12.5);
    arrow.lineTo(25.5, 19.5);
    arrow.lineTo(29.5, 19.5);
    arrow.lineTo(23, 26.5);
    arrow.lineTo(16.5, 19.5);
    arrow.lineTo(20.5, 19.5);
    arrow.closeSubpath();
    g.drawPath(arrow);
    g.setPen(QPen(QColor(60, 60, 70), 2));
    // A two-pixel pen centred on the whole number 30 fills y = 29 to 31 exactly, so no half is
    // needed here.
    g.drawLine(QPointF(13, 30), QPointF(31, 30));
}

// A blue arrow pointing up and out of the sheet at its lower left: open with a program.
void drawOpenArrow(QPainter& g) {
    g.setPen(QPen(QColor(30, 70, 150), 1));
    g.setBrush(QColor(70, 130, 220));
    QPainterPath arrow;
    arrow.moveTo(14.5, 29.5);
    arrow.lineTo(14.5, 23.5);
    arrow.lineTo(22.5, 15.5);
    arrow.lineTo(19.5, 12.5);
    arrow.lineTo(29.5, 12.5);
    arrow.lineTo(29.5, 22.5);
    arrow.lineTo(26.5, 19.5);
    arrow.lineTo(18.5, 27.5);
    arrow.lineTo(18.5, 29.5);
    arrow.closeSubpath();
    g.drawPath(arrow);
}

}  // namespace

QStringList imageListKeys() {
    // Each key here has its branch in imageListPicture; a key added without one would get a blank
    // picture.
    return {QStringLiteral("Open"), QStringLiteral("OpenHW1"), QStringLiteral("OpenBIG"),
            QStringLiteral("OpenSGA"), QStringLiteral("SaveSelected"), QStringLiteral("SaveAll")};
}

QPixmap imageListPicture(const QString& key) {
    QPixmap p = blank(32);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    if (key == QLatin1String("Open")) {
        drawFolder(g);
    } else if (key == QLatin1String("OpenHW1")) {
        drawFolder(g);
        drawBadge(g, QStringLiteral("1"), QColor(40, 90, 180));
    } else if (key == QLatin1String("OpenBIG")) {
        drawFolder(g);
        drawBadge(g, QStringLiteral("2"), QColor(170, 50, 50));
    } else if (key == QLatin1String("OpenSGA")) {
        drawFolder(g);
        drawBadge(g, QStringLiteral("IC"), QColor(40, 130, 80));
    } else if (key == QLatin1String("SaveSelected")) {
        drawSheet(g, 3, 4);
        drawSaveArrow(g);
    } else if (key == QLatin1String("SaveAll")) {
        // Painted back to front, each sheet 3 right and 4 down from the last, so the earlier ones
        // show only at their top and left edges.
        drawSheet(g, 1, 1);
        drawSheet(g, 4, 5);
        drawSheet(g, 7, 9);
        drawSaveArrow(g);
    } else if (key == QLatin1String("ExtractTo")) {
        drawFolder(g);
        drawSaveArrow(g);
    } else if (key == QLatin1String("OpenEntry")) {
        drawSheet(g, 3, 2);
        drawOpenArrow(g);
    }
    // A key that matched no branch leaves the pixmap transparent but still 32 x 32, so isNull()
    // does not detect it.
    return p;
}

QPixmap programPicture(int size) {
    QPixmap p = blank(size);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    // The divisor must be floating-point: size 48 gives 1.5, where whole-number division would
    // give 1. Pens scale too, so at size 64 a one-unit outline is two pixels wide.
    g.scale(size / 32.0, size / 32.0);
    // A crate of stacked archive layers.
    const QColor layers[] = {QColor(60, 90, 160), QColor(80, 130, 200), QColor(120, 170, 230)};
    for (int i = 0; i < 3; ++i) {
        QPainterPath slab;
        // Slab centres lie at y = 20, 14 and 8. Each slab is 10 high but only 6 above the last, so
        // the lowest must be painted first for the upper ones to overlap it.
        qreal y = 20 - i * 6;
        slab.moveTo(16, y - 5);
        slab.lineTo(29, y);
        slab.lineTo(16, y + 5);
        slab.lineTo(3, y);
        slab.closeSubpath();
        g.setPen(QPen(layers[i].darker(160), 1));
        g.setBrush(layers[i]);
        g.drawPath(slab);
    }
    g.setPen(QPen(QColor(250, 210, 90), 2));
    // The strap is drawn last, over the slabs, from the top slab's upper corner (8 - 5 = 3) to
    // just below the bottom slab's lower one (25).
    g.drawLine(QPointF(16, 3), QPointF(16, 28));
    return p;
}
