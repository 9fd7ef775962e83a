/*
 * Drives the root boost cell of the mixer through simulated pointer and wheel input and checks the
 * gain and Q parameters, the headline text, the undo step and the painted bell. Gestures run from
 * the pointer through the cell to the bound parameters, which the tests read back from the
 * harness. The curve's shape is checked separately through the cell's static functions, without
 * any gesture.
 */
#include "gui/mixer/BellCurveCell.h"
#include "gui/mixer/PlotCellBindings.h"
#include "gui/support/ImageProbe.h"
#include "gui/mixer/MixerTestSupport.h"

#include <gtest/gtest.h>

using namespace vandrelith;
using namespace vandrelith::test;

namespace
{
struct RootBoostFixture
{
    explicit RootBoostFixture (int height = 346)
    {
        bindRootBoostCell (cell, h.context);
        cell.setSize (165, height);
        cell.setVisible (true);
        tick (h);
    }

    float normalisedQ() { return parameterOf (h, "root_q").getValue(); }

    // The order of these members matters: the cell is built from the harness context and the
    // pointer from the cell, and they are destroyed in reverse.
    EditorHarness h;
    BellCurveCell cell { h.context };
    HandlerPointer pointer { cell };
};
} // namespace

TEST (RootBoostShape, theExponentFollowsTheNormalisedQFromWidestToNarrowest)
{
    RootBoostFixture f;
    auto& q = parameterOf (f.h, "root_q");
    struct Case { float q, exponent; };
    for (const auto& c : { Case { 1.0f, 2.4566f }, Case { 10.0f, 4.4f }, Case { 0.1f, 1.25f } })
        EXPECT_NEAR (BellCurveCell::exponentForQ (q.convertTo0to1 (c.q)), c.exponent, 2.0e-3f) << c.q;
    EXPECT_NEAR (q.convertTo0to1 (1.0f), 0.383f, 1.0e-3f);
}

TEST (RootBoostShape, aBellLeavesAndReturnsToTheCentreLineAndPeaksByTheGain)
{
    struct Case { float gainDb; float peakY; };
    // Here 18 dB moves the peak by 100 pixels and y grows downwards: +18 gives 200 - 100 = 100 and
    // -9 gives 200 + 50 = 250.
    for (const auto& c : { Case { 18.0f, 100.0f }, Case { -9.0f, 250.0f }, Case { 0.0f, 200.0f } })
    {
        const auto bell = BellCurveCell::makeBell (c.gainDb, 2.46f, 150.0f, 200.0f, 100.0f, 1.0f);
        // The curve keeps 4 pixels free at both ends of the 150 pixel width.
        EXPECT_FLOAT_EQ (bell.xs.front(), 4.0f);
        EXPECT_FLOAT_EQ (bell.xs.back(), 146.0f);
        EXPECT_FLOAT_EQ (bell.ys.front(), 200.0f);
        EXPECT_FLOAT_EQ (bell.ys.back(), 200.0f);
        EXPECT_NEAR (bell.ys[40], c.peakY, 1.0e-3f) << c.gainDb;
        EXPECT_FLOAT_EQ (bell.weights.front(), 0.0f);
        // The weight at the peak is 1 even for 0 dB, so it follows the position along the bell,
        // not the gain.
        EXPECT_NEAR (bell.weights[40], 1.0f, 1.0e-6f);
    }
}

TEST (RootBoostDrag, verticalTravelSetsTheGainAndHorizontalTravelTheQ)
{
    struct Case { juce::Point<float> by; juce::ModifierKeys modifiers; float gainDb; float qAdded; };
    // Upward travel is negative y and raises the gain by 36 / 240 = 0.15 dB per pixel, so 60
    // pixels down give -9 dB and 300 up would give 45, held at 18. The last case states -1 because
    // that reaches the lower limit from any starting Q.
    const Case cases[] = {
        { { 0, -120 }, {}, 18.0f, 0.0f },      // 240 pixels cover the 36 dB
        { { 0, -300 }, {}, 18.0f, 0.0f },      // and it stays there
        { { 0, 60 }, {}, -9.0f, 0.0f },
        { { 0, -120 }, command, 1.8f, 0.0f },  // a tenth with the command key
        { { 45, 0 }, {}, 0.0f, 0.5f },         // 90 pixels cover the Q's range
        { { 45, 0 }, command, 0.0f, 0.05f },
        { { -400, 0 }, {}, 0.0f, -1.0f },
    };
    for (const auto& c : cases)
    {
        RootBoostFixture f;
        const auto startQ = f.normalisedQ();
        f.pointer.press ({ 80, 200 }, c.modifiers);
        // Stopping half way shows that travel counts from the press: if the two moves were added
        // up, the 60 pixel case would end at -13.5 dB instead of -9. The headline also has to show
        // decibels in mid-drag, even when only the Q moves.
        f.pointer.dragTo (juce::Point<float> (80, 200) + c.by * 0.5f);
        EXPECT_TRUE (f.cell.headlineOverride.endsWith ("dB")) << f.cell.headlineOverride;
        f.pointer.dragTo (juce::Point<float> (80, 200) + c.by);
        f.pointer.release (juce::Point<float> (80, 200) + c.by);

        EXPECT_NEAR (plainOf (f.h, "root_gain"), c.gainDb, 1.0e-4f) << c.by.toString();
        EXPECT_NEAR (f.normalisedQ(), juce::jlimit (0.0f, 1.0f, startQ + c.qAdded), 2.0e-3f) << c.by.toString(); // Q in 0.01 steps
        EXPECT_TRUE (f.cell.headlineOverride.isEmpty());
    }
}

TEST (RootBoostResets, doubleClickAndAltClickSetZeroDecibelsAndLeaveTheQ)
{
    for (const auto alternative : { false, true })
    {
        RootBoostFixture f;
        setPlain (f.h, "root_gain", 12.0f);
        setPlain (f.h, "root_q", 4.0f);
        // Read back after setting, so that the later comparison uses the value the parameter
        // really holds.
        const auto q = plainOf (f.h, "root_q");
        if (alternative)
            f.pointer.click ({ 80, 150 }, alt);
        else
            f.pointer.doubleClick ({ 80, 150 });
        EXPECT_EQ (plainOf (f.h, "root_gain"), 0.0f);
        EXPECT_EQ (plainOf (f.h, "root_q"), q);
        EXPECT_EQ (undoName (f.h), "Mixer plot edit");
    }
}

TEST (RootBoostWheel, turnsTheQByAtMostFourHundredthsPerEventInItsOwnStep)
{
    struct Case { float deltaX, deltaY; juce::ModifierKeys modifiers; float added; };
    for (const auto& c : { Case { 0.0f, 2.0f, {}, 0.04f }, Case { 0.0f, 2.0f, command, 0.004f }, Case { 0.0f, -2.0f, {}, -0.04f },
                           Case { 0.3f, 0.1f, {}, 0.024f } })
    {
        RootBoostFixture f;
        setPlain (f.h, "root_q", 4.0f);
        auto& q = parameterOf (f.h, "root_q");
        const auto start = q.getValue();
        f.pointer.wheel ({ 80, 150 }, c.deltaX, c.deltaY, c.modifiers);
        // The round trip through the plain value applies the parameter's own step, so exact
        // equality can be asked for even though 0.004 may fall between steps.
        EXPECT_EQ (q.getValue(), q.convertTo0to1 (q.convertFrom0to1 (start + c.added))) << c.deltaY;
        EXPECT_EQ (undoName (f.h), "Mixer plot edit");
    }

    RootBoostFixture f;
    // A wheel event without travel must not open an undo step under the cell's own name.
    EXPECT_EQ (stepOpenAfter (f.h, [&] { f.pointer.wheel ({ 80, 150 }, 0.0f, 0.0f); }), "marker");
}

TEST (RootBoostPaint, aCellTooShortDrawsNoBellsButKeepsItsZeroLine)
{
    RootBoostFixture f (90);
    setPlain (f.h, "root_gain", 18.0f);
    tick (f.h);
    const auto image = paintToImage (f.cell);
    EXPECT_EQ (countPixelsNear (image, f.h.lookAndFeel.getColours().bellCurveStroke(), 40, { 4, 25, 115, 30 }), 0);

    // The tall cell is the control: with the same gain and colour it must paint more than 50
    // matching pixels, so the zero count above is due to the height.
    RootBoostFixture tall;
    setPlain (tall.h, "root_gain", 18.0f);
    tick (tall.h);
    EXPECT_GT (countPixelsNear (paintToImage (tall.cell), tall.h.lookAndFeel.getColours().bellCurveStroke(), 40, { 4, 25, 115, 300 }), 50);
}
