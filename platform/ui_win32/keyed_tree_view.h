#pragma once
// Shows a KeyedTree in a tree view control: every node as an item whose parameter is
// the node's 1-based index, in the tree's order, expanded and selected as the tree
// says. show() builds all items in one batch with painting off, so a tree of 32,767
// nodes appears at once; texts are code page 1252 bytes.
//
// The control has one current item; the view adds a selection of several items, as a
// list has it (Ctrl adds and removes items, Shift takes the run from the anchor), shown
// through the items' selected state.
#include <functional>
#include <string>
#include <vector>

#include "keyed_tree.h"
#include "win32.h"

namespace platform::win32 {

// The rectangle of a tree view's item in its client pixels: its text, or its whole
// line; false when the item is not in view.
bool treeItemRect(HWND tree, HTREEITEM item, bool textOnly, RECT& rect);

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

    // 1-based node index of the current item, 0 when there is none.
    int selectedNode() const;
    // Makes the item of node (0: none) the current item and the only one selected.
    void selectNode(int node);
    // Every selected node, in node order (the current one need not be among them).
    std::vector<int> selectedNodes() const;
    bool isSelected(int node) const;
    // Makes current the current item and selects the nodes of selected that have items.
    void setSelection(int current, const std::vector<int>& selected);

    // How the selection follows when the user moves the current item to another node
    // (the control's TVN_SELCHANGED): Only selects that node alone and makes it the
    // anchor; Toggle (a Ctrl click) adds it or takes it out; Range (Shift) selects the
    // items shown from the anchor to it; Keep (Ctrl and an arrow key) leaves the
    // selection as it is.
    enum class Extend { Only, Toggle, Range, Keep };
    static Extend extendFromKeys(bool ctrl, bool shift, bool byMouse);
    void currentMoved(int node, Extend how);
    // Adds node to the selection or takes it out (Ctrl+Space); it becomes the anchor.
    void toggle(int node);
    // The item of a node, nullptr when it has none.
    HTREEITEM itemOfNode(int node) const;
    static int nodeOfItem(HWND treeView, HTREEITEM item);

    // What the control holds, read back through its own messages (for tests).
    struct Item {
        std::string Text;
        int Node = 0;    // the item's parameter
        int Depth = 0;   // 0 for a top-level item
        bool Expanded = false;
        bool Selected = false;  // the item's selected state
        bool operator==(const Item&) const = default;
    };
    std::vector<Item> items() const;
    int imageOf(int node) const;  // the picture's index in the image list, -1 without an item
    int count() const;

private:
    // Sets the items' selected state to the new selection (sorted node indexes).
    void mark(std::vector<int> next);
    void setItemSelected(int node, bool on);
    void showStateOf(int left, int reached);

    HWND tree_ = nullptr;
    std::vector<HTREEITEM> items_;  // by node index - 1
    int folderImage_ = -1;
    int fileImage_ = -1;
    std::function<bool(int)> isFile_;
    std::vector<int> marked_;  // the selected nodes, sorted
    int current_ = 0;          // the current item's node as last seen
    int anchor_ = 0;           // where a Shift run starts
};

}  // namespace platform::win32
