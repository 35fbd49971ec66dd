/*
 * Tests of ProgressBarModel: positions clamp into the range, stepping past the upper limit wraps
 * to the lower one, and the range keeps only the low 16 bits of each limit.
 */
#include <gtest/gtest.h>

#include "app/ProgressBarModel.h"

TEST(ProgressBarModel, ClampsPositionToTheRange) {
    ProgressBarModel bar;
    bar.SetRange(0, 3);
    bar.SetPos(7);
    EXPECT_EQ(bar.pos(), 3);
    bar.SetPos(-2);
    EXPECT_EQ(bar.pos(), 0);
    // With the empty range 0 to 0, every position clamps to 0.
    bar.SetRange(0, 0);
    bar.SetPos(5);
    EXPECT_EQ(bar.pos(), 0);
}

TEST(ProgressBarModel, StepsAndStartsOverPastTheUpperLimit) {
    ProgressBarModel bar;
    bar.SetRange(0, 3);
    bar.SetStep(1);
    bar.SetPos(0);
    bar.StepIt();
    bar.StepIt();
    bar.StepIt();
    EXPECT_EQ(bar.pos(), 3);
    // A fourth step from 3 would give 4, past the upper limit, so the position starts over at the
    // lower limit 0.
    bar.StepIt();
    EXPECT_EQ(bar.pos(), 0);
}

TEST(ProgressBarModel, KeepsOnlyTheLow16BitsOfTheLimits) {
    ProgressBarModel bar;
    // 65536 + 5 is 0x10005, whose low 16 bits are 5.
    bar.SetRange(0, 65536 + 5);
    EXPECT_EQ(bar.upper(), 5);
    bar.SetRange(0, 65535);
    EXPECT_EQ(bar.upper(), 65535);
}
