/*
 * Checks how the range sliders turn values into text, typed text into values, and mouse drags into
 * thumb positions. Most tests walk a table of cases over one slider, setting its values before a
 * case so that nothing carries over from the last. RangeSlider reads typed numbers as two end
 * points, whereas MirroredRangeSlider reads them as distances from a centre at zero, with
 * displayMode choosing the side. The last test sends press, drag and release straight to the inner
 * slider, so no window is needed.
 */
#include "gui/support/Pointer.h"
#include "gui/toolkit/LookAndFeel.h"
#include "gui/toolkit/MirroredRangeSlider.h"
#include "gui/toolkit/RangeSlider.h"

#include <gtest/gtest.h>

using namespace vandrelith;
using vandrelith::test::mouseEventOn;

namespace
{
// Built through CharPointer_UTF8 because a juce::String made from a plain char pointer expects
// ASCII only.
const juce::String plusMinus { juce::CharPointer_UTF8 ("\xc2\xb1") };
}

TEST (RangeSlider, readsOutAHzOrKilohertzRange)
{
    struct Case { float low, high; const char* expected; };
    // Below 1000 an end is rounded to whole hertz; from 1000 it is shown in kilohertz with one
    // decimal, and a trailing .0 is dropped. So 1949 gives 1.9, 2040 gives 2 and 2960 gives 3. The
    // unit is written once, after the high end, even when the low end is in hertz: 500-2kHz starts
    // at 500 Hz.
    const Case cases[] = {
        { 40.0f, 120.0f, "40-120Hz" },
        { 500.0f, 2000.0f, "500-2kHz" },
        { 1200.0f, 4000.0f, "1.2-4kHz" },
        { 45.0f, 1000.0f, "45-1kHz" },
        { 999.4f, 1949.0f, "999-1.9kHz" },
        { 2040.0f, 2960.0f, "2-3kHz" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (RangeSlider::formatHzRange (c.low, c.high), juce::String (c.expected)) << c.expected;

    LookAndFeel lnf;
    RangeSlider slider { lnf, "Range" };
    slider.getSlider().setRange (0.0, 5000.0);
    slider.getSlider().setMinAndMaxValues (1.5, 20.25);
    EXPECT_EQ (slider.getDisplayText(), "1.5-20.25") << "without a read-out: both thumbs as plain numbers";
    // The entry text keeps two decimals and joins the ends with a comma, one of the separators
    // applyTextEntry accepts.
    EXPECT_EQ (slider.getTextEntryString(), "1.50, 20.25");
}

TEST (RangeSlider, typedRangesNameBothEndsInAnyOrderAndOnlyKhzScales)
{
    struct Case { const char* text; bool accepted; double low, high; };
    // The smaller number becomes the low end whatever the order typed: "100 to 2k" reads as 100
    // and 2, giving 2 to 100. A single number is refused, since it cannot name both ends.
    const Case cases[] = {
        { "100 to 2k", true, 2.0, 100.0 },        // only "khz" scales
        { "2kHz-100", true, 100.0, 2000.0 },
        { "-20-50", true, -20.0, 50.0 },          // split at the second hyphen
        { "300; 900", true, 300.0, 900.0 },
        { "40/120", true, 40.0, 120.0 },
        { "1kHz 3kHz", true, 1000.0, 3000.0 },
        { "9000, 20", true, 20.0, 5000.0 },      // clamped to the slider
        { "150", false, 0.0, 0.0 },
        { "", false, 0.0, 0.0 },
        { "  ", false, 0.0, 0.0 },
    };

    LookAndFeel lnf;
    RangeSlider slider { lnf, "Range" };
    auto& inner = slider.getSlider();
    inner.setRange (-100.0, 5000.0);

    for (const auto& c : cases)
    {
        // No accepted case ends on -50 or 4000, so finding them afterwards proves that a refused
        // entry left both thumbs alone.
        inner.setMinAndMaxValues (-50.0, 4000.0);
        EXPECT_EQ (slider.applyTextEntry (c.text), c.accepted) << c.text;
        EXPECT_DOUBLE_EQ (inner.getMinValue(), c.accepted ? c.low : -50.0) << c.text;
        EXPECT_DOUBLE_EQ (inner.getMaxValue(), c.accepted ? c.high : 4000.0) << c.text;
    }
}

TEST (MirroredRangeSlider, readsOutTheBandAroundTheCentreOrTheSideBeingDragged)
{
    struct Case { double low, high; int mode; juce::String display, entry; };
    // Equal distances fold into one plus-minus figure, unequal ones show both sides, and a single
    // side shows its distance without a sign. Values are rounded first: -12.4 and 29.6 read as 12
    // and 30.
    const Case cases[] = {
        { -12.0, 12.0, MirroredRangeSlider::bothSides, plusMinus + "12 Hz", "12" },
        { -12.0, 30.0, MirroredRangeSlider::bothSides, "-12/+30 Hz", "12, 30" },
        { -12.4, 29.6, MirroredRangeSlider::bothSides, "-12/+30 Hz", "12, 30" },
        { -12.0, 30.0, MirroredRangeSlider::lowSide, "12 Hz", "12" },
        { -12.0, 30.0, MirroredRangeSlider::highSide, "30 Hz", "30" },
    };

    LookAndFeel lnf;
    MirroredRangeSlider slider { lnf, "Bandwidth" };
    slider.getSlider().setRange (-50.0, 50.0);

    for (const auto& c : cases)
    {
        slider.getSlider().setMinAndMaxValues (c.low, c.high);
        slider.displayMode = c.mode;
        EXPECT_EQ (slider.getDisplayText(), c.display) << c.display;
        EXPECT_EQ (slider.getTextEntryString(), c.entry) << c.display;
    }
}

TEST (MirroredRangeSlider, typedWidthsAreMagnitudesForTheSidesTheModeNames)
{
    struct Case { const char* text; int mode; bool accepted; double low, high; };
    // The first literal is split in two because a hex escape takes in all the hex digits that
    // follow; joined up, the 12 would become part of the escape.
    const Case cases[] = {
        { "\xc2\xb1" "12", MirroredRangeSlider::bothSides, true, -12.0, 12.0 },
        { "5, 30", MirroredRangeSlider::bothSides, true, -5.0, 30.0 },
        { "-40", MirroredRangeSlider::bothSides, true, -40.0, 40.0 },
        { "7", MirroredRangeSlider::lowSide, true, -7.0, 20.0 },
        { "9", MirroredRangeSlider::highSide, true, -10.0, 9.0 },
        { "5, 30", MirroredRangeSlider::highSide, true, -5.0, 30.0 },   // two words set both, whatever the mode
        { "80", MirroredRangeSlider::bothSides, true, -50.0, 50.0 },    // within the slider
        { "", MirroredRangeSlider::bothSides, false, -10.0, 20.0 },
    };

    LookAndFeel lnf;
    MirroredRangeSlider slider { lnf, "Bandwidth" };
    auto& inner = slider.getSlider();
    inner.setRange (-50.0, 50.0);

    for (const auto& c : cases)
    {
        // The start is lopsided so that an untouched side can be recognised: "7" on the low side
        // gives -7 and must leave 20 where it was.
        inner.setMinAndMaxValues (-10.0, 20.0);
        slider.displayMode = c.mode;
        EXPECT_EQ (slider.applyTextEntry (juce::CharPointer_UTF8 (c.text)), c.accepted) << c.text;
        EXPECT_DOUBLE_EQ (inner.getMinValue(), c.low) << c.text;
        EXPECT_DOUBLE_EQ (inner.getMaxValue(), c.high) << c.text;
    }
}

TEST (MirroredRangeSlider, draggedThumbsNeverCrossTheirBounds)
{
    LookAndFeel lnf;
    MirroredRangeSlider owner { lnf, "Bandwidth" };
    auto& slider = owner.slider;
    slider.setRange (-50.0, 50.0);
    // These bounds keep the thumbs on their own sides of zero, at least 1 away from it.
    slider.minThumbUpperBound = -1.0;
    slider.maxThumbLowerBound = 1.0;
    // The slider needs a size before the mouse events, because pointer positions are turned into
    // values along its width.
    slider.setBounds (0, 0, 200, 20);

    const auto drag = [&slider] (float from, float to)
    {
        slider.setMinAndMaxValues (-10.0, 10.0, juce::dontSendNotification);
        slider.mouseDown (mouseEventOn (slider, { from, 10.0f }, juce::ModifierKeys::leftButtonModifier));
        slider.mouseDrag (mouseEventOn (slider, { to, 10.0f }, juce::ModifierKeys::leftButtonModifier, 1, true));
        // Read before the release, as JUCE reports -1 once no thumb is held. While dragging, 1 is
        // the minimum thumb and 2 the maximum.
        const auto dragged = slider.getThumbBeingDragged();
        slider.mouseUp (mouseEventOn (slider, { to, 10.0f }));
        return dragged;
    };

    // The press at 195 lies nearest the maximum thumb, and the drag to the far left would carry it
    // towards -50; it has to stop at 1.
    EXPECT_EQ (drag (195.0f, 0.0f), 2);
    EXPECT_DOUBLE_EQ (slider.getMaxValue(), 1.0);

    EXPECT_EQ (drag (5.0f, 200.0f), 1);
    EXPECT_DOUBLE_EQ (slider.getMinValue(), -1.0);

    // Within the bounds the thumbs move freely.
    drag (195.0f, 150.0f);
    EXPECT_GT (slider.getMaxValue(), 1.0);
}
