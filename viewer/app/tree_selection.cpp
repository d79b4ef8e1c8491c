/*
 * Selects tree nodes by path pattern or by filter text. Both walk the tree through depthFirst(),
 * whose order lets a node build on what was already worked out for its parent. The result vectors
 * indexed by node have count() + 1 elements because nodes are numbered from 1.
 */
#include "tree_selection.h"

#include "text.h"

namespace {

bool isSeparator(char c) { return c == '\\' || c == '/'; }

// The byte as an upper-case letter of code page 1252, for comparing without case.
char folded(char c) {
    // The table is built once, on the first call. The index below goes through unsigned char,
    // since a byte from 128 up could be negative as a plain char.
    static const std::string upper = [] {
        std::string all(256, '\0');
        for (int i = 0; i < 256; ++i) all[i] = static_cast<char>(i);
        return platform::ansiUpper(all);
    }();
    return upper[static_cast<unsigned char>(c)];
}

// Nodes in tree order: each before its children.
template <typename Visit>
void depthFirst(const platform::KeyedTree& tree, Visit visit) {
    // Pushed in reverse, so that the first node is popped first; the same holds for the children
    // below.
    std::vector<int> stack(tree.topLevel().rbegin(), tree.topLevel().rend());
    while (!stack.empty()) {
        const int n = stack.back();
        stack.pop_back();
        visit(n);
        const auto& children = tree.node(n).Children;
        stack.insert(stack.end(), children.rbegin(), children.rend());
    }
}

}  // namespace

std::vector<std::string> NodePaths(const platform::KeyedTree& tree) {
    std::vector<std::string> paths(static_cast<std::size_t>(tree.count()) + 1);
    depthFirst(tree, [&](int n) {
        const platform::KeyedTree::Node& node = tree.node(n);
        // Top-level nodes keep "", so their children's paths start without a separator: "art",
        // then "art\palette.txt".
        if (node.Parent == 0) return;
        const std::string& parent = paths[node.Parent];
        paths[n] = parent.empty() ? node.Text : parent + "\\" + node.Text;
    });
    return paths;
}

bool PathMatches(std::string_view pattern, std::string_view path) {
    // The usual two-pointer wildcard match, where "*" may not cross a separator: the
    // last "*" is retried one character further, never past a separator.
    std::size_t p = 0, s = 0, starP = std::string_view::npos, starS = 0;
    while (s < path.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            starP = p++;
            starS = s;
        } else if (p < pattern.size() &&
                   ((pattern[p] == '?' && !isSeparator(path[s])) ||
                    (isSeparator(pattern[p]) && isSeparator(path[s])) ||
                    (!isSeparator(pattern[p]) && pattern[p] != '?' && folded(pattern[p]) == folded(path[s])))) {
            ++p;
            ++s;
        } else if (starP != std::string_view::npos && !isSeparator(path[starS])) {
            // Lets the last "*" take one more character and tries the rest of the pattern again.
            // "art\*.txt" matches "art\fx.txt" once "*" has taken "fx"; in "art\fx\smoke.txt" it
            // meets the separator after "fx" and the match fails.
            p = starP + 1;
            s = ++starS;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

std::vector<int> NodesMatchingPath(const platform::KeyedTree& tree, std::string_view pattern) {
    const std::vector<std::string> paths = NodePaths(tree);
    std::vector<int> out;
    depthFirst(tree, [&](int n) {
        if (!paths[n].empty() && PathMatches(pattern, paths[n])) out.push_back(n);
    });
    return out;
}

std::vector<char> NodesShownByFilter(const platform::KeyedTree& tree, std::string_view filter) {
    std::vector<char> shown(static_cast<std::size_t>(tree.count()) + 1, filter.empty());
    if (filter.empty()) return shown;
    const std::string wanted = platform::ansiUpper(std::string(filter));
    std::vector<char> matchedAbove(shown.size(), 0);
    depthFirst(tree, [&](int n) {
        const platform::KeyedTree::Node& node = tree.node(n);
        const bool match = platform::ansiUpper(node.Text).find(wanted) != std::string::npos;
        // Carries a match down: a node below a matching one counts as matched whatever its own
        // text.
        matchedAbove[n] = match || (node.Parent != 0 && matchedAbove[node.Parent]);
        if (!matchedAbove[n]) return;
        shown[n] = 1;
        // The climb may stop at the first ancestor already shown, because a node is never marked
        // without all of its ancestors.
        for (int a = node.Parent; a != 0 && !shown[a]; a = tree.node(a).Parent) shown[a] = 1;
    });
    return shown;
}
