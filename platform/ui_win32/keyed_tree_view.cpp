/*
 * Fills a tree view control from a KeyedTree and keeps a selection of several nodes beside the
 * control's single caret item. Node indexes link the two sides: items_ leads from a node to its
 * handle, and each item's parameter leads back. show() rebuilds both together. Later changes go
 * through setSelection(), currentMoved() or toggle(), which build a new sorted list and pass it to
 * mark(). mark() sends the control only the differences, and after a caret move showStateOf()
 * corrects the items whose state the control changed by itself.
 */
#include "keyed_tree_view.h"

#include <algorithm>

#include "controls.h"

namespace platform::win32 {

// Leaves rect untouched when it returns false, since the control writes into the local union and
// not into rect.
bool treeItemRect(HWND tree, HTREEITEM item, bool textOnly, RECT& rect) {
    if (!item) return false;
    // TVM_GETITEMRECT takes the item in the rectangle's first bytes.
    union {
        RECT Rect;
        HTREEITEM Item;
    } place{};
    place.Item = item;
    if (!SendMessageA(tree, TVM_GETITEMRECT, textOnly, reinterpret_cast<LPARAM>(&place.Rect))) return false;
    rect = place.Rect;
    return true;
}

void KeyedTreeView::clear() {
    // The lists are emptied before the control deletes its items, so a notification arriving
    // during the deletion finds no handle of an item that is going away.
    items_.clear();
    marked_.clear();
    current_ = anchor_ = 0;
    SendMessageA(tree_, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT));
}

void KeyedTreeView::setImages(HIMAGELIST images, int folder, int file, std::function<bool(int node)> isFile) {
    SendMessageA(tree_, TVM_SETIMAGELIST, TVSIL_NORMAL, reinterpret_cast<LPARAM>(images));
    // The picture indexes and isFile_ are read while show() inserts items, so a change here
    // reaches them at the next show().
    folderImage_ = folder;
    fileImage_ = file;
    isFile_ = std::move(isFile);
}

void KeyedTreeView::show(const KeyedTree& tree, const std::vector<char>* shown) {
    RedrawOff quiet(tree_);
    clear();
    items_.assign(static_cast<std::size_t>(tree.count()), nullptr);
    // A filter shorter than the tree leaves out the nodes past its end: with three elements, nodes
    // 1 and 2 at most are kept.
    auto kept = [&](int i) { return !shown || (static_cast<std::size_t>(i) < shown->size() && (*shown)[i]); };
    TVINSERTSTRUCTA insert{};
    insert.hInsertAfter = TVI_LAST;
    // Without a folder picture the image fields are left out of the mask, so the -1 in them is not
    // passed on as an index.
    insert.item.mask = TVIF_TEXT | TVIF_PARAM | (folderImage_ >= 0 ? TVIF_IMAGE | TVIF_SELECTEDIMAGE : 0);
    // Nodes are numbered in insertion order, so a parent always comes before its children.
    for (int i = 1; i <= tree.count(); ++i) {
        const KeyedTree::Node& node = tree.node(i);
        if (!kept(i)) continue;
        // A node left out has a null entry in items_, so its whole subtree goes with it, even
        // where the filter keeps a descendant: without node 2, its child 5 is skipped, and then a
        // child of 5 as well.
        HTREEITEM parent = node.Parent ? items_[static_cast<std::size_t>(node.Parent - 1)] : TVI_ROOT;
        if (!parent) continue;  // below a node left out
        insert.hParent = parent;
        insert.item.pszText = const_cast<char*>(node.Text.c_str());
        insert.item.lParam = i;
        const bool file = isFile_ ? isFile_(i) : node.Children.empty();
        insert.item.iImage = insert.item.iSelectedImage = file ? fileImage_ : folderImage_;
        items_[static_cast<std::size_t>(i - 1)] = reinterpret_cast<HTREEITEM>(
            SendMessageA(tree_, TVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&insert)));
    }
    // Expanding needs a second pass, because the control does not expand an item that has no
    // children yet, and children are inserted after their parent.
    for (int i = 1; i <= tree.count(); ++i)
        if (HTREEITEM item = items_[static_cast<std::size_t>(i - 1)]; item && (shown || tree.node(i).Expanded))
            SendMessageA(tree_, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(item));
    // If the filter left out the tree's selected node, this ends with no current item and an empty
    // selection.
    selectNode(tree.selected());
}

HTREEITEM KeyedTreeView::itemOfNode(int node) const {
    if (node < 1 || node > static_cast<int>(items_.size())) return nullptr;
    return items_[static_cast<std::size_t>(node - 1)];
}

int KeyedTreeView::nodeOfItem(HWND treeView, HTREEITEM item) {
    // 0 can stand for no node because indexes start at 1.
    if (!item) return 0;
    TVITEMA tv{};
    tv.mask = TVIF_PARAM;
    tv.hItem = item;
    if (!SendMessageA(treeView, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&tv))) return 0;
    return static_cast<int>(tv.lParam);
}

int KeyedTreeView::selectedNode() const {
    auto item = reinterpret_cast<HTREEITEM>(SendMessageA(tree_, TVM_GETNEXTITEM, TVGN_CARET, 0));
    return nodeOfItem(tree_, item);
}

void KeyedTreeView::selectNode(int node) {
    setSelection(node, itemOfNode(node) ? std::vector<int>{node} : std::vector<int>{});
}

std::vector<int> KeyedTreeView::selectedNodes() const { return marked_; }

bool KeyedTreeView::isSelected(int node) const { return std::binary_search(marked_.begin(), marked_.end(), node); }

void KeyedTreeView::setSelection(int current, const std::vector<int>& selected) {
    // Read before the caret moves, because showStateOf() has to correct the item the control is
    // about to leave.
    const int before = selectedNode();
    // A null handle takes the caret away. The message can send TVN_SELCHANGED before it returns,
    // so the fields are set afterwards and override what a currentMoved() called from there has
    // chosen.
    SendMessageA(tree_, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(itemOfNode(current)));
    std::vector<int> next;
    for (int node : selected)
        if (itemOfNode(node)) next.push_back(node);
    // isSelected(), mark() and the toggling code search by halves, so the list must be sorted and
    // free of duplicates: 5, 2, 5 becomes 2, 5.
    std::sort(next.begin(), next.end());
    next.erase(std::unique(next.begin(), next.end()), next.end());
    current_ = anchor_ = itemOfNode(current) ? current : 0;
    mark(std::move(next));
    showStateOf(before, current_);
}

KeyedTreeView::Extend KeyedTreeView::extendFromKeys(bool ctrl, bool shift, bool byMouse) {
    // Shift is tested first, so Ctrl and Shift together give a range.
    if (shift) return Extend::Range;
    if (ctrl) return byMouse ? Extend::Toggle : Extend::Keep;
    return Extend::Only;
}

void KeyedTreeView::currentMoved(int node, Extend how) {
    // A range needs both ends to have items; otherwise the move counts as a plain one.
    if (!itemOfNode(node)) how = Extend::Only;
    if (how == Extend::Range && !itemOfNode(anchor_)) how = Extend::Only;
    std::vector<int> next = marked_;
    switch (how) {
    case Extend::Only:
        // A count of 0 empties the list when there is no current node.
        next.assign(node ? 1 : 0, node);
        anchor_ = node;
        break;
    case Extend::Toggle:
        // lower_bound finds both the match and the place to insert, which keeps the order: from 2,
        // 5, 9, toggling 5 leaves 2, 9, and toggling 6 gives 2, 5, 6, 9.
        if (auto at = std::lower_bound(next.begin(), next.end(), node); at != next.end() && *at == node)
            next.erase(at);
        else
            next.insert(at, node);
        anchor_ = node;
        break;
    case Extend::Range: {
        // The items shown from the first to the last of anchor and node; node alone
        // when the anchor is out of sight (in a folder closed since).
        std::vector<int> shown;
        for (auto item = reinterpret_cast<HTREEITEM>(SendMessageA(tree_, TVM_GETNEXTITEM, TVGN_ROOT, 0)); item;
             item = reinterpret_cast<HTREEITEM>(
                 SendMessageA(tree_, TVM_GETNEXTITEM, TVGN_NEXTVISIBLE, reinterpret_cast<LPARAM>(item))))
            shown.push_back(nodeOfItem(tree_, item));
        const auto from = std::find(shown.begin(), shown.end(), anchor_), to = std::find(shown.begin(), shown.end(), node);
        if (from == shown.end() || to == shown.end()) {
            next.assign(1, node);
            anchor_ = node;
            break;
        }
        // The run follows the screen, where a child may have a higher number than the item below
        // it. With 1, 4, 2, 3 shown, anchor 3 and node 4, it is 4, 2, 3, sorted to 2, 3, 4. The
        // anchor stays, so the next Shift move starts from the same end.
        next.assign(std::min(from, to), std::max(from, to) + 1);
        std::sort(next.begin(), next.end());
        break;
    }
    case Extend::Keep:
        break;
    }
    // The control has already moved its caret by now, so the node it left is known only from
    // current_.
    const int before = current_;
    current_ = node;
    mark(std::move(next));
    showStateOf(before, node);
}

// The control changed the state of the item it left and of the one it reached.
void KeyedTreeView::showStateOf(int left, int reached) {
    // mark() passes over nodes selected both before and after. With 2 and 5 selected and the caret
    // going from 2 to 5, it sends nothing, yet the control has cleared 2; this sets it again.
    for (int n : {left, reached})
        if (n) setItemSelected(n, isSelected(n));
}

void KeyedTreeView::toggle(int node) {
    if (!itemOfNode(node)) return;
    std::vector<int> next = marked_;
    if (auto at = std::lower_bound(next.begin(), next.end(), node); at != next.end() && *at == node)
        next.erase(at);
    else
        next.insert(at, node);
    anchor_ = node;
    // The caret does not move here, so showStateOf() is not needed.
    mark(std::move(next));
}

void KeyedTreeView::mark(std::vector<int> next) {
    // Compares the old and new lists in both directions, so items that stay as they are get no
    // message. marked_ must keep the old list until both loops are done.
    for (int node : marked_)
        if (!std::binary_search(next.begin(), next.end(), node)) setItemSelected(node, false);
    for (int node : next)
        if (!std::binary_search(marked_.begin(), marked_.end(), node)) setItemSelected(node, true);
    marked_ = std::move(next);
}

void KeyedTreeView::setItemSelected(int node, bool on) {
    HTREEITEM item = itemOfNode(node);
    if (!item) return;
    TVITEMA tv{};
    tv.mask = TVIF_STATE;
    tv.hItem = item;
    // The mask limits the change to the selected bit, so the item's expanded state survives.
    tv.stateMask = TVIS_SELECTED;
    tv.state = on ? TVIS_SELECTED : 0;
    SendMessageA(tree_, TVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&tv));
}

int KeyedTreeView::imageOf(int node) const {
    TVITEMA tv{};
    tv.mask = TVIF_IMAGE;
    tv.hItem = itemOfNode(node);
    if (!tv.hItem || !SendMessageA(tree_, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&tv))) return -1;
    return tv.iImage;
}

int KeyedTreeView::count() const { return static_cast<int>(SendMessageA(tree_, TVM_GETCOUNT, 0, 0)); }

std::vector<KeyedTreeView::Item> KeyedTreeView::items() const {
    auto next = [this](HTREEITEM item, WPARAM how) {
        return reinterpret_cast<HTREEITEM>(SendMessageA(tree_, TVM_GETNEXTITEM, how, reinterpret_cast<LPARAM>(item)));
    };
    std::vector<Item> out;
    char buffer[1024];
    int depth = 0;
    // Depth first, in order, without recursion.
    for (HTREEITEM item = next(nullptr, TVGN_ROOT); item;) {
        TVITEMA tv{};
        tv.mask = TVIF_TEXT | TVIF_PARAM | TVIF_STATE;
        tv.stateMask = TVIS_EXPANDED | TVIS_SELECTED;
        tv.hItem = item;
        tv.pszText = buffer;
        // Longer texts come back cut to 1,023 characters and the terminator.
        tv.cchTextMax = sizeof buffer;
        buffer[0] = '\0';
        SendMessageA(tree_, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&tv));
        out.push_back({buffer, static_cast<int>(tv.lParam), depth, (tv.state & TVIS_EXPANDED) != 0,
                       (tv.state & TVIS_SELECTED) != 0});
        if (HTREEITEM child = next(item, TVGN_CHILD)) {
            item = child;
            ++depth;
            continue;
        }
        // At a leaf, climbs until an ancestor has a next sibling. For A with child B, followed by
        // C, the depths are 0, 1, 0. Climbing past the last top-level item makes item null, which
        // ends both loops.
        while (item) {
            if (HTREEITEM sibling = next(item, TVGN_NEXT)) {
                item = sibling;
                break;
            }
            item = next(item, TVGN_PARENT);
            --depth;
        }
    }
    return out;
}

}  // namespace platform::win32
