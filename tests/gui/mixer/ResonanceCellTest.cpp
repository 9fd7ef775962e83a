/*
 * Checks the resonance cell at two levels: its curves and lift region as plain geometry, and its
 * drags, resets and painting on a bound cell. Gestures change the normalised reso_amount, and
 * their undo steps are read back by name; after setPlain a tick lets the cell's poll take the
 * value in before the paint. In the geometry y grows downwards, so a louder response has a smaller
 * y.
 */
#include "gui/mixer/PlotCellBindings.h"
#include "gui/mixer/ResonanceCell.h"
#include "gui/support/ImageProbe.h"
#include "gui/mixer/MixerTestSupport.h"

#include <gtest/gtest.h>

using namespace vandrelith;
using namespace vandrelith::test;

namespace
{
// The cell is bound before the first tick, so that this poll already reads the resonance
// parameters. The height can be chosen because a low cell leaves no room for the plot.
struct ResonanceFixture
{
    explicit ResonanceFixture (int height = 346)
    {
        parent.setSize (200, 400);
        parent.addAndMakeVisible (cell);
        bindResonanceCell (cell, h.context);
        cell.setBounds (0, 0, 164, height);
        tick (h);
    }

    float amount() { return parameterOf (h, "reso_amount").getValue(); }

    EditorHarness h;
    struct : juce::Component
    {
        void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override { ++wheels; }
        int wheels = 0;
    } parent;
    ResonanceCell cell { h.context };
    HandlerPointer pointer { cell };
};

using Curve = ResonanceCell::SampledCurve;

Curve curveOf (std::vector<float> xs, std::vector<float> ys)
{
    Curve curve;
    curve.xs = std::move (xs);
    curve.ys = std::move (ys);
    return curve;
}
} // namespace

TEST (ResonanceCurves, theLiveCurveAtAnAmountOfRSeventhsLiesOnFanCurveR)
{
    ResonanceFixture f;
    const auto geom = f.cell.plotGeom();
    for (const auto r : { 1, 4, 7 })
    {
        const auto live = f.cell.sampleLive (static_cast<float> (r) / 7.0f);
        ASSERT_TRUE (live.hasLive);
        const auto pose = f.cell.fanPose (static_cast<float> (r));
        // The fan curve ends at the cell's right edge, 164, or at its own shifted end if that
        // comes first. The curves are compared sample by sample, so their x positions have to
        // agree as well as their levels.
        const auto fan = f.cell.sampleMoog (geom, pose, std::min (164.0f, geom.curveX + geom.curveWidth + pose.shiftX));
        ASSERT_EQ (live.live.ys.size(), 241u);
        for (size_t i = 0; i < fan.ys.size(); i += 20)
        {
            EXPECT_NEAR (live.live.xs[i], fan.xs[i], 1.0e-3f) << r;
            EXPECT_NEAR (live.live.ys[i], fan.ys[i], 1.0e-3f) << r;
        }
    }

    EXPECT_FALSE (f.cell.sampleLive (0.0f).hasLive);
}

TEST (ResonanceCurves, levelsStayBetweenThePlusFourteenAndMinusThirtyTwoDecibelLinesAndPeakAtFullFeedback)
{
    ResonanceFixture f;
    const auto geom = f.cell.plotGeom(); // +14 dB at 48.6, -32 dB at 303
    std::vector<float> peaks;
    for (int r = 0; r < 8; ++r)
    {
        auto pose = f.cell.fanPose (static_cast<float> (r));
        // Without the fan's shift the eight curves share one pair of level lines, and their peaks
        // can be compared directly.
        pose.shiftX = pose.shiftY = 0.0f;
        const auto curve = f.cell.sampleMoog (geom, pose, 164.0f);
        for (const auto y : curve.ys)
        {
            EXPECT_GE (y, geom.top - 1.0e-3f) << r;
            EXPECT_LT (y, geom.bottom) << r; // the soft floor settles just above -32 dB
        }
        EXPECT_FLOAT_EQ (curve.peakY, curve.minY);
        peaks.push_back (curve.peakY);
    }
    // The two lines are 254.4 px apart for 46 dB, about 5.5 px per dB, so 50 px stand for roughly
    // 9 dB.
    EXPECT_LT (peaks[7], peaks[0] - 50.0f); // full feedback: a resonance well above the resting response
    EXPECT_LT (peaks[7], peaks[6]);
}

TEST (ResonanceLift, isTheLongestRunWhereTheLiveCurveIsOnOrAboveTheRestCurveClosedThroughTheCrossings)
{
    // y grows downwards: the live curve is above the resting one where its y is smaller.
    const auto rest = curveOf ({ 0, 10, 20, 30, 40, 50 }, { 50, 50, 50, 50, 50, 50 });

    // Samples 1 to 3 (y 40, 30, 40) form the longest run; sample 5 alone is shorter. On the right
    // the live curve goes from 40 at x 30 to 60 at x 40 and meets the rest curve's 50 at x 35. The
    // bottom edge is the rest curve.
    const auto lift = ResonanceCell::liftRegion (curveOf ({ 0, 10, 20, 30, 40, 50 }, { 60, 40, 30, 40, 60, 40 }), rest);
    const auto bounds = lift.getBounds();
    EXPECT_FLOAT_EQ (bounds.getX(), 5.0f);  // crossing halfway between samples 0 and 1
    EXPECT_FLOAT_EQ (bounds.getRight(), 35.0f);
    EXPECT_FLOAT_EQ (bounds.getY(), 30.0f);
    EXPECT_FLOAT_EQ (bounds.getBottom(), 50.0f);

    // The live curve comes within 1 px of the rest curve but stays below it, so there is no run.
    EXPECT_TRUE (ResonanceCell::liftRegion (curveOf ({ 0, 10, 20 }, { 60, 55, 51 }), curveOf ({ 0, 10, 20 }, { 50, 50, 50 })).isEmpty());

    // Two runs of equal length: the first wins. A run from sample 0 starts on the live curve itself.
    const auto first = ResonanceCell::liftRegion (curveOf ({ 0, 10, 20, 30, 40 }, { 40, 60, 60, 40, 60 }),
                                                  curveOf ({ 0, 10, 20, 30, 40 }, { 50, 50, 50, 50, 50 }));
    EXPECT_FLOAT_EQ (first.getBounds().getX(), 0.0f);
    EXPECT_FLOAT_EQ (first.getBounds().getRight(), 5.0f);

    // Curves of unequal length give an empty path.
    EXPECT_TRUE (ResonanceCell::liftRegion (curveOf ({ 0, 10 }, { 40, 40 }), curveOf ({ 0 }, { 50 })).isEmpty());
}

TEST (ResonanceDrag, oneHundredThirtyPixelsUpFromZeroSetsHalfTheAmountAndCommandATenthOfThat)
{
    struct Case { float dy; juce::ModifierKeys modifiers; float expected; };
    // The full range is 260 px: 130 / 260 = 0.5, and command takes a tenth of that. The last two
    // drags run past the ends and are clamped; 400 px would be 1.54.
    for (const auto& c : { Case { -130.0f, {}, 0.5f }, Case { -130.0f, command, 0.05f }, Case { 60.0f, {}, 0.0f },
                           Case { -400.0f, {}, 1.0f } })
    {
        ResonanceFixture f;
        f.pointer.press ({ 80, 200 }, c.modifiers);
        f.pointer.dragTo ({ 80, 200 + c.dy * 0.5f });
        EXPECT_TRUE (f.cell.headlineOverride.endsWith ("%")) << f.cell.headlineOverride;
        f.pointer.dragTo ({ 80, 200 + c.dy });
        f.pointer.release ({ 80, 200 + c.dy });
        EXPECT_NEAR (f.amount(), c.expected, 1.0e-6f) << c.dy;
        EXPECT_TRUE (f.cell.headlineOverride.isEmpty());
        // The downward drag leaves the amount at 0, so there must be no step for Undo to name.
        EXPECT_EQ (undoName (f.h), c.expected > 0.0f ? "Mixer plot edit" : "") << c.dy;
    }
}

TEST (ResonanceResets, doubleClickSetsZeroInOneUndoStepAndTheWheelGoesToTheParent)
{
    ResonanceFixture f;
    f.pointer.drag ({ 80, 200 }, { 80, 70 });
    EXPECT_NEAR (f.amount(), 0.5f, 1.0e-6f);

    // The double-click brings two presses of its own. The undos below go from 0 to 0.5 and then to
    // 0, so those presses must not leave steps between the reset and the drag.
    f.pointer.doubleClick ({ 80, 150 });
    EXPECT_EQ (f.amount(), 0.0f);
    EXPECT_EQ (undoName (f.h), "Mixer plot edit");
    undo (f.h);
    EXPECT_NEAR (f.amount(), 0.5f, 1.0e-6f);
    undo (f.h);
    EXPECT_EQ (f.amount(), 0.0f);

    f.pointer.wheel ({ 80, 150 }, 0.0f, 1.0f);
    EXPECT_EQ (f.parent.wheels, 1);
    EXPECT_EQ (f.amount(), 0.0f);
}

TEST (ResonancePaint, drawsTheLiftOnlyAboveZeroAndNothingInAPlotTooShort)
{
    const auto liftPixels = [] (float amount, int height)
    {
        ResonanceFixture f (height);
        setPlain (f.h, "reso_amount", amount);
        tick (f.h);
        const auto image = paintToImage (f.cell);
        const auto fill = f.h.lookAndFeel.getColours().curveFillTop;
        return countPixels (image, [&] (juce::Colour c) { return channelDistance (c, fill) < 60; }, { 0, 30, 164, std::max (0, height - 70) });
    };

    EXPECT_EQ (liftPixels (0.0f, 346), 0);
    EXPECT_GT (liftPixels (1.0f / 7.0f, 346), 0);
    EXPECT_GT (liftPixels (0.6f, 346), liftPixels (1.0f / 7.0f, 346));

    ResonanceFixture shortCell (90); // 48.6 >= 90 - 43: not even the axis
    // This amount shows a lift in a cell of normal height, so the empty picture below is due to
    // the height.
    setPlain (shortCell.h, "reso_amount", 0.7f);
    tick (shortCell.h);
    const auto image = paintToImage (shortCell.cell);
    const auto background = shortCell.h.lookAndFeel.getColours().mixerBackground;
    EXPECT_EQ (countPixels (image, [&] (juce::Colour c) { return channelDistance (c, background) > 8; }, { 30, 24, 120, 30 }), 0);
}
