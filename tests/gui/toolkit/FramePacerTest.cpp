/*
 * Checks how the time spent on recent frames sets the refresh interval shared by several editors,
 * and how a meter measures those frames. The expected intervals follow from the cost of a frame
 * divided by 0.75, held between 14 and 100 ms. Times are passed in or come from a manual clock, so
 * the results do not depend on the machine.
 */
#include "gui/toolkit/FrameMeter.h"
#include "gui/toolkit/FramePacer.h"
#include "gui/toolkit/UiClock.h"

#include <gtest/gtest.h>

using vandrelith::FramePacer;

TEST (FramePacer, dropsFramesWhenTheEditorsFramesTogetherWouldTakeMoreThanTheirShareOfTheThread)
{
    const struct
    {
        const char* what;
        int editors;
        double frameCostMs;
        double interval;
    } cases[] = {
        { "no frames yet", 0, 0.0, 14.0 },
        { "one editor, cheap frames: as fast as a spectrum refreshes", 1, 2.0, 14.0 },
        { "eight editors at 3 ms a frame: each at 32 ms", 8, 3.0, 32.0 },
        { "one editor at 15 ms a frame", 1, 15.0, 20.0 },
        { "eight editors at 10 ms: ten frames a second at the least", 8, 10.0, 100.0 },
    };

    for (const auto& c : cases)
    {
        FramePacer pacer;
        // Only the addresses matter: they tell the pacer which editor drew.
        int editorIds[8] {};
        double now = 1000.0;
        for (int frame = 0; frame < 5; ++frame)
            for (int e = 0; e < c.editors; ++e)
                pacer.frameDrawn (&editorIds[e], now += c.frameCostMs, c.frameCostMs);

        EXPECT_DOUBLE_EQ (pacer.refreshIntervalMs (now), c.interval) << c.what;
        // The limit is inclusive: one millisecond short of the interval is not due, exactly the
        // interval is.
        EXPECT_EQ (pacer.isDue (now - c.interval + 1.0, now), false) << c.what;
        EXPECT_EQ (pacer.isDue (now - c.interval, now), true) << c.what;
    }
}

TEST (FramePacer, editorsTakingTurnsArePacedByWhatOneFrameOfTheProcessCosts)
{
    const struct
    {
        const char* what;
        int editorsPerFrame;
        double frameCostMs;
        double interval;
    } cases[] = {
        { "eight editors at 15 ms, one a frame", 1, 15.0, 20.0 },
        { "eight editors at 3 ms, two a frame", 2, 3.0, 14.0 },
        { "eight editors at 10 ms, all on every frame", 8, 10.0, 100.0 },
    };

    for (const auto& c : cases)
    {
        FramePacer pacer;
        int editorIds[8] {};
        double now = 1000.0;
        for (int frame = 0, next = 0; frame < 40; ++frame)
        {
            // Announcing each frame lets the pacer add up what was drawn in that one frame. Eight
            // editors at 15 ms taking turns cost 15 ms a frame, hence 20; summed over all eight
            // they would reach the 100 ms limit.
            pacer.frameRan (now += 20.0);
            // The index runs on from frame to frame, so two a frame draw 0 and 1, then 2 and 3,
            // and so on round the eight.
            for (int e = 0; e < c.editorsPerFrame; ++e, next = (next + 1) % 8)
                pacer.frameDrawn (&editorIds[next], now + c.frameCostMs * (e + 1), c.frameCostMs);
        }
        EXPECT_DOUBLE_EQ (pacer.refreshIntervalMs (now + 20.0), c.interval) << c.what;
    }
}

TEST (FramePacer, forgetsFramesOlderThanASecondAndAClockThatWentBack)
{
    FramePacer pacer;
    int editors[8] {};
    for (auto& editor : editors)
        pacer.frameDrawn (&editor, 1000.0, 10.0);
    ASSERT_EQ (pacer.refreshIntervalMs (1000.0), 100.0);

    EXPECT_EQ (pacer.refreshIntervalMs (1999.0), 100.0);
    EXPECT_EQ (pacer.refreshIntervalMs (2001.0), 14.0) << "the slow frames are a second old";

    // The frames end 0.7 ms after the time asked about next, which must not be taken for a clock
    // that went back.
    for (auto& editor : editors)
        pacer.frameDrawn (&editor, 5000.7, 10.0);
    EXPECT_EQ (pacer.refreshIntervalMs (5000.0), 100.0) << "a time read a moment before the last frame ended";
    EXPECT_EQ (pacer.refreshIntervalMs (10.0), 14.0) << "a clock that started again";
}

TEST (FrameMeter, countsAPaintAsAFrameOnlyAfterADisplayRefreshStartedOne)
{
    vandrelith::ManualUiClock clock;
    FramePacer pacer;
    juce::Component root;
    vandrelith::FrameMeter meter (root, pacer);

    clock.advance (60.0);
    meter.frameEnded(); // a snapshot: no display refresh started it
    // Had the 60 ms been counted, the interval would be 60 / 0.75 = 80.
    EXPECT_EQ (pacer.refreshIntervalMs (clock.nowMs()), 14.0);

    meter.frameStarted();
    clock.advance (80.0);
    meter.frameEnded();
    EXPECT_EQ (pacer.refreshIntervalMs (clock.nowMs()), 100.0) << "one editor whose frame took 80 ms";

    clock.advance (60.0);
    meter.frameEnded(); // the next paint without a refresh
    EXPECT_EQ (pacer.refreshIntervalMs (clock.nowMs()), 100.0) << "still the one frame";
}
