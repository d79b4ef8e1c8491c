/*
 * Paints a small document icon onto a transparent pixmap, working in a 32 by 32 grid that one
 * scale maps to the size asked for. Page, fold, text lines and arrow are painted in that order,
 * since each later shape covers what lies under it.
 */
#include "mirelund_picture.h"

#include <QPainter>
#include <QPainterPath>

QPixmap mirelundPicture(int size) {
    QPixmap p(size, size);
    p.fill(Qt::transparent);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    // Pen widths are scaled too: at size 64 the factor is 2 and the page's outline of 1 becomes 2
    // pixels.
    g.scale(size / 32.0, size / 32.0);

    // The page, its corner folded.
    QPainterPath page;
    page.moveTo(5.5, 2.5);
    page.lineTo(20.5, 2.5);
    page.lineTo(26.5, 8.5);
    page.lineTo(26.5, 29.5);
    page.lineTo(5.5, 29.5);
    page.closeSubpath();
    g.setPen(QPen(QColor(60, 70, 90), 1));
    g.setBrush(QColor(250, 250, 245));
    g.drawPath(page);
    QPainterPath fold;
    fold.moveTo(20.5, 2.5);
    fold.lineTo(20.5, 8.5);
    fold.lineTo(26.5, 8.5);
    g.setBrush(QColor(215, 220, 230));
    g.drawPath(fold);

    // Lines of source, indented as a block.
    const struct {
        qreal Left, Right, Y;
        QColor Colour;
    } lines[] = {
        {8.5, 17, 7.5, QColor(40, 80, 170)},  {10.5, 23, 11.5, QColor(90, 90, 100)},
        {10.5, 20, 15, QColor(190, 90, 30)},  {8.5, 14, 18.5, QColor(40, 80, 170)},
    };
    for (const auto& l : lines) {
        g.setPen(QPen(l.Colour, 2, Qt::SolidLine, Qt::RoundCap));
        g.drawLine(QPointF(l.Left, l.Y), QPointF(l.Right, l.Y));
    }

    // A green arrow turning back: compiled code becomes source again.
    g.setPen(QPen(QColor(40, 130, 60), 2.5, Qt::SolidLine, Qt::RoundCap));
    g.setBrush(Qt::NoBrush);
    // Qt takes sixteenths of a degree: from nine o'clock, 270 degrees clockwise, to the bottom at
    // (19, 27.5), where the head sits.
    g.drawArc(QRectF(14, 18.5, 10, 9), 180 * 16, -270 * 16);
    QPainterPath head;  // at the arc's end, pointing along it
    head.moveTo(14.5, 27.5);
    head.lineTo(19.5, 24);
    head.lineTo(19.5, 31);
    head.closeSubpath();
    g.setPen(Qt::NoPen);
    g.setBrush(QColor(40, 130, 60));
    g.drawPath(head);
    return p;
}
