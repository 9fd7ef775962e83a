/*
 * Checks the mapping between frequency and x, the animated zoom of the axis that holds the visible
 * range, and the grid that draws lines and labels from it. The range is kept as base-10
 * logarithms: 20 Hz to 20 kHz normally, 40 to 340 Hz zoomed. The axis tests move time by hand, so
 * each frame of a zoom can be compared with its easing curve. The grid tests cover the choice of
 * line table, the static registry of axes shared between grids, and the cached picture, which is
 * compared with a direct drawing.
 */
#include "gui/spectrum/FrequencyGrid.h"
#include "gui/spectrum/SpectrumFreqAxis.h"
#include "gui/toolkit/Easings.h"
#include "gui/toolkit/LookAndFeel.h"
#include "gui/support/EditorHarness.h"
#include "gui/support/ImageProbe.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace vandrelith;
using vandrelith::test::EditorHarness;

namespace
{
/** An axis on a host component, driven by a manual clock, counting its onChange calls. */
struct AxisRig
{
    // The callback captures this rig's address, so a rig must stay where it was built and not be
    // copied or moved.
    AxisRig() { axis.onChange = [this] { ++changes; }; }

    // Declared before the axis, so the manual clock is there when the axis is built and still
    // there when it is destroyed.
    ManualUiClock clock;
    juce::Component host;
    SpectrumFreqAxis axis { host };
    int changes = 0;
};

/** A grid of 600 by 200 pixels on an axis of its own. */
struct GridRig
{
    GridRig()
    {
        grid.setAxis (&axis);
        grid.setBounds (0, 0, 600, 200);
    }

    // Members are destroyed in reverse, so the grid goes before the axis it points at and the
    // context it uses. Tests also unpack the rig by position, so reordering these members would
    // change what their names refer to.
    EditorHarness h;
    juce::Component host;
    SpectrumFreqAxis axis { host };
    FrequencyGrid grid { h.context };
};

// The full range spans 1.30103 to 4.30103, exactly three decades; the zoomed one runs from about
// 1.602 to 2.531.
const float log20 = std::log10 (20.0f), log20k = std::log10 (20000.0f);
const float log40 = std::log10 (40.0f), log340 = std::log10 (340.0f);
} // namespace

TEST (FrequencyAxis, mapsFrequencyToXByOneRuleWithAndWithoutAnAxis)
{
    AxisRig full, zoomed, narrowPlot, noSpan, noPlot;
    zoomed.axis.setZoomTarget (true, false);
    narrowPlot.axis.setPlotWidth (616.0f);
    // An empty range would divide by zero in the mapping; the case below expects the left edge
    // instead.
    noSpan.axis.logHi = noSpan.axis.logLo;
    // Written straight into the field, since setPlotWidth does not let the width fall below one
    // pixel.
    noPlot.axis.plotWidth = 0.5f;

    struct Case { const char* name; const SpectrumFreqAxis* axis; float hz, width, x; };
    // x is the width times the position of log10(hz) in the range. With no axis, 200 Hz gives
    // (2.30103 - 1.30103) / 3, a third of the width. A width of zero or less means the axis's own
    // plot width, or a result from 0 to 1 when there is no axis. Frequencies outside the range
    // land on the nearer edge.
    const Case cases[] = {
        { "no axis: 20 Hz at the left edge", nullptr, 20.0f, 1000.0f, 0.0f },
        { "no axis: 20 kHz at the right edge", nullptr, 20000.0f, 1000.0f, 1000.0f },
        { "no axis: 200 Hz a third in", nullptr, 200.0f, 1000.0f, 1000.0f / 3.0f },
        { "no axis, no width: normalised", nullptr, 2000.0f, 0.0f, 2.0f / 3.0f },
        { "no axis, no width: clamped to 1", nullptr, 40000.0f, -1.0f, 1.0f },
        { "zero frequency", &full.axis, 0.0f, 1000.0f, 0.0f },
        { "negative frequency", nullptr, -50.0f, 1000.0f, 0.0f },
        { "below the range: left edge", &full.axis, 10.0f, 1000.0f, 0.0f },
        { "zoomed: 10 kHz at the right edge", &zoomed.axis, 10000.0f, 500.0f, 500.0f },
        { "zoomed: 40 Hz at the left edge", &zoomed.axis, 40.0f, 500.0f, 0.0f },
        { "zoomed: 340 Hz at the right edge", &zoomed.axis, 340.0f, 500.0f, 500.0f },
        { "zoomed: the geometric middle", &zoomed.axis, std::sqrt (40.0f * 340.0f), 500.0f, 250.0f },
        { "no width: the axis's plot width", &narrowPlot.axis, 20000.0f, 0.0f, 616.0f },
        { "no span", &noSpan.axis, 1000.0f, 1000.0f, 0.0f },
        { "no width and a plot width below 1", &noPlot.axis, 1000.0f, 0.0f, 0.0f },
    };

    for (const auto& c : cases)
        EXPECT_NEAR (SpectrumFreqAxis::xForFrequency (c.axis, c.hz, c.width), c.x, 0.01f) << c.name;
}

TEST (FrequencyAxis, mapsXBackToFrequencyWithinThePlot)
{
    AxisRig rig, noPlot;
    rig.axis.setPlotWidth (1000.0f);
    noPlot.axis.plotWidth = 0.5f;

    struct Case { const char* name; const SpectrumFreqAxis* axis; float x, hz; };
    // The inverse mapping, clamped likewise: the middle of the plot is 1.30103 + 1.5 = 2.80103,
    // about 632 Hz, not the arithmetic mean of the ends.
    const Case cases[] = {
        { "left edge", &rig.axis, 0.0f, 20.0f },
        { "middle", &rig.axis, 500.0f, std::pow (10.0f, 2.80103f) },
        { "right edge", &rig.axis, 1000.0f, 20000.0f },
        { "left of the plot", &rig.axis, -30.0f, 20.0f },
        { "right of the plot", &rig.axis, 1300.0f, 20000.0f },
        { "plot width below 1", &noPlot.axis, 300.0f, 20.0f },
        { "no axis: x is normalised", nullptr, 1.0f / 3.0f, 200.0f },
        { "no axis: beyond 1", nullptr, 7.0f, 20000.0f },
    };

    // The tolerance is relative because the scale is logarithmic: 0.002 Hz at 20 Hz, but 2 Hz at
    // 20 kHz.
    for (const auto& c : cases)
        EXPECT_NEAR (SpectrumFreqAxis::frequencyForX (c.axis, c.x), c.hz, c.hz * 1.0e-4f) << c.name;
}

TEST (FrequencyAxis, setsItsRangeAtOnceWithoutAnimationAndAlwaysReportsIt)
{
    AxisRig rig;
    EXPECT_FLOAT_EQ (rig.axis.logLo, 1.30103f);
    EXPECT_FLOAT_EQ (rig.axis.logHi, 4.30103f);

    rig.axis.setZoomTarget (true, false);
    EXPECT_TRUE (rig.axis.zoomed);
    EXPECT_FLOAT_EQ (rig.axis.logLo, log40);
    EXPECT_FLOAT_EQ (rig.axis.logHi, log340);
    EXPECT_EQ (rig.changes, 1);

    rig.axis.setZoomTarget (true, false); // the same target still reports once
    EXPECT_EQ (rig.changes, 2);

    rig.axis.setPlotWidth (0.4f);
    EXPECT_EQ (rig.axis.plotWidth, 1.0f); // never below one pixel
    EXPECT_EQ (rig.changes, 2);           // 1 was already the width
    // Widths are rounded to whole pixels, and both width fields must hold the same value.
    rig.axis.setPlotWidth (615.6f);
    EXPECT_EQ (rig.axis.plotWidth, 616.0f);
    EXPECT_EQ (rig.axis.width, 616.0f);
    EXPECT_EQ (rig.changes, 3);
}

TEST (FrequencyAxis, zoomsInWithEaseOutAndOutWithEaseInOver250Milliseconds)
{
    // Each direction has its own curve, so zooming out is not zooming in played backwards.
    struct Case { bool zoomIn; Easings::Curve easing; float fromLo, fromHi, toLo, toHi; };
    for (const auto& c : { Case { true, Easings::createEaseOut(), log20, log20k, log40, log340 },
                           Case { false, Easings::createEaseIn(), log40, log340, log20, log20k } })
    {
        AxisRig rig;
        // Jumps to the opposite range as the starting point. That jump reports a change of its
        // own, which is why the count is reset afterwards.
        rig.axis.setZoomTarget (! c.zoomIn, false);
        rig.changes = 0;

        rig.axis.setZoomTarget (c.zoomIn, true);
        EXPECT_EQ (rig.changes, 0) << "nothing moves before the first frame";

        for (int frame = 1; frame <= 14; ++frame)
        {
            rig.clock.advance (ManualUiClock::frameMs);
            // The expected range is a straight blend of the two ends in logarithms, weighted by
            // the eased share of the 250 ms that has passed.
            const auto p = c.easing ((float) (frame * ManualUiClock::frameMs / 250.0));
            EXPECT_NEAR (rig.axis.logLo, c.fromLo + (c.toLo - c.fromLo) * p, 1.0e-4f) << frame;
            EXPECT_NEAR (rig.axis.logHi, c.fromHi + (c.toHi - c.fromHi) * p, 1.0e-4f) << frame;
        }
        EXPECT_TRUE (rig.axis.isZoomAnimating());

        // Runs well past the end. The range must then equal its target exactly, with no remainder
        // from the easing left in it.
        rig.clock.advance (100.0);
        EXPECT_FALSE (rig.axis.isZoomAnimating());
        EXPECT_EQ (rig.axis.logLo, c.toLo);
        EXPECT_EQ (rig.axis.logHi, c.toHi);
        // One report for each of the 14 frames and at least one for the final step.
        EXPECT_GE (rig.changes, 15);
    }
}

TEST (FrequencyAxis, aNewZoomStartsFromWhereTheRunningOneHasGot)
{
    AxisRig rig;
    rig.axis.setZoomTarget (true, false);
    // Starts zooming out from the zoomed range and stops after 100 of the 250 ms, so the lower end
    // is somewhere between 40 and 20 Hz.
    rig.axis.setZoomTarget (false, true);
    rig.clock.advance (100.0);
    const auto partLo = rig.axis.logLo, partHi = rig.axis.logHi;
    ASSERT_GT (partLo, log20);
    ASSERT_LT (partLo, log40);

    rig.axis.setZoomTarget (true, true);
    // The interrupted position becomes the new start; starting from the full range instead would
    // make the picture jump.
    EXPECT_EQ (rig.axis.startLo, partLo);
    EXPECT_EQ (rig.axis.startHi, partHi);

    rig.clock.advance (ManualUiClock::frameMs);
    // The curve begins again at zero: one frame into the new zoom counts as one frame, without the
    // 100 ms already spent on the old one.
    const auto p = Easings::createEaseOut() ((float) (ManualUiClock::frameMs / 250.0));
    EXPECT_NEAR (rig.axis.logLo, partLo + (log40 - partLo) * p, 1.0e-4f);

    // Together with the frame before it, this takes the restarted zoom beyond its own 250 ms.
    rig.clock.advance (240.0);
    EXPECT_EQ (rig.axis.logLo, log40);
    EXPECT_EQ (rig.axis.logHi, log340);
}

TEST (FrequencyGrid, switchesToTheZoomedTableWhenTheRangeMidpointIsNearerTheZoomedOne)
{
    AxisRig rig;
    // The zoomed midpoint is the lower of the two, so going past halfway towards it means
    // subtracting. The steps of 0.001 test either side without relying on how an exact tie is
    // decided.
    const auto halfway = (FrequencyGrid::zoomedMidpoint + FrequencyGrid::normalMidpoint) * 0.5f;

    struct Case { const char* name; float mid; bool zoomedTable; };
    for (const auto& c : { Case { "normal range", FrequencyGrid::normalMidpoint, false },
                           Case { "zoomed range", FrequencyGrid::zoomedMidpoint, true },
                           Case { "just past halfway", halfway - 0.001f, true },
                           Case { "just before halfway", halfway + 0.001f, false } })
    {
        // A range one decade wide, which neither real range is: only its midpoint may decide the
        // table.
        rig.axis.logLo = c.mid - 0.5f;
        rig.axis.logHi = c.mid + 0.5f;
        EXPECT_EQ (FrequencyGrid::usesZoomedTable (&rig.axis), c.zoomedTable) << c.name;
    }

    EXPECT_FALSE (FrequencyGrid::usesZoomedTable (nullptr));

    // During an animated zoom the table changes exactly once, at the midpoint rule.
    rig.axis.setZoomTarget (false, false);
    // Begins at the full range, so the first reading is the normal table and the zoom has to cross
    // the halfway point.
    rig.axis.setZoomTarget (true, true);
    int switches = 0;
    auto previous = FrequencyGrid::usesZoomedTable (&rig.axis);
    for (int frame = 0; frame < 20; ++frame)
    {
        rig.clock.advance (ManualUiClock::frameMs);
        const auto now = FrequencyGrid::usesZoomedTable (&rig.axis);
        const auto mid = (rig.axis.logLo + rig.axis.logHi) * 0.5f;
        EXPECT_EQ (now, std::abs (mid - FrequencyGrid::zoomedMidpoint) < std::abs (mid - FrequencyGrid::normalMidpoint));
        // Counts changes in either direction, so a table that flickered back and forth around the
        // threshold would give more than one.
        switches += now != previous ? 1 : 0;
        previous = now;
    }
    EXPECT_EQ (switches, 1);
}

TEST (FrequencyGrid, theNewestRegisteredAxisServesWhatHasNoPanelAndTheOlderTakesOverWhenItGoes)
{
    EditorHarness h;
    juce::Component hostA, hostB;
    // Declared outside the block below, so that the axes outlive the grids that register them.
    SpectrumFreqAxis axisA (hostA), axisB (hostB);
    // The registry is static and shared by all grids in the process, so an axis left over from
    // elsewhere would upset every check that follows.
    ASSERT_EQ (FrequencyGrid::sUtilitiesAxis, nullptr);

    {
        FrequencyGrid gridA (h.context), gridB (h.context);
        gridA.setAxis (&axisA);
        EXPECT_EQ (FrequencyGrid::sUtilitiesAxis, &axisA);
        gridB.setAxis (&axisB);
        EXPECT_EQ (FrequencyGrid::sUtilitiesAxis, &axisB);

        gridA.setAxis (&axisA); // registering again moves it to the end, never listed twice
        EXPECT_EQ (FrequencyGrid::sUtilitiesAxis, &axisA);
        // With A released, B is the newest one left. Had A been listed twice, its older entry
        // could still have been in the list.
        gridA.releaseAxis();
        EXPECT_EQ (FrequencyGrid::sUtilitiesAxis, &axisB);

        EXPECT_EQ (FrequencyGrid::axisOrShared (&axisA), &axisA) << "a panel's own axis comes first";
        EXPECT_EQ (FrequencyGrid::axisOrShared (nullptr), &axisB);
    }

    // Neither axis was released by hand after B took over, so the grids' destructors have to clear
    // the entry.
    EXPECT_EQ (FrequencyGrid::sUtilitiesAxis, nullptr) << "a destroyed grid leaves the registry";
}

TEST (FrequencyGrid, aCalibrationPageDropsTheLastLineAndOnlyTheZoomedLastLabel)
{
    // The line count depends on the page alone. The label count takes the page first and the zoom
    // second, and drops to 9 only when both are true.
    EXPECT_EQ (FrequencyGrid::lineCount (false), 10);
    EXPECT_EQ (FrequencyGrid::lineCount (true), 9);
    EXPECT_EQ (FrequencyGrid::labelCount (false, true), 10);
    EXPECT_EQ (FrequencyGrid::labelCount (true, true), 9);
    EXPECT_EQ (FrequencyGrid::labelCount (true, false), 10);

    // Painted: the last label ("20k" or "340") is right-aligned before the right edge.
    GridRig rig;
    auto& [h, host, axis, grid] = rig;
    // The last label's box ends 4 pixels before the 600-pixel edge.
    const juce::Rectangle<int> lastLabel (587, 184, 9, 14), firstLabel (3, 184, 24, 14);
    const auto textPixels = [&]
    {
        const auto image = vandrelith::test::paintToImage (grid);
        // The grid is painted alone on a transparent image, so any pixel with some alpha belongs
        // to a line or a label.
        return std::pair { vandrelith::test::countPixels (image, [] (juce::Colour c) { return c.getAlpha() > 0; }, lastLabel),
                           vandrelith::test::countPixels (image, [] (juce::Colour c) { return c.getAlpha() > 0; }, firstLabel) };
    };

    struct Case { bool zoomed, pageOpen, lastLabelShown; };
    for (const auto& c : { Case { false, false, true }, Case { false, true, true }, Case { true, false, true }, Case { true, true, false } })
    {
        // Zooms without animation, so the very next painting already shows the final range.
        axis.setZoomTarget (c.zoomed, false);
        grid.pageOpen = c.pageOpen;
        const auto [last, first] = textPixels();
        EXPECT_EQ (last > 0, c.lastLabelShown) << c.zoomed << c.pageOpen;
        // The first label must show in every case, which proves that an empty last box is not just
        // a grid that painted nothing.
        EXPECT_GT (first, 0);
    }
}

TEST (FrequencyGrid, drawsFromAPictureThatLooksTheSameUntilItsSizeColoursRangeOrPageChange)
{
    GridRig rig;
    auto& [h, host, axis, grid] = rig;

    const auto background = juce::Colour (0xFF1A1A1A);
    const auto painted = [&] (bool direct)
    {
        return vandrelith::test::paintWith (600, 200, [&] (juce::Graphics& g)
                                            {
                                                // Both ways of drawing start from the same opaque
                                                // background, so blended lines and text can be
                                                // compared as final colours.
                                                g.fillAll (background);
                                                // The direct way bypasses the cached picture and
                                                // must not add to its draw count.
                                                direct ? grid.drawGrid (g) : grid.paint (g);
                                            });
    };

    EXPECT_EQ (vandrelith::test::channelDistance (painted (false), painted (true)), 0) << "the picture is what it replaces";
    painted (false);
    painted (false);
    // Three paintings have gone through the cache by now, and only the first may have drawn the
    // picture.
    EXPECT_EQ (grid.getPictureDrawCount(), 1) << "the spectra repaint over the grid; it is not drawn again";

    // The changes add up: each is made on top of those before it, so the last one paints a zoomed,
    // light grid with a page open.
    const struct
    {
        const char* what;
        std::function<void()> change;
    } changes[] = {
        { "a calibration page", [&] { grid.pageOpen = true; } },
        { "the zoomed range", [&] { axis.setZoomTarget (true, false); } },
        { "the light theme", [&] { h.lookAndFeel.applyPrefs ({ 1, 0xFFB3E0EC }); } },
        { "a new size", [&] { grid.setBounds (0, 0, 500, 200); } },
    };

    for (const auto& c : changes)
    {
        const auto draws = grid.getPictureDrawCount();
        c.change();
        EXPECT_EQ (vandrelith::test::channelDistance (painted (false), painted (true)), 0) << c.what;
        // Exactly one more drawing: none would mean a stale picture, and two would mean that it
        // was drawn again needlessly.
        EXPECT_EQ (grid.getPictureDrawCount(), draws + 1) << c.what;
    }
}
