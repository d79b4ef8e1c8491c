#pragma once
// Shows a KeyedTree in a tree view control: every node as an item whose parameter is
// the node's 1-based index, in the tree's order, expanded and selected as the tree
// says. show() builds all items in one batch with painting off, so a tree of 32,767
// nodes appears at once; texts are code page 1252 bytes.
#include <functional>
#include <string>
#include <vector>

#include "keyed_tree.h"
#include "win32.h"

namespace platform::win32 {

class KeyedTreeView {
public:
    KeyedTreeView() = default;
    explicit KeyedTreeView(HWND treeView) : tree_(treeView) {}
    HWND hwnd() const { return tree_; }

    // Replaces the items with the nodes of tree; with shown (by node index, element 0
    // unused), only the nodes it keeps, every one of them expanded.
    void show(const KeyedTree& tree, const std::vector<char>* shown = nullptr);
    // Pictures for the items: an image list (kept by the caller), the indexes of a
    // folder's picture and a file's, and which nodes are files (by default those
    // without children).
    void setImages(HIMAGELIST images, int folder, int file, std::function<bool(int node)> isFile = {});
    void clear();

    // 1-based node index of the selected item, 0 when none is selected.
    int selectedNode() const;
    // Selects the item of node (0: none).
    void selectNode(int node);
    // The item of a node, nullptr when it has none.
    HTREEITEM itemOfNode(int node) const;
    static int nodeOfItem(HWND treeView, HTREEITEM item);

    // What the control holds, read back through its own messages (for tests).
    struct Item {
        std::string Text;
        int Node = 0;    // the item's parameter
        int Depth = 0;   // 0 for a top-level item
        bool Expanded = false;
        bool operator==(const Item&) const = default;
    };
    std::vector<Item> items() const;
    int count() const;

private:
    HWND tree_ = nullptr;
    std::vector<HTREEITEM> items_;  // by node index - 1
    int folderImage_ = -1;
    int fileImage_ = -1;
    std::function<bool(int)> isFile_;
};

}  // namespace platform::win32
