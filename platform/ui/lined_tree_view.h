#pragma once
// A tree view that draws the classic dotted tree lines, root lines included, and
// plus/minus boxes as expanders, whatever the widget style.
#include <QTreeView>

namespace platform::ui {

class LinedTreeView : public QTreeView {
    Q_OBJECT
public:
    explicit LinedTreeView(QWidget* parent = nullptr);

protected:
    void drawBranches(QPainter* painter, const QRect& rect, const QModelIndex& index) const override;
};

}  // namespace platform::ui
