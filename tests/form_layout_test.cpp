#include <gtest/gtest.h>

#include "form_layout.h"

TEST(FormLayout, SevenStepsWithExactHalves) {
    // An odd outer width: the tree and log widths and the log's left edge end in half a twip.
    FormGeometry g = Form_Resize(9615, 8070, FormGeometry{});
    EXPECT_DOUBLE_EQ(g.PrgBarWidth, 9465);
    EXPECT_DOUBLE_EQ(g.PrgBarTop, 6770);
    EXPECT_DOUBLE_EQ(g.TreeWidth, 3807.5);
    EXPECT_DOUBLE_EQ(g.TreeHeight, 5770);
    EXPECT_DOUBLE_EQ(g.TxtDebugLeft, 3957.5);  // 150 right of the tree's width, not of its right edge
    EXPECT_DOUBLE_EQ(g.TxtDebugHeight, 5770);
    EXPECT_DOUBLE_EQ(g.TxtDebugWidth, 5457.5);
}

TEST(FormLayout, AFailingStepIsSkipped) {
    struct Case {
        double W, H;
        FormGeometry expected;
    };
    FormGeometry start;
    start.TreeWidth = 111;
    const Case cases[] = {
        // Tree width negative: kept, and the log's left follows the kept width.
        {1500, 8070, {1350, 6770, 111, 5770, 261, 5770, 1400}},
        // Height too small: heights kept, tops still move.
        {9615, 1000, {9465, -300, 3807.5, 5895, 3957.5, 5895, 5457.5}},
        // Everything too small.
        {100, 100, {9495, -1200, 111, 5895, 261, 5895, 700}},
    };
    for (const Case& c : cases) {
        FormGeometry g = Form_Resize(c.W, c.H, start);
        EXPECT_DOUBLE_EQ(g.PrgBarWidth, c.expected.PrgBarWidth) << c.W;
        EXPECT_DOUBLE_EQ(g.PrgBarTop, c.expected.PrgBarTop) << c.W;
        EXPECT_DOUBLE_EQ(g.TreeWidth, c.expected.TreeWidth) << c.W;
        EXPECT_DOUBLE_EQ(g.TreeHeight, c.expected.TreeHeight) << c.W;
        EXPECT_DOUBLE_EQ(g.TxtDebugLeft, c.expected.TxtDebugLeft) << c.W;
        EXPECT_DOUBLE_EQ(g.TxtDebugHeight, c.expected.TxtDebugHeight) << c.W;
        EXPECT_DOUBLE_EQ(g.TxtDebugWidth, c.expected.TxtDebugWidth) << c.W;
    }
}
