/*
 * Checks that a keyed tree numbers its nodes from 1 in insertion order, and that refused additions
 * and clearing leave it usable.
 */
#include <gtest/gtest.h>

#include "keyed_tree.h"

using platform::KeyedTree;
using platform::TreeError;

TEST(KeyedTree, KeepsInsertionOrderAndOneBasedIndexes) {
    KeyedTree t;
    EXPECT_EQ(t.addTopLevel("r", "root"), 1);
    EXPECT_EQ(t.add("r", "b", "B"), 2);
    EXPECT_EQ(t.add("r", "a", "A"), 3);  // never sorted
    EXPECT_EQ(t.add("b", "b1", "B1"), 4);
    EXPECT_EQ(t.node(1).Children, (std::vector<int>{2, 3}));
    EXPECT_EQ(t.node(4).Parent, 2);
    // Row counts from 0 among siblings: a is the second child of r, so 1, though its index is 3.
    EXPECT_EQ(t.node(3).Row, 1);
    EXPECT_EQ(t.find("a"), 3);
    EXPECT_EQ(t.find("A"), 0);  // keys compare exactly
}

TEST(KeyedTree, RefusesRepeatedKeysAndMissingParents) {
    KeyedTree t;
    t.addTopLevel("r", "root");
    EXPECT_THROW(t.add("r", "r", "again"), TreeError);
    EXPECT_THROW(t.addTopLevel("r", "again"), TreeError);
    EXPECT_THROW(t.add("nobody", "x", "x"), TreeError);
    // The three refused additions left no node behind.
    EXPECT_EQ(t.count(), 1);
    t.select(1);
    t.clear();
    EXPECT_EQ(t.count(), 0);
    EXPECT_EQ(t.selected(), 0);
    EXPECT_EQ(t.addTopLevel("r", "root"), 1);
}
