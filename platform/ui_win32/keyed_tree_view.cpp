#include "keyed_tree_view.h"

#include "controls.h"

namespace platform::win32 {

void KeyedTreeView::clear() {
    items_.clear();
    SendMessageA(tree_, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT));
}

void KeyedTreeView::setImages(HIMAGELIST images, int folder, int file, std::function<bool(int node)> isFile) {
    SendMessageA(tree_, TVM_SETIMAGELIST, TVSIL_NORMAL, reinterpret_cast<LPARAM>(images));
    folderImage_ = folder;
    fileImage_ = file;
    isFile_ = std::move(isFile);
}

void KeyedTreeView::show(const KeyedTree& tree, const std::vector<char>* shown) {
    RedrawOff quiet(tree_);
    clear();
    items_.assign(static_cast<std::size_t>(tree.count()), nullptr);
    auto kept = [&](int i) { return !shown || (static_cast<std::size_t>(i) < shown->size() && (*shown)[i]); };
    TVINSERTSTRUCTA insert{};
    insert.hInsertAfter = TVI_LAST;
    insert.item.mask = TVIF_TEXT | TVIF_PARAM | (folderImage_ >= 0 ? TVIF_IMAGE | TVIF_SELECTEDIMAGE : 0);
    // Nodes are numbered in insertion order, so a parent always comes before its children.
    for (int i = 1; i <= tree.count(); ++i) {
        const KeyedTree::Node& node = tree.node(i);
        if (!kept(i)) continue;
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
    for (int i = 1; i <= tree.count(); ++i)
        if (HTREEITEM item = items_[static_cast<std::size_t>(i - 1)]; item && (shown || tree.node(i).Expanded))
            SendMessageA(tree_, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(item));
    selectNode(tree.selected());
}

HTREEITEM KeyedTreeView::itemOfNode(int node) const {
    if (node < 1 || node > static_cast<int>(items_.size())) return nullptr;
    return items_[static_cast<std::size_t>(node - 1)];
}

int KeyedTreeView::nodeOfItem(HWND treeView, HTREEITEM item) {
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
    SendMessageA(tree_, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(itemOfNode(node)));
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
        tv.stateMask = TVIS_EXPANDED;
        tv.hItem = item;
        tv.pszText = buffer;
        tv.cchTextMax = sizeof buffer;
        buffer[0] = '\0';
        SendMessageA(tree_, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&tv));
        out.push_back({buffer, static_cast<int>(tv.lParam), depth, (tv.state & TVIS_EXPANDED) != 0});
        if (HTREEITEM child = next(item, TVGN_CHILD)) {
            item = child;
            ++depth;
            continue;
        }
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
