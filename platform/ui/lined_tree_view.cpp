/*
 * Draws the branch area of each row itself. It starts with the item's own dotted connector, then
 * climbs through the ancestors, one indentation further left each time, and paints the expander
 * box last so that it covers the lines.
 */
#include "lined_tree_view.h"

#include <QPainter>

namespace platform::ui {

LinedTreeView::LinedTreeView(QWidget* parent) : QTreeView(parent) {
    setRootIsDecorated(true);
    setIndentation(19);
}

void LinedTreeView::drawBranches(QPainter* painter, const QRect& rect, const QModelIndex& index) const {
    const int indent = indentation();
    const int midY = rect.top() + rect.height() / 2;
    const bool lastSibling = !index.sibling(index.row() + 1, 0).isValid();
    const bool firstRoot = !index.parent().isValid() && index.row() == 0;
    // With an indentation of 19 and a right edge of 56, x is 38 and the vertical line stands at
    // 47.
    int x = rect.right() + 1 - indent;  // the column of this item's own line
    const int cx = x + indent / 2;

    painter->save();
    QPen pen(palette().color(QPalette::Dark));
    pen.setStyle(Qt::DotLine);
    painter->setPen(pen);
    // The first root has nothing above it and a last sibling nothing below, so their lines begin
    // or end at mid-row.
    painter->drawLine(cx, firstRoot ? midY : rect.top(), cx, lastSibling ? midY : rect.bottom());
    painter->drawLine(cx, midY, x + indent - 2, midY);
    // Lines of the ancestors that have siblings below.
    int ax = x - indent;
    for (QModelIndex a = index.parent(); a.isValid(); a = a.parent(), ax -= indent)
        if (a.sibling(a.row() + 1, 0).isValid()) painter->drawLine(ax + indent / 2, rect.top(), ax + indent / 2, rect.bottom());

    if (model()->hasChildren(index)) {
        const QRect box(cx - 4, midY - 4, 8, 8);
        painter->setPen(QPen(palette().color(QPalette::Dark)));
        painter->setBrush(palette().color(QPalette::Base));
        painter->drawRect(box);
        painter->setPen(QPen(palette().color(QPalette::Text)));
        painter->drawLine(box.left() + 2, midY, box.right() - 2, midY);
        // The extra upright stroke turns the minus into a plus while the item is collapsed.
        if (!isExpanded(index)) painter->drawLine(cx, box.top() + 2, cx, box.bottom() - 2);
    }
    painter->restore();
}

}  // namespace platform::ui
