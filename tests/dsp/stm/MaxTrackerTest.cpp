/*
 * Feeds constant levels and single peaks to the maximum tracker and checks how long a peak is held
 * and what remains afterwards.
 */
#include "dsp/stm/MaxTracker.h"

#include <gtest/gtest.h>

namespace stm
{
namespace
{
TEST (MaxTracker, holdsAPeakForTheWindowThenReleasesIt)
{
    const int windows[] = { 50, 100, 2205 };

    for (const auto window : windows)
    {
        SCOPED_TRACE (window);
        MaxTracker tracker;
        tracker.setWindowLength (window);
        tracker.reset();
        EXPECT_EQ (tracker.getSubBlockLength(), window / MaxTracker::numSubBlocks);

        for (int i = 0; i < 3 * window; ++i)
            tracker.process (0.2f);
        EXPECT_FLOAT_EQ (tracker.getMaximum(), 0.2f) << "a steady level is its own peak";

        EXPECT_FLOAT_EQ (tracker.process (0.9f), 0.9f) << "a new peak is taken at once";

        int held = 0;
        // Counts the samples after the peak that still return it; the cap stops the loop if it is
        // not released.
        while (tracker.process (0.2f) == 0.9f && held < 10 * window)
            ++held;

        EXPECT_GE (held, window);
        // The release may come late by up to three sub-blocks, each with two samples of slack, but
        // the check above does not let it come early.
        EXPECT_LE (held, window + 3 * (tracker.getSubBlockLength() + 2));
        EXPECT_FLOAT_EQ (tracker.getMaximum(), 0.2f) << "released to the level still inside the window";
    }
}

TEST (MaxTracker, resetForgetsThePeak)
{
    MaxTracker tracker;
    tracker.setWindowLength (100);
    tracker.reset();
    tracker.process (1.0f);
    tracker.reset();
    // Zero, so that even a quiet sample counts as a new maximum.
    EXPECT_EQ (tracker.getMaximum(), 0.0f);
    EXPECT_FLOAT_EQ (tracker.process (0.1f), 0.1f);
}
} // namespace
} // namespace stm
