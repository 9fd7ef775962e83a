/*
 * Tests a labelled slider row bound to a plugin parameter: snapping, reset gestures, typed text,
 * read-outs, layout, the automatic mode pill, wheel forwarding, skew and hover. Most tests build
 * the row on a small parameter tree, act on it through mouse events or its public fields, and read
 * the result from the parameter or the inner slider. Because those fields are plain data, a test
 * that sets them calls the matching sync or layout method afterwards.
 */
#include "WidgetTestSupport.h"

#include "gui/support/Pointer.h"
#include "gui/toolkit/HorizontalSlider.h"
#include "gui/toolkit/LookAndFeel.h"

#include <gtest/gtest.h>

using namespace vandrelith;
using vandrelith::test::mouseEventOn;
using vandrelith::test::WidgetTestTree;

namespace
{
/** A slider 300 x 20 pixels on a parameter of the test tree. */
struct AttachedSlider
{
    explicit AttachedSlider (const juce::String& id, float scale = 1.0f)
    {
        // The scale has to be in place before the bounds, as the layout works out its columns from
        // it on resize. At 1.5 the row is 450 x 30.
        lnf.setUiScale (scale);
        slider.attachToParameter (tree.tree, id);
        slider.setBounds (0, 0, juce::roundToInt (300 * scale), juce::roundToInt (20 * scale));
    }

    LookAndFeel lnf;
    WidgetTestTree tree;
    HorizontalSlider slider { lnf, "Test" };
};

// The left button flag is part of each set because these describe a press; the release takes it
// off again. JUCE's command modifier is Cmd on macOS and Ctrl elsewhere.
const auto command = juce::ModifierKeys (juce::ModifierKeys::commandModifier | juce::ModifierKeys::leftButtonModifier);
const auto alt = juce::ModifierKeys (juce::ModifierKeys::altModifier | juce::ModifierKeys::leftButtonModifier);
const auto plain = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
} // namespace

TEST (HorizontalSlider, snapsOnlyStrictlyWithinThreePercentOfTheRangeAndATieKeepsTheEarlierPoint)
{
    HorizontalSlider::SnapSlider slider;
    slider.setRange (0.0, 100.0);

    struct Case { std::vector<double> points; double value; double expected; const char* what; };
    // The range is 100 wide, so the limit is a distance of 3: 52.5 is 2.5 away and snaps, 53 is
    // exactly 3 away and does not. 11.25 lies 1.25 from both 10 and 12.5, and the point listed
    // first wins, whichever is larger.
    const Case cases[] = {
        { {}, 51.0, 51.0, "no snap points" },
        { { 50.0 }, 52.5, 50.0, "within 3 % snaps" },
        { { 50.0 }, 53.0, 53.0, "exactly 3 % away does not snap" },
        { { 50.0 }, 46.0, 46.0, "4 % below does not snap" },
        { { 10.0, 12.5 }, 11.25, 10.0, "halfway between two points: the earlier one" },
        { { 12.5, 10.0 }, 11.25, 12.5, "halfway, the other order: again the earlier one" },
        { { 0.0, 50.0, 100.0 }, 99.0, 100.0, "the nearest of several" },
    };

    for (const auto& c : cases)
    {
        slider.snapPoints = c.points;
        EXPECT_DOUBLE_EQ (slider.snapValue (c.value, juce::Slider::absoluteDrag), c.expected) << c.what;
    }
}

TEST (HorizontalSlider, altPressResetsWithoutADragAndACommandClickResetsOnlyWhenItDoesNotMove)
{
    HorizontalSlider::SnapSlider slider;
    slider.setRange (0.0, 1.0);
    slider.setBounds (0, 0, 200, 20);

    int resets = 0, dragStarts = 0;
    slider.onResetToDefault = [&resets] { ++resets; };
    slider.onDragStart = [&dragStarts] { ++dragStarts; };

    struct Case { const char* what; juce::ModifierKeys mods; float dragBy; int resets; int dragStarts; };
    // A command press starts a drag like a plain one, and the reset is decided on release. 3 px of
    // travel still counts as a click, 10 px does not, so the fine drag keeps its value.
    const Case cases[] = {
        { "alt press", alt, 0.0f, 1, 0 },
        { "command click", command, 0.0f, 1, 1 },
        { "command click moving 3 px", command, 3.0f, 1, 1 },
        { "command drag of 10 px: a fine drag", command, 10.0f, 0, 1 },
        { "plain click", plain, 0.0f, 0, 1 },
    };

    for (const auto& c : cases)
    {
        // One slider serves all the cases, so counters and value are put back before each.
        resets = dragStarts = 0;
        slider.setValue (0.5, juce::dontSendNotification);
        slider.mouseDown (mouseEventOn (slider, { 100.0f, 10.0f }, c.mods));
        // An alt press has already reset the value and started no drag, so there is no movement to
        // send.
        if (c.mods != alt)
        {
            slider.mouseDrag (mouseEventOn (slider, { 100.0f + c.dragBy, 10.0f }, c.mods, 1, c.dragBy > 0.0f));
            EXPECT_EQ (slider.getVelocityBasedMode(), c.mods == command) << c.what;
        }
        slider.mouseUp (mouseEventOn (slider, { 100.0f + c.dragBy, 10.0f }, c.mods.withoutMouseButtons()));

        EXPECT_EQ (resets, c.resets) << c.what;
        EXPECT_EQ (dragStarts, c.dragStarts) << c.what;
        // Velocity mode must end with the gesture, or the next plain drag would be a fine one.
        EXPECT_FALSE (slider.getVelocityBasedMode()) << c.what;
    }
}

TEST (HorizontalSlider, typedValuesReadUnitsOffAndPercentAndABlankEntryIsRefused)
{
    struct Case { const char* id; const char* text; bool accepted; float expected; };
    // "off" gives the lower end of the range, here 20. Percent entries are divided by 100 and "ms"
    // entries by 1000, so "12.5 %" is 0.125 and "250ms" is 0.25.
    const Case cases[] = {
        { "freq", "off", true, 20.0f },
        { "freq", "OFF", true, 20.0f },
        { "freq", "120 Hz", true, 120.0f },
        { "freq", "900", true, 200.0f },       // clamped to the range
        { "percent", "50", true, 0.5f },
        { "percent", "12.5 %", true, 0.125f },
        { "seconds", "250ms", true, 0.25f },
        { "seconds", "0.5", true, 0.5f },      // no "ms": the parameter's own reading
        { "gain", "-6.5 dB", true, -6.5f },
        { "gain", "", false, 0.0f },
        { "gain", "   ", false, 0.0f },
    };

    for (const auto& c : cases)
    {
        AttachedSlider f (c.id);
        const auto before = f.tree.valueOf (c.id);
        EXPECT_EQ (f.slider.applyTextEntry (c.text), c.accepted) << c.id << " " << c.text;
        // A refused entry must leave the value as it was, so the expected column is not used in
        // those rows.
        EXPECT_NEAR (f.tree.valueOf (c.id), c.accepted ? c.expected : before, 1.0e-5f) << c.id << " " << c.text;
    }

    // Without a parameter the leading number is taken, within the slider's range.
    LookAndFeel lnf;
    HorizontalSlider unbound { lnf, "Unbound" };
    unbound.getSlider().setRange (0.0, 100.0);
    EXPECT_TRUE (unbound.applyTextEntry ("12.5 units"));
    EXPECT_DOUBLE_EQ (unbound.getSlider().getValue(), 12.5);
}

TEST (HorizontalSlider, theTextEntryStringIsWhatTheUserWouldType)
{
    struct Case { const char* id; float value; const char* expected; };
    // Percentages come without their sign and with a decimal only where needed: 0.3333 gives 33.3,
    // 0.5 gives 50.
    const Case cases[] = {
        { "percent", 0.3333f, "33.3" },
        { "percent", 0.5f, "50" },
        { "gain", -3.0f, "-3.0 dB" },
        { "seconds", 0.25f, "250 ms" },
        { "freq", 80.0f, "80 Hz" },
    };

    for (const auto& c : cases)
    {
        AttachedSlider f (c.id);
        auto* parameter = f.tree.tree.getParameter (c.id);
        // Hosts are notified in normalised values from 0 to 1, so the plain value is converted
        // first.
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (c.value));
        EXPECT_EQ (f.slider.getTextEntryString(), juce::String (c.expected)) << c.id;
    }

    LookAndFeel lnf;
    HorizontalSlider unbound { lnf, "Unbound" };
    unbound.getSlider().setValue (3.14159);
    // Without a parameter to format it, the value is cut to two decimals.
    EXPECT_EQ (unbound.getTextEntryString(), "3.14");
}

TEST (HorizontalSlider, theReadOutIsOffWhenDisabledAndTheFormattedValueInAutomaticMode)
{
    AttachedSlider f ("gain");
    auto& slider = f.slider;
    EXPECT_EQ (slider.getDisplayText(), "0.0 dB");

    slider.hasAutoToggle = true;
    slider.autoEnabled = true;
    slider.manualActive = false;
    // The mode fields were written directly, so the inner slider learns of them only through this
    // call.
    slider.syncSliderInteractionState();
    EXPECT_EQ (slider.getValueDisplayText(), "0.0 dB");
    EXPECT_EQ (slider.getDisplayText(), "") << "with the pill the control paints its value itself";

    // In column style the read-out carries the value again, even with the pill present.
    slider.columnStyle = true;
    EXPECT_EQ (slider.getDisplayText(), "0.0 dB");

    slider.setEnabled (false);
    EXPECT_EQ (slider.getValueDisplayText(), "Off");
    EXPECT_EQ (slider.getDisplayText(), "Off");

    slider.hasAutoToggle = false;
    EXPECT_EQ (slider.getDisplayText(), "Off") << "a disabled control shows Off with or without the pill";
    // The tolerance is needed because JUCE stores a component's alpha in eight bits, which cannot
    // hold 0.3 exactly.
    EXPECT_NEAR (slider.getSlider().getAlpha(), 0.3f, 0.01f);
}

TEST (HorizontalSlider, reattachingToAnotherParameterFormatsItsValues)
{
    AttachedSlider f ("freq");
    EXPECT_EQ (f.slider.getDisplayText(), "50 Hz");

    // The formatter that came with the first parameter must not pass for one chosen by the
    // creator, or the gain would go on reading in Hz.
    f.slider.attachToParameter (f.tree.tree, "gain");
    EXPECT_EQ (f.slider.getDisplayText(), "0.0 dB");

    // A formatter the creator chose stays.
    f.slider.valueToText = [] (float v) { return "custom " + juce::String (v, 0); };
    f.slider.attachToParameter (f.tree.tree, "freq");
    EXPECT_EQ (f.slider.getDisplayText(), "custom 50");
}

TEST (HorizontalSlider, theSliderSitsBetweenTheLabelAndValueColumnsAndLeavesRoomForThePill)
{
    struct Case { float scale; bool pill; bool column; juce::Rectangle<int> expected; };
    // Edges are rounded to the nearest pixel: 450 - 70.5 - 64.21 - 135 = 180.29 becomes 180, while
    // 450 - 64.21 = 385.79 becomes 386.
    const Case cases[] = {
        { 1.0f, false, false, { 90, 0, 163, 20 } },   // 300 - 47 - 90
        { 1.0f, true, false, { 90, 0, 120, 20 } },    // and 42.80597 for the pill
        { 1.5f, true, false, { 135, 0, 180, 30 } },   // 450 - 70.5 - 64.21 - 135
        { 1.0f, false, true, { 0, 0, 300, 20 } },
        { 1.5f, true, true, { 0, 0, 386, 30 } },      // 450 - 64.21
    };

    for (const auto& c : cases)
    {
        AttachedSlider f ("gain", c.scale);
        f.slider.hasAutoToggle = c.pill;
        f.slider.columnStyle = c.column;
        // Changing the fields does not move anything by itself; the layout has to be run again.
        f.slider.resized();
        EXPECT_EQ (f.slider.getSlider().getBounds(), c.expected) << c.scale << " " << c.pill << " " << c.column;
    }
}

TEST (HorizontalSlider, thePillTogglesAutomaticModeAndAPressOnTheDimmedSliderTakesItBack)
{
    AttachedSlider f ("gain");
    auto& slider = f.slider;
    slider.hasAutoToggle = true;
    slider.syncSliderInteractionState();
    // The pill gets its place in the layout, so this must precede the call for its bounds.
    slider.resized();

    juce::Array<bool> reported;
    slider.onAutoToggled = [&reported] (bool on) { reported.add (on); };

    const auto pill = slider.getPillBounds().getCentre();
    slider.mouseDown (mouseEventOn (slider, pill, plain));
    EXPECT_TRUE (slider.autoEnabled);
    EXPECT_FALSE (slider.manualActive);
    EXPECT_FALSE (slider.getSlider().isEnabled());
    // Both start as true, so a false afterwards can only have come from the slider.
    bool takesClicks = true, childrenTakeClicks = true;
    slider.getSlider().getInterceptsMouseClicks (takesClicks, childrenTakeClicks);
    EXPECT_FALSE (takesClicks) << "presses reach the control";

    // A press near the right end of the dimmed slider: manual again, and the drag starts at once.
    const auto zone = slider.getSliderZone();
    const juce::Point<float> nearRight ((float) zone.getRight() - 2.0f, 10.0f);
    // This one press does two things: it leaves automatic mode, then is handed on to the inner
    // slider as the start of a drag. The release has to be handed on too, which ends the
    // forwarding.
    slider.mouseDown (mouseEventOn (slider, nearRight, plain));
    EXPECT_FALSE (slider.autoEnabled);
    EXPECT_TRUE (slider.manualActive);
    EXPECT_TRUE (slider.forwardingPress);
    slider.mouseUp (mouseEventOn (slider, nearRight, {}));
    EXPECT_FALSE (slider.forwardingPress);

    // One report for each change of mode, in order; the forwarded drag adds none.
    EXPECT_EQ (reported, juce::Array<bool> ({ true, false }));
    EXPECT_GT (f.tree.valueOf ("gain"), 10.0f) << "the press moved the value to where it landed";
}

// A JUCE slider with its wheel off passes the event to its parent, which here is the control that
// sent it. Without a stop the two would call each other until the stack ran out.
TEST (HorizontalSlider, wheelForwardingNeverLoopsBackIntoTheControl)
{
    AttachedSlider f ("gain");
    f.slider.wheelEnabled = true;

    juce::MouseWheelDetails wheel {};
    wheel.deltaY = 0.5f;

    // The inner slider's own wheel is off: it hands the event back, which must go to the parent.
    f.slider.mouseWheelMove (mouseEventOn (f.slider, { 20.0f, 10.0f }), wheel);
    EXPECT_FLOAT_EQ (f.tree.valueOf ("gain"), 0.0f);

    f.slider.getSlider().setScrollWheelEnabled (true);
    f.slider.mouseWheelMove (mouseEventOn (f.slider, { 20.0f, 10.0f }), wheel);
    EXPECT_GT (f.tree.valueOf ("gain"), 0.0f);
}

TEST (HorizontalSlider, theUiSkewMapsValuesWithoutChangingTheParameterRange)
{
    struct Case { double skew; bool symmetric; double start, end, proportion, value; };
    // The skew is the exponent from value to proportion: 0.5 ^ 3 = 0.125. In the symmetric form it
    // applies to the distance from the middle, so 0.5 on -1 to 1 gives (0.25 + 1) / 2 = 0.625, and
    // -0.5 gives 0.375.
    const Case cases[] = {
        { 3.0, false, 0.0, 1.0, 0.125, 0.5 },                         // p^3
        { 3.0, false, 0.0, 1.0, 0.0, 0.0 },
        { 2.0, true, -1.0, 1.0, 0.5, 0.0 },                           // the middle stays
        { 2.0, true, -1.0, 1.0, (std::pow (0.5, 2.0) + 1.0) / 2.0, 0.5 },
        { 2.0, true, -1.0, 1.0, (1.0 - std::pow (0.5, 2.0)) / 2.0, -0.5 },
    };

    for (const auto& c : cases)
    {
        const auto range = HorizontalSlider::makeUiSkewRange (c.start, c.end, 0.0, c.skew, c.symmetric);
        // Both directions are checked, since a drag turns positions into values and painting turns
        // values into positions.
        EXPECT_NEAR (range.convertTo0to1 (c.value), c.proportion, 1.0e-12) << c.skew << " " << c.value;
        EXPECT_NEAR (range.convertFrom0to1 (c.proportion), c.value, 1.0e-12) << c.skew << " " << c.proportion;
    }

    const auto stepped = HorizontalSlider::makeUiSkewRange (0.0, 1.0, 0.25, 3.0, false);
    // 0.37 / 0.25 = 1.48 rounds to one step, 0.375 / 0.25 = 1.5 to two. Values past the end are
    // held at 1.
    EXPECT_DOUBLE_EQ (stepped.snapToLegalValue (0.37), 0.25);
    EXPECT_DOUBLE_EQ (stepped.snapToLegalValue (0.375), 0.5) << "halves away from zero";
    EXPECT_DOUBLE_EQ (stepped.snapToLegalValue (7.0), 1.0);

    AttachedSlider f ("freq");
    const auto range = f.tree.tree.getParameter ("freq")->getNormalisableRange();
    f.slider.setUiSkewFactor (3.0, false);
    // 110 is the middle of 20 to 200, so its position is 0.5 ^ 3. The parameter keeps its own
    // skew, so what the host sees does not shift.
    EXPECT_NEAR (f.slider.getSlider().valueToProportionOfLength (110.0), 0.125, 1.0e-9);
    EXPECT_EQ (f.tree.tree.getParameter ("freq")->getNormalisableRange().skew, range.skew);

    // A slider without extent keeps its range.
    LookAndFeel lnf;
    HorizontalSlider flat { lnf, "Flat" };
    // With start and end equal, a proportion would mean dividing by zero, so the skew is not
    // applied.
    flat.getSlider().setRange (5.0, 5.0);
    flat.setUiSkewFactor (3.0, false);
    EXPECT_EQ (flat.getSlider().getMinimum(), 5.0);
    EXPECT_DOUBLE_EQ (flat.getSlider().getSkewFactor(), 1.0);
}

TEST (HorizontalSlider, theHighlightShowsOverTheLabelAndValueColumnsButNotOverTheSlider)
{
    // 300 pixels wide: the label column ends at 90, the value column starts at 253.
    struct Step { float x; bool highlighted; const char* where; };
    // The steps build on one another: each starts where the pointer was left, so entering and
    // leaving the inner slider are both covered from either side.
    const Step steps[] = {
        { 150.0f, false, "straight onto the slider" }, { 40.0f, true, "the label column" },
        { 150.0f, false, "back onto the slider" },     { 280.0f, true, "the value column" },
        { 200.0f, false, "the slider from the value column" },
    };

    AttachedSlider f ("gain");
    vandrelith::test::DesktopPointer pointer (f.slider);
    for (const auto& step : steps)
    {
        pointer.moveTo ({ step.x, 10.0f });
        EXPECT_EQ (f.slider.highlighted, step.highlighted) << step.where;
    }
    // Back over the label first, so that the highlight is on and leaving has something to clear.
    pointer.moveTo ({ 40.0f, 10.0f });
    pointer.leave();
    EXPECT_FALSE (f.slider.highlighted);

    // In column style the slider takes the whole width: the pointer never highlights the row itself.
    f.slider.columnStyle = true;
    f.slider.resized();
    // 5 and 295 lie where the label and value columns were before the new layout.
    for (const auto x : { 5.0f, 150.0f, 295.0f })
    {
        pointer.moveTo ({ x, 10.0f });
        EXPECT_FALSE (f.slider.highlighted) << x;
    }
}
