/*
 * Keeps the tree in one flat vector, where a node's index is its position plus one, so 0 is free
 * to mean no node or no parent. Nodes refer to each other by index, and a hash map leads from key
 * to index. An observer, if set, hears of each clearing and adding both before and after it, and
 * of expanding and selecting afterwards.
 */
#include "keyed_tree.h"

namespace platform {

void KeyedTree::clear() {
    if (observer_) observer_->treeAboutToClear();
    nodes_.clear();
    roots_.clear();
    byKey_.clear();
    selected_ = 0;
    if (observer_) observer_->treeCleared();
}

int KeyedTree::add(std::string_view parentKey, std::string key, std::string text, bool topLevel) {
    int parent = 0;
    if (!topLevel) {
        parent = find(parentKey);
        if (parent == 0) throw TreeError("no node has the parent key \"" + std::string(parentKey) + "\"");
    }
    // Both checks come before the observer hears of the node, so a refused add leaves no
    // announcement without its completion.
    if (byKey_.count(key)) throw TreeError("the key \"" + key + "\" is not unique");
    const int row = static_cast<int>((parent ? nodes_[parent - 1].Children : roots_).size());
    if (observer_) observer_->nodeAboutToBeAdded(parent, row);
    int index = static_cast<int>(nodes_.size()) + 1;
    byKey_.emplace(key, index);
    Node n;
    n.Key = std::move(key);
    n.Text = std::move(text);
    n.Parent = parent;
    n.Row = row;
    nodes_.push_back(std::move(n));
    (parent ? nodes_[parent - 1].Children : roots_).push_back(index);
    if (observer_) observer_->nodeAdded(index);
    return index;
}

int KeyedTree::find(std::string_view key) const {
    auto it = byKey_.find(std::string(key));
    return it == byKey_.end() ? 0 : it->second;
}

void KeyedTree::expand(int index) {
    nodes_.at(index - 1).Expanded = true;
    if (observer_) observer_->nodeExpanded(index);
}

void KeyedTree::select(int index) {
    selected_ = (index >= 1 && index <= count()) ? index : 0;
    if (observer_) observer_->selectionChanged(selected_);
}

}  // namespace platform
