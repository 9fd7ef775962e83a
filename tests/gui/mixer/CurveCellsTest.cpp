/*
 * Checks the curves, labels and markers of the saturation and compression cells. The saturation
 * transfer is compared with a reference built here from the engine's shape function, then followed
 * through screen smoothing to painted pixels; the compression curve is compared with decibel
 * values worked out by hand. Tests of pure arithmetic call static functions with plain numbers.
 * Those of displayed state set parameters on a harness, let the cell poll them, and only then read
 * or paint it.
 */
#include "gui/mixer/CompressionCell.h"
#include "gui/mixer/CurveCellBindings.h"
#include "gui/mixer/MixerTestSupport.h"
#include "gui/mixer/SaturationCell.h"
#include "gui/support/ImageProbe.h"
#include "dsp/saturation/AnalogSaturationShape.h"
#include "processor/PluginParameters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace vandrelith;
using namespace vandrelith::test;

namespace
{
namespace shape = dsp::saturation;

// The reference is the engine's shape at x less its value at 0, so it passes through the origin
// whatever the bias adds. Drive 70 and bias -40 reach the engine as 0.7 and -0.8.
float engineCurve (int choice, float drive, float bias, float x)
{
    const auto model = static_cast<shape::AnalogSaturationProcessor::Model> (shape::modelForChoiceIndex::kMap[choice]);
    return shape::evaluateAnalogShapeSample (x, drive / 100.0f, bias / 50.0f, model)
           - shape::evaluateAnalogShapeSample (0.0f, drive / 100.0f, bias / 50.0f, model);
}

// Spreads 97 samples evenly over -1 to 1: 0 gives -1, 48 gives 0 and 96 gives 1. The divisor
// counts the 96 gaps, not the points.
float sampleX (int i)
{
    return 2.0f * static_cast<float> (i) / 96.0f - 1.0f;
}

template <typename Cell, void (*bind) (Cell&, Context&)>
struct CellFixture
{
    CellFixture()
    {
        bind (cell, h.context);
        cell.setSize (201, 171);
        cell.setVisible (true);
    }

    // Declared before the cell because members are built in this order and the cell's initialiser
    // uses h.context. Destruction runs the other way, so the cell goes first.
    EditorHarness h;
    Cell cell { h.context };
};

using SaturationFixture = CellFixture<SaturationCell, bindSaturationCell>;
using CompressionFixture = CellFixture<CompressionCell, bindCompressionCell>;
} // namespace

//==============================================================================
TEST (SaturationTransfer, withoutOddOrEvenIsTheEnginesCurveLessItsRestUnclamped)
{
    for (int choice = 0; choice < 5; ++choice)
        for (const auto bias : { -40.0f, 0.0f, 30.0f })
        {
            const auto transfer = SaturationCell::sampleTransfer (static_cast<float> (choice), 70.0f, bias, 0.0f, 0.0f);
            // Starts at 1 because a curve that stays within -1 to 1 is still expected to report a
            // peak of 1.
            float largest = 1.0f;
            for (int i = 0; i < SaturationCell::curvePoints; ++i)
            {
                const auto expected = engineCurve (choice, 70.0f, bias, sampleX (i));
                EXPECT_NEAR (transfer.out[static_cast<size_t> (i)], expected, 1.0e-6f) << choice << " at " << i;
                largest = std::max (largest, std::abs (expected));
            }
            EXPECT_NEAR (transfer.peak, largest, 1.0e-6f);
        }
}

TEST (SaturationTransfer, oddRaisesThePowerAndEvenFoldsTheCurveUpwards)
{
    // odd 0.5: k = 2^4 = 16 on the clamped curve.
    const auto odd = SaturationCell::sampleTransfer (0.0f, 50.0f, 0.0f, 0.5f, 0.0f);
    // These samples lie at about -0.79, 0.25 and 0.875, so both sides of the centre are tried. A y
    // of 0.25 would become 1 - 0.75^16, about 0.99.
    for (const int i : { 10, 60, 90 })
    {
        const auto y = juce::jlimit (-1.0f, 1.0f, engineCurve (0, 50.0f, 0.0f, sampleX (i)));
        const auto expected = y > 0.0f ? 1.0f - std::pow (1.0f - y, 16.0f) : std::pow (1.0f + y, 16.0f) - 1.0f;
        EXPECT_NEAR (odd.out[static_cast<size_t> (i)], expected, 1.0e-5f) << i;
    }

    // even 1: v = y^2, never negative, and 0 at the centre.
    const auto even = SaturationCell::sampleTransfer (3.0f, 60.0f, 20.0f, 0.0f, 1.0f);
    for (const auto out : even.out)
        EXPECT_GE (out, 0.0f);
    // Sample 48 is x = 0, where the rest value has been subtracted, so the square is 0 even with a
    // bias of 20.
    EXPECT_NEAR (even.out[48], 0.0f, 1.0e-6f);
    EXPECT_GE (even.peak, 1.0f);
}

// A power just above 1 leaves the curve unclamped, and a value past 1 would take a power of a
// negative number (NaN): the curve continues through it instead.
TEST (SaturationTransfer, staysFiniteWhereAnUnclampedValuePassesOne)
{
    // Records that some reference value really went past 1; without it the loops could pass and
    // never reach the case under test.
    bool passedOne = false;
    for (int choice = 0; choice < 5; ++choice)
        for (const auto drive : { 0.0f, 100.0f })
            for (const auto bias : { -50.0f, -25.0f, 25.0f, 50.0f })
            {
                const auto oddJustAboveZero = 0.0001f; // k = 1.0008: not clamped
                const auto transfer = SaturationCell::sampleTransfer (static_cast<float> (choice), drive, bias, oddJustAboveZero, 0.0f);
                for (int i = 0; i < SaturationCell::curvePoints; ++i)
                {
                    const auto y = engineCurve (choice, drive, bias, sampleX (i));
                    passedOne = passedOne || std::abs (y) > 1.0f;
                    const auto out = transfer.out[static_cast<size_t> (i)];
                    ASSERT_TRUE (std::isfinite (out)) << choice << ", " << drive << ", " << bias << " at " << i;
                    EXPECT_NEAR (out, y, 0.01f * std::max (1.0f, std::abs (y)));
                }
                EXPECT_TRUE (std::isfinite (transfer.peak));
            }
    EXPECT_TRUE (passedOne) << "no setting drives the curve past 1: the case is not exercised";
}

TEST (SaturationModel, isRoundedAndHeldToTheFiveChoicesForCurveAndPager)
{
    struct Case { float model; int index; const char* label; };
    for (const auto& c : { Case { -3.0f, 0, "TUBE" }, Case { -0.4f, 0, "TUBE" }, Case { 0.5f, 1, "TAPE" }, Case { 2.49f, 2, "DIODE" },
                           Case { 3.5f, 4, "CRYSTAL" }, Case { 7.0f, 4, "CRYSTAL" },
                           Case { std::numeric_limits<float>::quiet_NaN(), 0, "TUBE" } })
    {
        EXPECT_EQ (SaturationCell::modelIndex (c.model), c.index) << c.model;

        SaturationFixture f;
        // Written straight into the field, with no tick, so that values outside the choices, such
        // as 7 or not-a-number, reach the pager.
        f.cell.model = c.model;
        EXPECT_EQ (f.cell.pagerActiveIdx(), c.index) << c.model;
        EXPECT_EQ (f.cell.pagerLabelText(), c.label) << c.model;
    }

    // A model past the last choice draws the last choice's curve.
    const auto beyond = SaturationCell::sampleTransfer (9.0f, 40.0f, 0.0f, 0.0f, 0.0f);
    const auto last = SaturationCell::sampleTransfer (4.0f, 40.0f, 0.0f, 0.0f, 0.0f);
    EXPECT_EQ (beyond.out, last.out);
}

TEST (SaturationScreenCurve, isExaggeratedFromTheIdentityThenAveragedOverFiveNeighbours)
{
    SaturationCell::Transfer identity;
    for (int i = 0; i < SaturationCell::curvePoints; ++i)
        identity.out[static_cast<size_t> (i)] = sampleX (i);

    // An output of 1 reaches 0.9 x 0.85 x 50 = 38.25 pixels. Screen y grows downwards, so the
    // output is subtracted from cy.
    constexpr float cy = 100.0f, hh = 50.0f, reach = 0.9f * 0.85f * hh;
    const auto flat = SaturationCell::screenCurve (identity, cy, hh);
    // Only samples 2 to 94 have two neighbours on each side. On a straight line their five-point
    // average equals the middle value, so smoothing leaves them alone.
    for (int i = 2; i <= 94; ++i)
        EXPECT_NEAR (flat[static_cast<size_t> (i)], cy - reach * sampleX (i), 1.0e-4f) << i;
    EXPECT_NEAR (flat[0], cy - reach * sampleX (1), 1.0e-4f); // the ends average three values
    EXPECT_NEAR (flat[1], cy - reach * (sampleX (0) + sampleX (1) + sampleX (2) + sampleX (3)) / 4.0f, 1.0e-4f);

    auto spiked = identity;
    spiked.out[48] += 0.2f; // exaggerated 1.5 times, then shared among five points
    const auto smoothed = SaturationCell::screenCurve (spiked, cy, hh);
    for (int i = 44; i <= 52; ++i)
    {
        // The spike lifts samples 46 to 50 by 38.25 x 0.2 x 1.5 / 5, about 2.3 pixels. Samples 44,
        // 45, 51 and 52 must stay put, which pins the width of the window.
        const auto shift = i >= 46 && i <= 50 ? -reach * 0.2f * 1.5f / 5.0f : 0.0f;
        EXPECT_NEAR (smoothed[static_cast<size_t> (i)] - flat[static_cast<size_t> (i)], shift, 1.0e-4f) << i;
    }
}

TEST (SaturationCellPaint, drawsTheRibbonInsideTheCurveAreaAndReadsTheMix)
{
    SaturationFixture f;
    setPlain (f.h, "sat_mix", 0.35f);
    tick (f.h);
    EXPECT_EQ (f.cell.readoutText(), "35 %");

    const auto& drawn = f.cell.sampled();
    EXPECT_FALSE (drawn.ribbon.isEmpty());
    const auto area = f.cell.curveArea();
    EXPECT_GE (drawn.xs.front(), area.getX());
    EXPECT_LE (drawn.xs.back(), area.getRight());

    const auto image = paintToImage (f.cell);
    EXPECT_GT (countPixelsNear (image, f.h.lookAndFeel.getColours().curveStroke(), 40, area.toNearestInt()), 20);
}

//==============================================================================
TEST (CompressionKnee, comesFromTheStyleAndAnIndexNamingNoStyleGetsTheCustomKnee)
{
    // The style is rounded before it picks a knee: 1.4 is style 1 with 6 dB, 1.5 is style 2 with 1
    // dB. -0.4 still rounds to style 0, but -0.5 rounds to -1, which names no style.
    struct Case { float style; float knee; };
    for (const auto& c : { Case { 0.0f, 16.0f }, Case { 1.0f, 6.0f }, Case { 2.0f, 1.0f }, Case { 3.0f, 6.0f }, Case { 1.4f, 6.0f },
                           Case { 1.5f, 1.0f }, Case { -0.4f, 16.0f }, Case { -0.5f, 6.0f }, Case { -3.0f, 6.0f }, Case { 99.0f, 6.0f },
                           Case { std::numeric_limits<float>::quiet_NaN(), 6.0f } })
        EXPECT_EQ (CompressionCell::kneeForStyle (c.style), c.knee) << c.style;
}

TEST (CompressionCurve, isTheIdentityBelowTheKneeAndTheRatioAboveIt)
{
    // The knee reaches half its width to each side of the threshold, so 6 dB around -20 runs from
    // -23 to -17. At -17 the curved part gives -17 - 0.75 x 6^2 / 12 = -19.25, and the ratio line
    // gives -20 + 3 / 4, the same value.
    struct Case { float in, threshold, ratio, knee, out; };
    for (const auto& c : {
             Case { -60.0f, 0.0f, 10.0f, 6.0f, -60.0f },
             Case { -3.01f, 0.0f, 10.0f, 6.0f, -3.01f },     // just below the knee
             Case { -10.0f, -20.0f, 4.0f, 6.0f, -17.5f },    // above it: T + (in - T) / R
             Case { -20.0f, -20.0f, 4.0f, 6.0f, -20.5625f }, // the knee's middle: in - 0.75 x 3^2 / 12
             Case { -17.0f, -20.0f, 4.0f, 6.0f, -19.25f },   // the knee's top edge meets the ratio line
             Case { -12.0f, -20.0f, 1.0f, 16.0f, -12.0f },   // ratio 1: no compression
             Case { -5.0f, -20.0f, 0.5f, 6.0f, -5.0f },      // a ratio below 1 counts as 1
         })
        EXPECT_NEAR (CompressionCell::staticCurveDb (c.in, c.threshold, c.ratio, c.knee), c.out, 1.0e-4f) << c.in << " at " << c.threshold;
}

TEST (CompressionCurve, withRatioOneLiesOnTheIdentitySoNothingIsFilled)
{
    CompressionFixture f;
    setPlain (f.h, "comp_ratio", 1.0f);
    setPlain (f.h, "comp_threshold", -30.0f);
    tick (f.h);

    const auto& drawn = f.cell.sampled();
    for (size_t i = 0; i < drawn.curve.size(); ++i)
        EXPECT_LT (std::abs (drawn.curve[i] - drawn.identity[i]), 0.5f) << i;

    setPlain (f.h, "comp_ratio", 10.0f);
    setPlain (f.h, "comp_threshold", 0.0f);
    tick (f.h); // Glue's 16 dB knee: the curve leaves the identity at -8 dB, sample 84
    // Samples are 0.625 dB apart, so 83 lies at -8.125 dB, just before the knee, and 84 at -7.5
    // dB, just inside it.
    for (size_t i = 0; i < 84; ++i)
        EXPECT_NEAR (f.cell.sampled().curve[i], f.cell.sampled().identity[i], 1.0e-3f) << i;
    // At 0 dB the input sits on the threshold, in the middle of the knee: 0.9 x 8^2 / 32 = 1.8 dB
    // of reduction, about 2.8 pixels.
    EXPECT_GT (std::abs (f.cell.sampled().curve[96] - f.cell.sampled().identity[96]), 2.0f); // 1.8 dB of 60 over 93 pixels
}

TEST (CompressionMarker, runsFromTheBoxsLeftEdgeAtMinusSixtyToItsRightEdgeAtZero)
{
    struct Case { float threshold, position; };
    for (const auto& c : { Case { -60.0f, 0.0f }, Case { -30.0f, 0.5f }, Case { 0.0f, 1.0f }, Case { -80.0f, 0.0f }, Case { 6.0f, 1.0f } })
        EXPECT_FLOAT_EQ (CompressionCell::thresholdPosition (c.threshold), c.position) << c.threshold;

    // In the light theme the marker is the darkest vertical line of the curve area.
    for (const auto threshold : { -60.0f, 0.0f })
    {
        EditorHarness h (1.0f, Theme::light);
        CompressionCell cell (h.context);
        bindCompressionCell (cell, h.context);
        cell.setSize (201, 171);
        cell.setTheme (Theme::light);
        // Ratio 1 keeps the curve on the identity, so no compression fill competes with the marker
        // for the darkest column.
        setPlain (h, "comp_ratio", 1.0f);
        setPlain (h, "comp_threshold", threshold);
        cell.poller.scan();

        const auto box = cell.box();
        // The plot is shrunk to 0.9 about the box's centre, so the marker stands nine tenths of
        // the way from the centre to the edge, not on the edge itself.
        const auto expectedX = box.centre.x + 0.9f * ((threshold < -30.0f ? box.left : box.right) - box.centre.x);
        const auto image = paintToImage (cell);
        int darkest = -1, most = 0;
        for (int x = 4; x < static_cast<int> (box.right) + 4; ++x) // clear of the chrome's outline
        {
            const auto dark = countPixels (image, [] (juce::Colour c) { return c.getBrightness() < 0.85f; },
                                           { x, static_cast<int> (box.top), 1, static_cast<int> (box.bottom - box.top) });
            if (dark > most)
            {
                most = dark;
                darkest = x;
            }
        }
        EXPECT_NEAR (static_cast<float> (darkest), expectedX, 1.0f) << threshold;
    }
}

TEST (CompressionPager, showsTheStyleInCapitalsAndTheReadoutTheThreshold)
{
    CompressionFixture f;
    setPlain (f.h, "comp_style", 3.0f);
    setPlain (f.h, "comp_threshold", -12.0f);
    tick (f.h);
    EXPECT_EQ (f.cell.pagerLabelText(), "CUSTOM");
    EXPECT_EQ (f.cell.readoutText(), "-12 dB");
    EXPECT_EQ (f.cell.sampled().knee, 6.0f);

    // The pager holds an outside index to the nearest end, whereas kneeForStyle gives a negative
    // style the custom knee.
    f.cell.style = -2.0f; // never a style: read as the first
    EXPECT_EQ (f.cell.pagerActiveIdx(), 0);
    f.cell.style = 8.0f;
    EXPECT_EQ (f.cell.pagerActiveIdx(), 3);
}
