/*
 * Shows two positive widths as one slider whose low side is stored negated. Attaching derives the
 * range, thumb bounds and drawing limits from two parameters before binding them. Drags pass
 * through snapValue, then the change callback picks the side to display and reports both widths as
 * positive numbers. Typed text takes another path: it is parsed into magnitudes, limited to the
 * slider's range and set on both thumbs at once, with the display mode deciding which side a
 * single number changes.
 */
#include "gui/toolkit/MirroredRangeSlider.h"

#include "gui/toolkit/LookAndFeel.h"
#include "gui/toolkit/TwoValueSliderAttachment.h"
#include "processor/Strings.h"

#include <cmath>

namespace vandrelith
{
namespace
{
    const juce::String plusMinus { juce::CharPointer_UTF8 ("\xc2\xb1") };
}

// Thumb 1 is the minimum and 2 the maximum. The inner jmin and jmax keep each pair of limits in
// order, as jlimit requires, even if a bound lies outside the slider's range.
double MirroredRangeSlider::FineRangeSlider::snapValue (double attemptedValue, DragMode)
{
    switch (getThumbBeingDragged())
    {
        case 2: return juce::jlimit (maxThumbLowerBound, juce::jmax (maxThumbLowerBound, getMaximum()), attemptedValue);
        case 1: return juce::jlimit (juce::jmin (getMinimum(), minThumbUpperBound), minThumbUpperBound, attemptedValue);
        default: return attemptedValue;
    }
}

//==============================================================================
MirroredRangeSlider::MirroredRangeSlider (LookAndFeel& lnf, const juce::String& name)
    : HorizontalSliderBase (lnf, name)
{
    configureTwoValueSlider (slider, lookAndFeel);
    slider.setColour (LookAndFeel::bipolarColourId, juce::Colour::fromRGB (56, 56, 56));
    addAndMakeVisible (slider);

    slider.onValueChange = [this]
    {
        // The lowSide and highSide values equal the framework's thumb numbers. A change made
        // without a drag matches neither and leaves the mode alone.
        const auto thumb = slider.getThumbBeingDragged();
        if (thumb == lowSide || thumb == highSide)
            displayMode = thumb;
        reportRange();
    };

    slider.onDragEnd = [this]
    {
        displayMode = bothSides;
        reportRange();
    };

    updateColours (lookAndFeel.getColours());
}

MirroredRangeSlider::~MirroredRangeSlider()
{
    slider.setLookAndFeel (nullptr);
    // The attachment was given the slider, so it is released while the slider still exists.
    attachment.reset();
}

void MirroredRangeSlider::reportRange()
{
    if (onRangeChange != nullptr)
        onRangeChange ((float) -slider.getMinValue(), (float) slider.getMaxValue());
    repaint();
}

void MirroredRangeSlider::attachToParameters (juce::AudioProcessorValueTreeState& tree, const juce::String& lowId,
                                              const juce::String& highId)
{
    // The previous binding ends before the range and bounds change.
    attachment.reset();

    auto* low = tree.getParameter (lowId);
    auto* high = tree.getParameter (highId);
    if (low != nullptr && high != nullptr)
    {
        const auto& rLow = low->getNormalisableRange();
        const auto& rHigh = high->getNormalisableRange();

        // With a low range of 2 to 100 and a high range of 5 to 300, the slider spans -100 to 300
        // and the thumbs stop at -2 and 5. The drawing limits are 98 / 400 = 0.245 and 105 / 400 =
        // 0.2625.
        slider.minThumbUpperBound = -rLow.start;
        slider.maxThumbLowerBound = rHigh.start;
        if (-rLow.end < rHigh.end)
            slider.setRange (-rLow.end, rHigh.end, rHigh.interval);

        const auto total = rHigh.end + rLow.end;
        if (total > 0.0f)
            LookAndFeel::setTwoValueLimits (slider, (rLow.end - rLow.start) / total, (rLow.end + rHigh.start) / total);
    }

    attachment = std::make_unique<MirroredTwoValueSliderAttachment> (tree, lowId, highId, slider);
    repaint();
}

void MirroredRangeSlider::paint (juce::Graphics& g)
{
    paintBase (g);
}

int MirroredRangeSlider::lowWidth() const { return juce::roundToInt (-slider.getMinValue()); }
int MirroredRangeSlider::highWidth() const { return juce::roundToInt (slider.getMaxValue()); }

juce::String MirroredRangeSlider::getDisplayText() const
{
    const auto low = lowWidth(), high = highWidth();

    if (displayMode == highSide)
        return Strings::formatHzReadout ((float) high);
    if (displayMode == lowSide)
        return Strings::formatHzReadout ((float) low);
    if (low == high)
        return plusMinus + juce::String (low) + " Hz";
    return "-" + juce::String (low) + "/+" + juce::String (high) + " Hz";
}

juce::String MirroredRangeSlider::getTextEntryString() const
{
    const auto low = lowWidth(), high = highWidth();

    if (displayMode == highSide)
        return juce::String (high);
    if (displayMode == lowSide || low == high)
        return juce::String (low);
    return juce::String (low) + ", " + juce::String (high);
}

bool MirroredRangeSlider::applyTextEntry (const juce::String& text)
{
    const auto trimmed = text.trim();
    if (trimmed.isEmpty())
        return false;

    const auto tokens = RangeSlider::splitEntry (trimmed);
    if (tokens.isEmpty())
        return false;

    // The sign is dropped, so "-12" and "12" mean the same width. The ± must go first, since
    // number parsing would stop at it and return 0.
    const auto magnitude = [&tokens] (int index) { return std::abs (tokens[index].replace (plusMinus, "").getDoubleValue()); };

    auto minimum = slider.getMinValue(), maximum = slider.getMaxValue();
    if (tokens.size() >= 2)
    {
        minimum = juce::jmax (slider.getMinimum(), -magnitude (0));
        maximum = juce::jmin (slider.getMaximum(), magnitude (1));
    }
    else
    {
        // One number sets both sides unless a single side is displayed. On a range of -100 to 300,
        // "150" gives -100 and 150.
        const auto m = magnitude (0);
        if (displayMode != highSide)
            minimum = juce::jmax (slider.getMinimum(), -m);
        if (displayMode != lowSide)
            maximum = juce::jmin (slider.getMaximum(), m);
    }

    // Both thumbs move in one notification, so the edit is one step; the minimum never pushes the
    // maximum (a band around 0 keeps them apart anyway).
    slider.setMinAndMaxValues (juce::jmin (minimum, maximum), maximum, juce::sendNotificationSync);
    return true;
}
} // namespace vandrelith
