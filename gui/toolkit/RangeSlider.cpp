/*
 * Shows and edits the low and high end of a range with one two-thumb slider. The slider holds both
 * values: the read-out is formatted from it, typed text is parsed and written back to it, and its
 * change callback hands both ends to the owner and repaints. The parameter attachment works on the
 * same slider, so it must go before the slider does.
 */
#include "gui/toolkit/RangeSlider.h"

#include "gui/toolkit/LookAndFeel.h"
#include "gui/toolkit/TwoValueSliderAttachment.h"

#include <cmath>

namespace vandrelith
{
namespace
{
    // One end without its unit. From 1000 up, a value within 0.05 of a whole kilohertz drops its
    // decimal: 1960 gives 1.96 and reads "2", while 1200 reads "1.2".
    juce::String formatHzEnd (float v)
    {
        if (v >= 1000.0f)
        {
            const auto k = v / 1000.0f;
            const auto rounded = std::round (k);
            return std::abs (k - rounded) < 0.05f ? juce::String ((int) rounded) : juce::String (k, 1);
        }

        return juce::String (juce::roundToInt (v));
    }

    /** The read-out attachToParameters installs; its type tells it apart from one a creator set. */
    struct HzRangeReadOut
    {
        // Points into the RangeSlider that holds this read-out, so it must not outlive it. The
        // float argument is ignored because one value cannot describe two thumbs.
        const juce::Slider* slider;
        juce::String operator() (float) const
        {
            return RangeSlider::formatHzRange ((float) slider->getMinValue(), (float) slider->getMaxValue());
        }
    };

    // Only a word containing "khz" is scaled: "2kHz" gives 2000, "100" stays 100. A word that
    // starts with no number reads as 0.
    double readEndpoint (const juce::String& token)
    {
        const auto t = token.trim();
        const auto number = t.getDoubleValue();
        return t.containsIgnoreCase ("khz") ? number * 1000.0 : number;
    }
}

void configureTwoValueSlider (juce::Slider& slider, LookAndFeel& lookAndFeel)
{
    slider.setScrollWheelEnabled (false);
    slider.setVelocityBasedMode (false);
    // The false turns off the slider's own modifier-key switch: FineRangeSlider alone decides when
    // the velocity mode is on.
    slider.setVelocityModeParameters (0.65, 1, 0.02, false, juce::ModifierKeys::commandModifier);
    slider.setLookAndFeel (&lookAndFeel);
}

//==============================================================================
RangeSlider::FineRangeSlider::FineRangeSlider()
    : juce::Slider (juce::Slider::TwoValueHorizontal, juce::Slider::NoTextBox)
{
}

void RangeSlider::FineRangeSlider::mouseDown (const juce::MouseEvent& e)
{
    // The mode must be set before the base class starts the drag. The key state is remembered so
    // that a drag begun fine stays fine after the key is released.
    fineAtPress = e.mods.isCommandDown();
    setVelocityBasedMode (fineAtPress);
    juce::Slider::mouseDown (e);
}

void RangeSlider::FineRangeSlider::mouseDrag (const juce::MouseEvent& e)
{
    setVelocityBasedMode (fineAtPress || e.mods.isCommandDown());
    juce::Slider::mouseDrag (e);
}

void RangeSlider::FineRangeSlider::mouseUp (const juce::MouseEvent& e)
{
    // The base class ends the drag while its mode still holds; only then is the slider set back to
    // plain dragging.
    juce::Slider::mouseUp (e);
    fineAtPress = false;
    setVelocityBasedMode (false);
}

//==============================================================================
RangeSlider::RangeSlider (LookAndFeel& lnf, const juce::String& name)
    : HorizontalSliderBase (lnf, name)
{
    configureTwoValueSlider (slider, lookAndFeel);
    addAndMakeVisible (slider);

    slider.onValueChange = [this]
    {
        if (onRangeChange != nullptr)
            onRangeChange ((float) slider.getMinValue(), (float) slider.getMaxValue());
        repaint();
    };

    updateColours (lookAndFeel.getColours());
}

RangeSlider::~RangeSlider()
{
    // The look-and-feel belongs to someone else and may not stay referenced by the slider.
    slider.setLookAndFeel (nullptr);
    attachment.reset();
}

void RangeSlider::attachToParameters (juce::AudioProcessorValueTreeState& tree, const juce::String& minId,
                                      const juce::String& maxId)
{
    // Dropped first: a plain assignment would build the new attachment while the old one was still
    // bound to the same slider.
    attachment.reset();
    attachment = std::make_unique<TwoValueSliderAttachment> (tree, minId, maxId, slider);

    // A creator's own read-out is kept; an empty one, or one installed by an earlier attach, is
    // replaced.
    if (valueToText == nullptr || valueToText.target<HzRangeReadOut>() != nullptr)
        valueToText = HzRangeReadOut { &slider };

    repaint();
}

juce::String RangeSlider::formatHzRange (float low, float high)
{
    const auto unit = (low >= 1000.0f || high >= 1000.0f) ? "kHz" : "Hz";
    return formatHzEnd (low) + "-" + formatHzEnd (high) + unit;
}

juce::String RangeSlider::blankSeparators (const juce::String& text)
{
    auto t = text;
    for (const auto* separator : { ",", ";", ":", "/" })
        t = t.replace (separator, " ");
    return t.replace ("to", " ", true);
}

juce::StringArray RangeSlider::splitEntry (const juce::String& trimmedText)
{
    juce::StringArray tokens;
    tokens.addTokens (blankSeparators (trimmedText), " ", "\"");
    tokens.removeEmptyStrings();
    return tokens;
}

void RangeSlider::paint (juce::Graphics& g)
{
    paintBase (g);
}

float RangeSlider::getValueWidth() const { return 80.0f; }

juce::String RangeSlider::getDisplayText() const
{
    if (valueToText != nullptr)
        return valueToText (0.0f);

    return juce::String ((float) slider.getMinValue()) + "-" + juce::String ((float) slider.getMaxValue());
}

juce::String RangeSlider::getTextEntryString() const
{
    // Written so that applyTextEntry reads it back: "100.00, 2000.00" splits at the comma into two
    // plain numbers.
    return juce::String (slider.getMinValue(), 2) + ", " + juce::String (slider.getMaxValue(), 2);
}

bool RangeSlider::applyTextEntry (const juce::String& text)
{
    const auto trimmed = text.trim();
    if (trimmed.isEmpty())
        return false;

    auto tokens = splitEntry (trimmed);

    // One word such as "2kHz-100" or "-20-50": split at the first hyphen after the first character.
    if (tokens.size() <= 1)
    {
        const auto separated = blankSeparators (trimmed);
        const auto hyphen = separated.indexOf (1, "-");
        if (hyphen > 0)
            tokens = { separated.substring (0, hyphen).trim(), separated.substring (hyphen + 1).trim() };
    }

    if (tokens.size() < 2)
        return false;

    // The ends may come in either order and words after the second are ignored. With a range of 20
    // to 20000, "2kHz-100" gives 2000 and 100, so low is 100 and high 2000. High is limited from
    // low upwards, so the thumbs cannot cross.
    const auto a = readEndpoint (tokens[0]), b = readEndpoint (tokens[1]);
    const auto low = juce::jlimit (slider.getMinimum(), slider.getMaximum(), juce::jmin (a, b));
    const auto high = juce::jlimit (low, slider.getMaximum(), juce::jmax (a, b));
    slider.setMinAndMaxValues (low, high, juce::sendNotificationSync);
    return true;
}
} // namespace vandrelith
