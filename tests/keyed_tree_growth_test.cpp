#include <gtest/gtest.h>

#include "keyed_tree.h"

// Children added while the node table grows keep their parent's child list intact.
TEST(KeyedTreeGrowth, ChildListsSurviveTheTableMoving) {
    platform::KeyedTree tree;
    tree.addTopLevel("r", "r");
    for (int i = 0; i < 1000; ++i) tree.add("r", "c" + std::to_string(i), "c");
    tree.add("c5", "g", "g");
    const auto& root = tree.node(1);
    ASSERT_EQ(root.Children.size(), 1000u);
    for (int i = 0; i < 1000; ++i) EXPECT_EQ(root.Children[i], i + 2);
    EXPECT_EQ(tree.node(tree.find("c5")).Children, std::vector<int>{1002});
}
