#pragma once
// A tree of nodes with unique string keys, as the viewer's tree control keeps them:
// every node is added as the last child of its parent (never sorted), a key may be
// used once, a parent must exist, and nodes are numbered from 1 in insertion order.
// Keys and texts are bytes (code page 1252); keys compare exactly.
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "errors.h"

namespace platform {

// A node that cannot be added: its key is taken or its parent key does not exist.
class TreeError : public AppError {
public:
    using AppError::AppError;
};

class KeyedTree {
public:
    struct Node {
        std::string Key;
        std::string Text;
        int Parent = 0;             // index of the parent node, 0 for a top-level node
        int Row = 0;                // position among the parent's children, from 0
        std::vector<int> Children;  // indexes, in insertion order
        bool Expanded = false;
    };

    // Told about changes, e.g. by a view's model.
    class Observer {
    public:
        virtual ~Observer() = default;
        virtual void treeAboutToClear() {}
        virtual void treeCleared() {}
        virtual void nodeAboutToBeAdded(int /*parent*/, int /*row*/) {}
        virtual void nodeAdded(int /*index*/) {}
        virtual void nodeExpanded(int /*index*/) {}
        virtual void selectionChanged(int /*index*/) {}
    };

    void setObserver(Observer* o) { observer_ = o; }

    // Removes every node.
    void clear();
    // Adds a node as the last child of parentKey (top level when parentKey is empty
    // and topLevel is true). Returns its index. Throws TreeError when key is taken or
    // the parent does not exist; nothing is added then.
    int add(std::string_view parentKey, std::string key, std::string text, bool topLevel = false);
    int addTopLevel(std::string key, std::string text) { return add({}, std::move(key), std::move(text), true); }

    // 1-based index of the node with this key, 0 when there is none.
    int find(std::string_view key) const;
    int count() const { return static_cast<int>(nodes_.size()); }
    // Node by 1-based index; the index must be valid.
    const Node& node(int index) const { return nodes_.at(index - 1); }
    const std::vector<int>& topLevel() const { return roots_; }

    void expand(int index);
    // Selects a node (0: none).
    void select(int index);
    int selected() const { return selected_; }

private:
    std::vector<Node> nodes_;
    std::vector<int> roots_;
    std::unordered_map<std::string, int> byKey_;
    int selected_ = 0;
    Observer* observer_ = nullptr;
};

}  // namespace platform
