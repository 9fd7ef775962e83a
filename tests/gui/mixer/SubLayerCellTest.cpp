/*
 * Checks the sub layer cell from its bell geometry up to what ends up on screen. Pointer gestures
 * on the bound cell write gain, slope and solo, and the tests read these back in plain units
 * together with the undo step. Plot coordinates start 13 px right of the cell's edge at scale 1,
 * so points taken from the geometry need that offset before they go to the pointer. A tick between
 * a write and a paint lets the cell's poll take the value in.
 */
#include "gui/mixer/PlotCellBindings.h"
#include "gui/mixer/SubLayerCell.h"
#include "gui/support/ImageProbe.h"
#include "gui/support/RepaintRecorder.h"
#include "gui/mixer/MixerTestSupport.h"
#include "processor/PluginParameters.h"
#include "processor/UIState.h"

#include <gtest/gtest.h>

using namespace vandrelith;
using namespace vandrelith::test;

namespace
{
/** The sub layer cell as the mixer binds it, at its mixer size (plot width 250 at scale 1). */
struct SubLayerFixture
{
    // At scale 1 the cell is 263 wide, which leaves 250 for the plot. Binding comes before the
    // tick so that the first poll reads the sub layer's values.
    explicit SubLayerFixture (float scale = 1.0f, int height = 346) : h (scale)
    {
        bindSubLayerCell (cell, h.context);
        cell.setSize (Layout::toPixels (262.89078f, scale), height);
        cell.setVisible (true);
        tick (h);
    }

    /** A point of the plot, in cell coordinates. */
    juce::Point<float> plot (float x, float y) const { return { x + 13.0f, y }; }

    float normalisedGain() { return parameterOf (h, "sub_gain").getValue(); }

    EditorHarness h;
    SubLayerCell cell { h.context };
    HandlerPointer pointer { cell };
};

std::vector<juce::Point<float>> pointsOf (const juce::Path& path)
{
    std::vector<juce::Point<float>> points;
    // Takes the first point of each path element, which is the end point for moves and lines. A
    // curve would give its control point and a closing element would repeat the last point, so the
    // counts below hold for an open polyline.
    for (juce::Path::Iterator i (path); i.next();)
        points.push_back ({ i.x1, i.y1 });
    return points;
}
} // namespace

TEST (SubLayerBell, risesFromTheBottomByTheGainAndReachesTheTopAt12Decibels)
{
    SubLayerFixture f;
    struct Case { float gainDb; float centreY; };
    // The range runs from -100 to 12 dB: -44 dB lies 56 / 112 = 0.5 of the way up, so y = 300 -
    // 0.5 * 250 = 175. 40 dB is held at the top.
    for (const auto& c : { Case { 12.0f, 50.0f }, Case { -100.0f, 300.0f }, Case { -44.0f, 175.0f }, Case { 40.0f, 50.0f } })
    {
        const auto points = pointsOf (f.cell.buildBellPath (1.0f, c.gainDb, 250.0f, 50.0f, 300.0f, 30.0f));
        ASSERT_EQ (points.size(), 81u);
        EXPECT_FLOAT_EQ (points.front().x, 4.0f);
        EXPECT_FLOAT_EQ (points.back().x, 246.0f);
        // Point 40 of 81 is the middle one: 4 + 40 * 242 / 80 = 125, half the plot width.
        EXPECT_FLOAT_EQ (points[40].x, 125.0f);
        EXPECT_NEAR (points[40].y, c.centreY, 1.0e-3f) << c.gainDb;
        EXPECT_GT (points.front().y, points[40].y - 1.0e-3f) << c.gainDb; // the flanks fall away
    }
}

TEST (SubLayerBell, steeperSlopesDrawNarrowerBellsAndMinus100DecibelsDrawsNoFill)
{
    const auto bellWidthAt = [] (int slope, float gainDb)
    {
        SubLayerFixture f;
        setPlain (f.h, "sub_slope", static_cast<float> (slope));
        setPlain (f.h, "sub_gain", gainDb);
        tick (f.h);
        const auto image = paintToImage (f.cell);
        const auto background = f.h.lookAndFeel.getColours().mixerBackground;
        // Near the top of the plot (y = 70) only a bell at full height reaches: its width there.
        int first = -1, last = -1;
        for (int x = 30; x < 250; ++x)
            if (channelDistance (image.getPixelAt (x, 70), background) > 12)
            {
                first = first < 0 ? x : first;
                last = x;
            }
        // 0 means that no bell reached this height. The check that the narrowest width is above 0
        // keeps a missing bell from passing as a narrow one.
        return first < 0 ? 0 : last - first;
    };

    const auto widest = bellWidthAt (0, 12.0f), wide = bellWidthAt (1, 12.0f), narrow = bellWidthAt (2, 12.0f),
               narrowest = bellWidthAt (3, 12.0f);
    EXPECT_GT (widest, wide);
    EXPECT_GT (wide, narrow);
    EXPECT_GT (narrow, narrowest);
    EXPECT_GT (narrowest, 0);

    const auto filledUnderThePeak = [] (float gainDb)
    {
        SubLayerFixture f;
        setPlain (f.h, "sub_gain", gainDb);
        tick (f.h);
        // x 138 is the bell's centre, 125, plus the 13 px offset. At 0 dB the peak stands at 100 /
        // 112, about 89 %, of the full height, so y 250 lies well inside the fill.
        return channelDistance (paintToImage (f.cell).getPixelAt (138, 250), f.h.lookAndFeel.getColours().mixerBackground) > 12;
    };
    EXPECT_TRUE (filledUnderThePeak (0.0f));
    EXPECT_FALSE (filledUnderThePeak (-100.0f)); // the bell lies flat on the bottom line

    // A curve less than half a pixel high leaves the tapered fill empty.
    std::array<float, 81> xs {}, ys {};
    for (size_t i = 0; i < xs.size(); ++i)
    {
        xs[i] = 4.0f + 3.0f * static_cast<float> (i);
        ys[i] = 300.0f - (i == 40 ? 0.4f : 0.0f);
    }
    // The fourth argument follows the highest sample: 300 - 0.4 = 299.6 here, and 290 below.
    EXPECT_TRUE (EdgeTaperedFill (xs, ys, 300.0f, 299.6f, 4.0f, 240.0f, 1.25f, true).isEmpty());
    ys[40] = 290.0f;
    EXPECT_FALSE (EdgeTaperedFill (xs, ys, 300.0f, 290.0f, 4.0f, 240.0f, 1.25f, true).isEmpty());
}

TEST (SubLayerGeometry, soloSitsInTheTopRightAndTheSlopeLabelsOnTheLeftBorderAtEveryScale)
{
    for (const auto scale : { 1.0f, 1.5f })
    {
        SubLayerFixture f (scale, Layout::toPixels (345.95816f, scale));
        const auto geometry = f.cell.geometry();
        const auto s = scale, height = static_cast<float> (f.cell.getHeight());
        EXPECT_FLOAT_EQ (geometry.plotWidth, static_cast<float> (f.cell.getWidth()) - 13.0f * s);
        // At scale 1 this is 250 - 16 = 234, with y about 14.7: hence the point (234, 14) that the
        // solo clicks use.
        EXPECT_FLOAT_EQ (geometry.solo.getCentreX(), geometry.plotWidth - 16.0f * s);
        EXPECT_FLOAT_EQ (geometry.solo.getCentreY(), 14.704813f * s);
        for (int i = 0; i < 4; ++i)
        {
            const auto centre = geometry.slopeLabelCentre (i, height);
            EXPECT_FLOAT_EQ (centre.x, 0.5f * s);
            EXPECT_FLOAT_EQ (centre.y, 0.25f * height + static_cast<float> (i) * height / 6.0f - s);
            // slopeIndexAt takes plot coordinates, so x is negative left of the border. The two
            // points lie at opposite corners of an area 38 by 30 (times the scale) around the
            // centre. Its left and top edges belong to it; the right edge, at 19.5, does not.
            EXPECT_EQ (f.cell.slopeIndexAt ({ 19.4f * s, centre.y + 14.9f * s }), i) << i << " at " << scale;
            EXPECT_EQ (f.cell.slopeIndexAt ({ -18.5f * s, centre.y - 15.0f * s }), i) << i << " at " << scale;
        }
        EXPECT_EQ (f.cell.slopeIndexAt ({ 19.5f * s, geometry.slopeLabelCentre (0, height).y }), -1);
    }
}

TEST (SubLayerDrag, verticalMovementSetsTheGainAndTheColumnUnderThePointerTheSlope)
{
    SubLayerFixture f;
    const auto start = f.normalisedGain();
    auto& gain = parameterOf (f.h, "sub_gain");

    f.pointer.press (f.plot (100, 200)); // plot x 100: the 48 dB/Oct band
    f.pointer.dragTo (f.plot (100, 130));
    EXPECT_EQ (f.cell.headlineOverride, formatParamValue (&gain));
    EXPECT_TRUE (f.cell.headlineOverride.endsWith (" dB"));
    f.pointer.dragTo (f.plot (100, 60));
    f.pointer.release (f.plot (100, 60));
    EXPECT_EQ (plainOf (f.h, "sub_gain"), gain.convertFrom0to1 (start + 0.5f)); // 140 of 280 pixels
    EXPECT_EQ (plainOf (f.h, "sub_slope"), 1.0f);
    EXPECT_TRUE (f.cell.headlineOverride.isEmpty());
    EXPECT_EQ (undoName (f.h), "Mixer plot edit");

    const auto raised = plainOf (f.h, "sub_gain");
    f.pointer.drag (f.plot (40, 150), f.plot (240, 150)); // across at one height: only the slope
    EXPECT_EQ (plainOf (f.h, "sub_gain"), raised);
    EXPECT_EQ (plainOf (f.h, "sub_slope"), 3.0f);

    f.pointer.drag (f.plot (126, 150), f.plot (126, 140)); // just right of the bell's centre: 72 dB/Oct
    EXPECT_EQ (plainOf (f.h, "sub_slope"), 2.0f);

    // The last drag also raised the gain, by 10 of 280 px, and one Undo must take both parameters
    // back together.
    undo (f.h);
    EXPECT_EQ (plainOf (f.h, "sub_slope"), 3.0f);
    EXPECT_EQ (plainOf (f.h, "sub_gain"), raised);
}

TEST (SubLayerDrag, commandDragsTenTimesFinerAndTheGainStopsAtItsEnds)
{
    SubLayerFixture f;
    auto& gain = parameterOf (f.h, "sub_gain");
    const auto start = f.normalisedGain();

    f.pointer.drag (f.plot (100, 290), f.plot (100, 10), command); // 280 pixels with command: a tenth of the range
    EXPECT_EQ (plainOf (f.h, "sub_gain"), gain.convertFrom0to1 (start + 0.1f));

    // 1990 px down is about seven times the range, so the gain stops at its lowest value.
    f.pointer.drag (f.plot (100, 10), f.plot (100, 2000));
    EXPECT_EQ (plainOf (f.h, "sub_gain"), -100.0f);
}

TEST (SubLayerResets, doubleClickSetsZeroDecibelsInOneUndoStepAndLeavesTheSlope)
{
    SubLayerFixture f;
    setPlain (f.h, "sub_gain", -30.0f);
    setPlain (f.h, "sub_slope", 3.0f);
    // Puts a step with another name under the reset: the name read below must come from the
    // double-click, and the Undo has to stop at -30.
    f.h.getProcessor().undoManager.beginNewTransaction ("earlier");

    f.pointer.doubleClick (f.plot (120, 150));
    EXPECT_EQ (plainOf (f.h, "sub_gain"), 0.0f);
    // x 120 lies in the column of another slope, so presses without movement must not pick a
    // slope.
    EXPECT_EQ (plainOf (f.h, "sub_slope"), 3.0f);
    EXPECT_EQ (undoName (f.h), "Mixer plot edit");
    undo (f.h);
    EXPECT_EQ (plainOf (f.h, "sub_gain"), -30.0f);

    // Alt resets at the press and command at the release. The gain goes back to -30 each time so
    // that there is something to reset.
    for (const auto modifiers : { alt, command })
    {
        setPlain (f.h, "sub_gain", -30.0f);
        f.pointer.click (f.plot (120, 150), modifiers);
        EXPECT_EQ (plainOf (f.h, "sub_gain"), 0.0f);
    }

    setPlain (f.h, "sub_gain", -30.0f);
    // On the label both presses pick slope 0, and on the button they switch solo on and off again.
    // Neither double-click may reset the gain.
    f.pointer.doubleClick (f.cell.geometry().slopeLabelCentre (0, 346.0f) + juce::Point<float> (13.0f, 0.0f));
    f.pointer.doubleClick (f.plot (234, 14));
    EXPECT_EQ (plainOf (f.h, "sub_gain"), -30.0f); // labels and the solo button take double-clicks as two presses
    EXPECT_EQ (plainOf (f.h, "sub_slope"), 0.0f);
    EXPECT_EQ (plainOf (f.h, "sub_solo"), 0.0f);
}

TEST (SubLayerSolo, aClickTogglesSoloInAnUnnamedStepAndTheIconBlinksWhileItIsOn)
{
    SubLayerFixture f;
    f.pointer.drag (f.plot (100, 200), f.plot (100, 150));

    f.pointer.click (f.plot (234, 14));
    EXPECT_EQ (plainOf (f.h, "sub_solo"), 1.0f);
    EXPECT_EQ (undoName (f.h), ""); // its own step, without a name: Undo does not take the drag with it
    undo (f.h);
    EXPECT_EQ (plainOf (f.h, "sub_solo"), 0.0f);
    EXPECT_EQ (undoName (f.h), "Mixer plot edit");

    f.pointer.click (f.plot (234, 14));
    // Each poll adds 0.42 to the phase while solo is on: 0.42, 0.84, 1.26. The first poll after
    // solo goes off sets it back to 0.
    for (int i = 1; i <= 3; ++i)
    {
        tick (f.h);
        EXPECT_NEAR (f.cell.soloPulsePhase, 0.42f * static_cast<float> (i), 1.0e-5f);
    }
    f.pointer.click (f.plot (234, 14));
    tick (f.h);
    EXPECT_EQ (f.cell.soloPulsePhase, 0.0f);
}

TEST (SubLayerSlopeLabels, aPressPicksTheSlopeAndStartsNoDrag)
{
    SubLayerFixture f;
    // Each index differs from the slope before it, so a press that did nothing would show. Had the
    // press started a drag, 100 px up would raise the gain by 100 / 280 of its range.
    for (int i : { 3, 0, 2 })
    {
        const auto label = f.cell.geometry().slopeLabelCentre (i, 346.0f) + juce::Point<float> (13.0f, 0.0f);
        f.pointer.press (label);
        f.pointer.dragTo (label - juce::Point<float> (0.0f, 100.0f));
        f.pointer.release (label - juce::Point<float> (0.0f, 100.0f));
        EXPECT_EQ (plainOf (f.h, "sub_slope"), static_cast<float> (i));
        EXPECT_EQ (plainOf (f.h, "sub_gain"), 0.0f);
    }
}

TEST (SubLayerWheel, stepsTheSlopeByWholeNotchesAndAccumulatesSmallDeltas)
{
    SubLayerFixture f;
    const auto at = f.plot (120, 150);

    // A delta counts three times: 0.35 gives 1.05, one whole notch, which takes the slope from 1
    // to 2.
    f.pointer.wheel (at, 0.0f, 0.35f);
    EXPECT_EQ (plainOf (f.h, "sub_slope"), 2.0f);
    EXPECT_EQ (undoName (f.h), "Mixer plot edit");
    tick (f.h);

    for (int i = 0; i < 6; ++i)
        f.pointer.wheel (at, 0.0f, 0.05f); // 0.15 each: 0.9 so far
    EXPECT_EQ (plainOf (f.h, "sub_slope"), 2.0f);
    // The seventh small delta brings the sum to 1.05 and completes the notch.
    f.pointer.wheel (at, 0.0f, 0.05f);
    EXPECT_EQ (plainOf (f.h, "sub_slope"), 3.0f);
    tick (f.h);

    EXPECT_EQ (stepOpenAfter (f.h, [&] { f.pointer.wheel (at, 0.0f, 2.0f); }), "marker"); // already at 96 dB/Oct
    EXPECT_EQ (plainOf (f.h, "sub_slope"), 3.0f);

    SubLayerFixture sideways;
    // -1.0 outweighs 0.1, so the slope goes down. Three notches from 1 would pass 0, where it
    // stops.
    sideways.pointer.wheel (at, -1.0f, 0.1f); // the larger component counts
    EXPECT_EQ (plainOf (sideways.h, "sub_slope"), 0.0f);
}

TEST (SubLayerTooltips, thePlotTheSoloButtonAndTheSlopeLabelsShowTheirParameters)
{
    SubLayerFixture f;
    f.h.getUiState().set (UIState::SHOW_TOOLTIPS, true);
    const auto tooltip = [&] { return f.h.getUiState().get (UIState::TOOLTIP_TEXT).toString(); };

    f.pointer.move (f.plot (120, 150));
    EXPECT_EQ (tooltip(), PluginParameters::SubLayer::GAIN.description);
    f.pointer.move (f.plot (234, 14));
    EXPECT_EQ (tooltip(), PluginParameters::SubLayer::SOLO.description);
    f.pointer.move (f.plot (120, 150));
    f.pointer.move (f.cell.geometry().slopeLabelCentre (1, 346.0f) + juce::Point<float> (13.0f, 0.0f));
    EXPECT_EQ (tooltip(), PluginParameters::SubLayer::SLOPE.description);
    EXPECT_FALSE (f.cell.plotHovered); // the labels keep their own hover
}

TEST (SubLayerPaint, aCellTooShortForThePlotStillDrawsItsControlsButNoBell)
{
    SubLayerFixture f (1.0f, 90); // 48.6 >= 90 - 43
    // At 12 dB the bell would fill the height of a plot, so its stroke would be easy to find if
    // the cell drew one.
    setPlain (f.h, "sub_gain", 12.0f);
    tick (f.h);
    const auto image = paintToImage (f.cell);
    const auto stroke = f.h.lookAndFeel.getColours().bellCurveStroke();
    EXPECT_EQ (countPixelsNear (image, stroke, 30, { 40, 30, 180, 25 }), 0);
    // The icon's centre, at x 234 + 13 = 247 and y 14.7, falls inside this rectangle.
    EXPECT_GT (countPixels (image, [] (juce::Colour c) { return c.getAlpha() > 0; }, { 235, 5, 25, 20 }), 0); // the solo icon
}

TEST (SubLayerSolo, aSoloSwitchedOnAfterThePollAndOffAgainEndsOnScreenOff)
{
    // Host automation switches solo on after the cell's poll, the paint the poll asked for (put off by
    // the frame's budget) runs, and solo goes off again: after the next poll the icon on screen is off.
    SubLayerFixture f;
    const auto icon = f.cell.geometry().solo.translated (13.0f, 0.0f).getSmallestIntegerContainer();
    setPlain (f.h, "sub_solo", 0.0f);
    tick (f.h);
    const auto offOnScreen = paintToImage (f.cell).getClippedImage (icon);

    setPlain (f.h, "sub_solo", 1.0f);
    // This paint falls between two polls that both find solo at 0, so a poll that compared just
    // its own last value would see no change.
    auto iconOnScreen = paintToImage (f.cell).getClippedImage (icon);
    setPlain (f.h, "sub_solo", 0.0f);

    RepaintRecorder recorder (f.cell);
    tick (f.h);
    // The screen copy is renewed just if the cell asked to repaint the whole icon. Otherwise it
    // keeps what the paint in between drew, and that has to match the off icon already.
    if (recorder.region().getBounds().contains (icon))
        iconOnScreen = paintToImage (f.cell).getClippedImage (icon);
    EXPECT_EQ (channelDistance (iconOnScreen, offOnScreen), 0);
}
