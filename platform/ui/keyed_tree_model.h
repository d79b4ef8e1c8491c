#pragma once
// Shows a KeyedTree in a Qt item view without copying it into widget items. Texts
// are decoded from code page 1252 when the view asks for them. Between beginBatch()
// and endBatch() changes are not signalled one by one; endBatch() resets the view.
#include <QAbstractItemModel>
#include <QStringList>
#include <functional>

#include "keyed_tree.h"

namespace platform::ui {

class KeyedTreeModel : public QAbstractItemModel, private KeyedTree::Observer {
    Q_OBJECT
public:
    explicit KeyedTreeModel(KeyedTree& tree, QObject* parent = nullptr);
    ~KeyedTreeModel() override;

    void beginBatch();
    void endBatch();

    // Columns beside the node texts, and what a view shows in them: data(node, column,
    // role) for every column from 1 and for column 0's other roles than its text (an
    // icon, say).
    using ColumnData = std::function<QVariant(int node, int column, int role)>;
    void setColumns(QStringList headers, ColumnData data);

    // The model index of a node (1-based tree index), invalid for 0.
    QModelIndex indexOfNode(int node) const;
    // The tree index of a model index, 0 when invalid.
    static int nodeOfIndex(const QModelIndex& index) { return index.isValid() ? int(index.internalId()) : 0; }

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool hasChildren(const QModelIndex& parent = {}) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

signals:
    // A node of the tree was expanded or selected; the view follows (after a batch:
    // for every expanded node and the selected one).
    void expandRequested(int node);
    void selectRequested(int node);

private:
    void treeAboutToClear() override;
    void treeCleared() override;
    void nodeAboutToBeAdded(int parent, int row) override;
    void nodeAdded(int index) override;
    void nodeExpanded(int index) override;
    void selectionChanged(int index) override;

    KeyedTree& tree_;
    int batch_ = 0;
    QStringList headers_;  // one more than the extra columns: column 0's too
    ColumnData columnData_;
};

}  // namespace platform::ui
