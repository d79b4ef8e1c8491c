#pragma once
// Choosing tree nodes by their names: archive paths with wildcards (tarrock-cli's
// extract) and the window's filter box. A node's archive path is its ancestors' texts
// and its own joined by "\", the top-level node (the archive itself) left out. Letter
// case is ignored as code page 1252 gives it.
#include <string>
#include <string_view>
#include <vector>

#include "keyed_tree.h"

// The archive path of every node, by index (element 0 unused; "" for top-level nodes).
std::vector<std::string> NodePaths(const platform::KeyedTree& tree);

// True when path matches pattern: "*" stands for any run of characters within one
// name, "?" for one such character; "/" and "\" are both separators.
bool PathMatches(std::string_view pattern, std::string_view path);

// The nodes whose archive path matches pattern, in tree order.
std::vector<int> NodesMatchingPath(const platform::KeyedTree& tree, std::string_view pattern);

// The filter box: for each node (by index, element 0 unused), whether it stays in view
// for the text filter: a node whose own text holds filter stays, with its ancestors
// and everything below it. An empty filter keeps every node.
std::vector<char> NodesShownByFilter(const platform::KeyedTree& tree, std::string_view filter);
