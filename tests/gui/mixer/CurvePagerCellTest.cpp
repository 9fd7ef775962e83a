/*
 * Drives the pager of a curve cell and the mix slider with simulated clicks, drags and wheel
 * turns, then reads back the parameter and the name of the undo step. Each fixture owns a harness,
 * one component on the harness's context and a pointer that sends events to that component. Layout
 * and hit areas are checked first, as the later tests click at fixed positions that depend on
 * them. Where a gesture must do nothing, the test expects the step named "marker" to be the one
 * still open.
 */
#include "gui/mixer/CurvePagerCell.h"
#include "gui/mixer/MixSlider.h"
#include "gui/mixer/MixerTestSupport.h"
#include "processor/ParameterRanges.h"
#include "processor/PluginParameters.h"

#include <gtest/gtest.h>

using namespace vandrelith;
using namespace vandrelith::test;

namespace
{
/** A curve cell on the saturation model (5 choices, default the third) and mix; it can pretend to
    have another number of choices. */
class ProbeCurveCell : public CurvePagerCell
{
public:
    explicit ProbeCurveCell (Context& c)
        : CurvePagerCell (c, "Probe", c.parameters.getParameter ("sat_mix"), c.parameters.getParameter ("sat_model"), SourceId::Saturation)
    {
    }

    void paintCurve (juce::Graphics&) const override {}
    int pagerCount() const override { return count; }
    // Converts the parameter's normalised value on every call and keeps no copy, so the index is
    // right straight after setPlain, without a tick.
    int pagerActiveIdx() const override
    {
        return static_cast<int> (std::round (choiceParam->convertFrom0to1 (choiceParam->getValue())));
    }
    juce::String pagerLabelText() const override { return ParameterRanges::analogModelChoices[pagerActiveIdx()].toUpperCase(); }
    juce::String readoutText() const override { return formatParamValue (slider.parameter); }

    // Changes only the number of choices the pager is told about; the active index and the label
    // still come from the real five-choice parameter.
    int count = 5;
};

struct PagerFixture
{
    PagerFixture()
    {
        cell.setSize (201, 171);
        cell.setVisible (true);
    }

    float model() { return plainOf (h, "sat_model"); }

    // The cell takes h.context and the pointer takes the cell, so the three members must stay in
    // this order.
    EditorHarness h;
    ProbeCurveCell cell { h.context };
    HandlerPointer pointer { cell };
};

// At 201 x 171 and scale 1: curve area (0, 32.4, 141, 102.6), pager label row centred on y = 147,
// dots centred on y = 160 from x = 46.5 in steps of 12.
const juce::Point<float> pagerPrevious { 10, 140 }, pagerNext { 130, 140 }, onLabel { 70, 140 }, onCurve { 70, 100 };
} // namespace

TEST (MixerPagerLayout, fiveDotsInACell201WideAreCentredOnTheCurveArea)
{
    PagerFixture f;
    // The layout works from these two values, so they are set before it is asked for. The area
    // ends at y = 135, which leaves the 36 pixels down to the bottom for the label and the dots.
    f.cell.pager.area = f.cell.curveArea();
    f.cell.pager.bottom = 171.0f;
    EXPECT_EQ (f.cell.pager.area, juce::Rectangle<float> (0.0f, 32.416504f, 141.0f, 171.0f - 36.0f - 32.416504f));
    const auto& layout = f.cell.pager.layout (5);
    ASSERT_EQ (layout.dotRects.size(), 5);
    // The area's centre is x = 70.5 and five dots span four steps of 12, so the first centre is
    // 70.5 - 24 = 46.5.
    const float centres[] { 46.5f, 58.5f, 70.5f, 82.5f, 94.5f };
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_FLOAT_EQ (layout.dotRects[i].getCentreX(), centres[i]);
        EXPECT_FLOAT_EQ (layout.dotRects[i].getCentreY(), 160.0f);
        EXPECT_FLOAT_EQ (layout.dotRects[i].getWidth(), 5.0f);
    }
    // The clickable strip goes beyond the drawn dots, from 9.5 left of the first centre to 9.5
    // right of the last.
    EXPECT_FLOAT_EQ (layout.dotHitRects[0].getX(), 37.0f);
    EXPECT_FLOAT_EQ (layout.dotHitRects[4].getRight(), 104.0f);
    EXPECT_FLOAT_EQ (layout.labelBand.getHeight(), 13.7f);
    EXPECT_EQ (layout.prevTriangle, juce::Rectangle<float> (14.0f, 144.25f, 5.5f, 5.5f));
    EXPECT_EQ (layout.nextTriangle, juce::Rectangle<float> (121.5f, 144.25f, 5.5f, 5.5f));
}

TEST (MixerPagerLayout, hitsAreTestedArrowsFirstThenTheLabelThenTheDots)
{
    PagerFixture f;
    f.cell.setSize (201, 171);
    f.cell.pager.area = f.cell.curveArea();
    f.cell.pager.bottom = 171.0f;
    struct Case { float x, y; int count; int hit; };
    // The arrows own everything beside the dots: 36.9 is still previous, as the dots begin at 37.
    // Right edges are exclusive, so 103.9 hits a dot, 104 is next and 141 lies outside the pager.
    // With no choices even the label answers nothing.
    const Case cases[] = {
        { 10, 140, 5, MixerPager::previous }, { 20, 160, 5, MixerPager::previous }, { 36.9f, 160, 5, MixerPager::previous },
        { 130, 140, 5, MixerPager::next },    { 120, 160, 5, MixerPager::next },     { 104, 160, 5, MixerPager::next },
        { 70, 140, 5, MixerPager::label },    { 46.5f, 160, 5, MixerPager::dot },    { 103.9f, 160, 5, MixerPager::dot },
        { 70, 100, 5, MixerPager::nothing },  { 70, 168, 5, MixerPager::nothing },   { 141, 140, 5, MixerPager::nothing },
        { 70, 140, 0, MixerPager::nothing },
    };
    for (const auto& c : cases)
    {
        // Matches no real count, so a case cannot lean on the layout kept from the one before it.
        f.cell.pager.cachedCount = -1;
        EXPECT_EQ (f.cell.pager.hitTest ({ c.x, c.y }, c.count), c.hit) << c.x << ", " << c.y;
    }
    // A dot can be hit 10 pixels above its centre line, but at y = 146 the point is still in the
    // label row.
    EXPECT_EQ (f.cell.pager.dotAt ({ 60, 150 }, 5), 1);
    EXPECT_EQ (f.cell.pager.dotAt ({ 60, 146 }, 5), -1);
}

TEST (CurvePagerClicks, theArrowsWrapRoundAndTheDotsPickInTheirOwnStep)
{
    PagerFixture f;
    struct Step { float startModel; juce::Point<float> at; float model; };
    const Step steps[] = {
        { 4.0f, pagerNext, 0.0f }, { 0.0f, pagerPrevious, 4.0f }, { 2.0f, pagerNext, 3.0f },
        { 2.0f, { 46.5f, 160.0f }, 0.0f }, { 0.0f, { 95.0f, 160.0f }, 4.0f },
    };
    // Each step sets its own starting choice, so no result depends on the click before it.
    for (const auto& step : steps)
    {
        setPlain (f.h, "sat_model", step.startModel);
        f.pointer.click (step.at);
        EXPECT_EQ (f.model(), step.model) << step.at.toString();
        EXPECT_EQ (undoName (f.h), "Mixer pager edit");
    }

    setPlain (f.h, "sat_model", 1.0f);
    EXPECT_EQ (stepOpenAfter (f.h, [&] { f.pointer.click ({ 58.5f, 160.0f }); }), "Mixer pager edit"); // the current dot: a step, no change
    EXPECT_EQ (f.model(), 1.0f);
    EXPECT_EQ (stepOpenAfter (f.h, [&] { f.pointer.click (onLabel); }), "marker");
    EXPECT_EQ (f.model(), 1.0f);

    f.cell.count = 1; // one choice: both arrows disabled
    EXPECT_EQ (stepOpenAfter (f.h, [&] { f.pointer.click (pagerNext); f.pointer.click (pagerPrevious); }), "marker");
    EXPECT_EQ (f.model(), 1.0f);
}

TEST (CurvePagerDrag, everyTwentyEightPixelsUpSelectAChoiceLaterUpToTheLast)
{
    struct Case { float dy; juce::ModifierKeys modifiers; float model; };
    // A choice takes 28 whole pixels: 56 gives two and 55 only one. Command divides the distance
    // by four, so 112 counts as 28. An upward drag of 300 is held at the last choice, and dragging
    // down from the first changes nothing and leaves no undo step.
    for (const auto& c : { Case { -56, {}, 2 }, Case { -55, {}, 1 }, Case { -112, command, 1 }, Case { -109, command, 0 }, // 27.25 rounds to 27: not yet a step
                           
                           Case { -300, {}, 4 }, Case { 80, {}, 0 } })
    {
        PagerFixture f;
        setPlain (f.h, "sat_model", 0.0f);
        f.pointer.drag (onCurve, onCurve + juce::Point<float> (0, c.dy), c.modifiers);
        EXPECT_EQ (f.model(), c.model) << c.dy;
        EXPECT_EQ (undoName (f.h), c.model > 0.0f ? "Mixer pager edit" : "") << c.dy;
    }
}

TEST (CurvePagerResets, altAndAStillCommandClickOnTheCurveRestoreTheDefaultChoice)
{
    struct Case { const char* name; juce::ModifierKeys modifiers; juce::Point<float> moveBy; float model; };
    // Under 4 pixels of movement a command gesture still counts as a click and resets to choice 2.
    // At 4 pixels it is a fine drag, worth 1 pixel of the 28 a step needs, so the choice stays at
    // 4.
    for (const auto& c : { Case { "alt-click", alt, {}, 2 }, Case { "command-click", command, {}, 2 },
                           Case { "command-click moving 3 px", command, { 0, -3 }, 2 },
                           Case { "command-drag of 4 px", command, { 0, -4 }, 4 } })
    {
        PagerFixture f;
        setPlain (f.h, "sat_model", 4.0f);
        if (c.moveBy.isOrigin())
            f.pointer.click (onCurve, c.modifiers);
        else
            f.pointer.drag (onCurve, onCurve + c.moveBy, c.modifiers);
        EXPECT_EQ (f.model(), c.model) << c.name;
        if (c.model != 4.0f)
        {
            EXPECT_EQ (undoName (f.h), "Mixer pager edit") << c.name;
        }
    }
}

namespace
{
/** A mix slider 40 x 170 pixels (150 pixels of travel) on "sat_mix". */
struct SliderFixture
{
    SliderFixture()
    {
        slider.parameter = &parameterOf (h, "sat_mix");
        slider.setSize (40, 170);
        slider.setVisible (true);
    }

    float mix() { return parameterOf (h, "sat_mix").getValue(); }

    EditorHarness h;
    MixSlider slider { h.context };
    HandlerPointer pointer { slider };
};
} // namespace

TEST (MixSliderDrag, aHundredPixelsUpOnOneHundredFiftyOfTravelAddHalfTheRange)
{
    struct Case { float start; float dy; juce::ModifierKeys modifiers; float expected; };
    // The full range takes 200 pixels, so 100 add 0.5, and command makes that ten times finer. 0.3
    // - 0.5 and 0.8 + 0.5 show the result held to 0 and 1.
    for (const auto& c : { Case { 0.0f, -100, {}, 0.5f }, Case { 0.0f, -100, command, 0.05f }, Case { 0.3f, 100, {}, 0.0f },
                           Case { 0.8f, -100, {}, 1.0f } })
    {
        SliderFixture f;
        parameterOf (f.h, "sat_mix").setValueNotifyingHost (c.start);
        tick (f.h);
        f.pointer.drag ({ 20, 100 }, { 20, 100 + c.dy }, c.modifiers);
        EXPECT_NEAR (f.mix(), c.expected, 1.0e-6f) << c.start << " by " << c.dy;
        EXPECT_EQ (undoName (f.h), "Mixer slider edit");
    }
}

TEST (MixSliderWheel, aNotchDownLowersTheAmountByEightHundredths)
{
    struct Case { float deltaY; juce::ModifierKeys modifiers; float expected; };
    // A positive delta lowers the value: 0.5 - 0.08 = 0.42. Command takes a tenth of the notch,
    // and the resulting 0.492 is then rounded to 0.49.
    for (const auto& c : { Case { 1.0f, {}, 0.42f }, Case { 1.0f, command, 0.49f }, Case { -1.0f, {}, 0.58f } })
    {
        SliderFixture f;
        parameterOf (f.h, "sat_mix").setValueNotifyingHost (0.5f);
        f.pointer.wheel ({ 20, 100 }, 0.0f, c.deltaY, c.modifiers);
        EXPECT_NEAR (f.mix(), c.expected, 1.0e-6f) << c.deltaY; // 0.492 held to the parameter's 0.01 steps
        EXPECT_EQ (undoName (f.h), "Mixer slider edit");
    }
}

TEST (MixSliderResets, altDoubleAndStillCommandClicksRestoreTheDefault)
{
    // Kinds 0 to 2 are an alt-click, a double-click and a still command-click, which reset to 0.
    // Kind 3 adds 4 / 200 / 10 = 0.002, too little to leave 0.7 after rounding.
    for (const auto kind : { 0, 1, 2, 3 })
    {
        SliderFixture f;
        parameterOf (f.h, "sat_mix").setValueNotifyingHost (0.7f);
        tick (f.h);
        if (kind == 0)
            f.pointer.click ({ 20, 100 }, alt);
        else if (kind == 1)
            f.pointer.doubleClick ({ 20, 100 });
        else if (kind == 2)
            f.pointer.click ({ 20, 100 }, command);
        else
            f.pointer.drag ({ 20, 100 }, { 20, 96 }, command); // moved 4 pixels: a fine drag, not a reset

        EXPECT_NEAR (f.mix(), kind == 3 ? 0.7f : 0.0f, 1.0e-6f) << kind; // 0.702 held to the 0.01 steps
        if (kind != 3)
        {
            EXPECT_EQ (undoName (f.h), "Mixer slider edit");
        }
    }
}

TEST (MixSliderPoll, followsTheParameterAndWithoutOneIgnoresEverything)
{
    SliderFixture f;
    parameterOf (f.h, "sat_mix").setValueNotifyingHost (0.25f);
    tick (f.h);
    EXPECT_FLOAT_EQ (f.slider.displayedValue, 0.25f);
    // The line is at y = 156 for an empty slider and rises with the value; 0.25 puts it at 156 -
    // 37 = 119.
    EXPECT_NEAR (f.slider.valueLineY (0.25f), 156.0f - 0.25f * 148.0f, 1.0e-4f);

    // Without a parameter the gestures must open no undo step, and the next poll must drop the
    // displayed 0.25 to 0 instead of keeping it.
    f.slider.parameter = nullptr;
    EXPECT_EQ (stepOpenAfter (f.h,
                              [&]
                              {
                                  f.pointer.drag ({ 20, 100 }, { 20, 10 });
                                  f.pointer.doubleClick ({ 20, 100 });
                                  f.pointer.wheel ({ 20, 100 }, 0.0f, 1.0f);
                              }),
               "marker");
    tick (f.h);
    EXPECT_FLOAT_EQ (f.slider.displayedValue, 0.0f);
}
