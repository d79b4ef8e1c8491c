/*
 * Presents a KeyedTree to Qt by asking the tree on each call, keeping no copy of the nodes. Each
 * model index carries its node's tree number as internal id, which leads back to the node's
 * parent, children and text. As the tree's observer, the model turns each pair of before and after
 * callbacks into Qt's begin and end calls. In a batch a single reset stands for them all, and the
 * model looks empty until it ends.
 */
#include "keyed_tree_model.h"

#include "text.h"

namespace platform::ui {

KeyedTreeModel::KeyedTreeModel(KeyedTree& tree, QObject* parent) : QAbstractItemModel(parent), tree_(tree) {
    tree_.setObserver(this);
}

// This uses tree_, so the tree must outlive the model.
KeyedTreeModel::~KeyedTreeModel() { tree_.setObserver(nullptr); }

void KeyedTreeModel::beginBatch() {
    // Batches nest: only the outermost one opens the reset, and only its end closes it.
    if (batch_++ == 0) beginResetModel();
}

void KeyedTreeModel::endBatch() {
    // An end without a begin is ignored. The counter is back at 0 before endResetModel(), so views
    // that ask then get the real rows.
    if (batch_ == 0 || --batch_ > 0) return;
    endResetModel();
    // A reset makes a view forget its expanded rows and selection, so both are announced again.
    for (int i = 1; i <= tree_.count(); ++i)
        if (tree_.node(i).Expanded) emit expandRequested(i);
    if (tree_.selected()) emit selectRequested(tree_.selected());
}

void KeyedTreeModel::setColumns(QStringList headers, ColumnData data) {
    beginResetModel();
    headers_ = std::move(headers);
    columnData_ = std::move(data);
    endResetModel();
}

QVariant KeyedTreeModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < headers_.size())
        return headers_[section];
    return {};
}

QModelIndex KeyedTreeModel::indexOfNode(int node) const {
    // A number outside the tree gives the invalid index, which Qt takes for the root.
    if (node < 1 || node > tree_.count()) return {};
    return createIndex(tree_.node(node).Row, 0, quintptr(node));
}

QModelIndex KeyedTreeModel::index(int row, int column, const QModelIndex& parent) const {
    if (batch_ || column < 0 || column >= columnCount() || row < 0) return {};
    const std::vector<int>& children =
        parent.isValid() ? tree_.node(nodeOfIndex(parent)).Children : tree_.topLevel();
    if (row >= int(children.size())) return {};
    // The cells of a row share the node's number and differ only in column.
    return createIndex(row, column, quintptr(children[row]));
}

QModelIndex KeyedTreeModel::parent(const QModelIndex& child) const {
    if (batch_ || !child.isValid()) return {};
    return indexOfNode(tree_.node(nodeOfIndex(child)).Parent);
}

int KeyedTreeModel::rowCount(const QModelIndex& parent) const {
    // Only column 0 has children, matching the column 0 indexes that parent() returns.
    if (batch_ || parent.column() > 0) return 0;
    if (!parent.isValid()) return int(tree_.topLevel().size());
    return int(tree_.node(nodeOfIndex(parent)).Children.size());
}

int KeyedTreeModel::columnCount(const QModelIndex&) const { return headers_.isEmpty() ? 1 : int(headers_.size()); }

bool KeyedTreeModel::hasChildren(const QModelIndex& parent) const {
    return (!parent.isValid() || parent.column() == 0) && rowCount(parent) > 0;
}

QVariant KeyedTreeModel::data(const QModelIndex& index, int role) const {
    if (batch_ || !index.isValid()) return {};
    if (index.column() == 0 && (role == Qt::DisplayRole || role == Qt::ToolTipRole))
        return QString::fromStdString(ansiToUtf8(tree_.node(nodeOfIndex(index)).Text));
    return columnData_ ? columnData_(nodeOfIndex(index), index.column(), role) : QVariant();
}

void KeyedTreeModel::treeAboutToClear() {
    // Within a batch the reset is already open, and a second one must not start inside it.
    if (!batch_) beginResetModel();
}

void KeyedTreeModel::treeCleared() {
    if (!batch_) endResetModel();
}

void KeyedTreeModel::nodeAboutToBeAdded(int parent, int row) {
    if (!batch_) beginInsertRows(indexOfNode(parent), row, row);
}

void KeyedTreeModel::nodeAdded(int) {
    if (!batch_) endInsertRows();
}

void KeyedTreeModel::nodeExpanded(int index) {
    if (!batch_) emit expandRequested(index);
}

void KeyedTreeModel::selectionChanged(int index) {
    if (!batch_) emit selectRequested(index);
}

}  // namespace platform::ui
