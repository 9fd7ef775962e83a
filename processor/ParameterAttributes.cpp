#include "processor/ParameterAttributes.h"

#include "processor/Strings.h"

#include <cmath>

namespace ParameterAttributes
{
namespace
{
    using vandrelith::Strings::formatNearestInteger;
    using vandrelith::Strings::nearestInteger;

    juce::String oneDecimal (float value)
    {
        return juce::String (value, 1);
    }

    juce::String signedOneDecimal (float value)
    {
        return (value > 0.0f ? "+" : "") + oneDecimal (value);
    }

    bool containsWord (const juce::String& text, const char* word)
    {
        return text.containsIgnoreCase (word);
    }

    /** The value truncated toward zero (3.9 gives "3"), safe for NaN and huge values. */
    juce::String truncatedInteger (float value)
    {
        return formatNearestInteger (std::isnan (value) ? 0.0 : std::trunc ((double) value));
    }

    float frequencyFromText (const juce::String& text)
    {
        const auto trimmed = text.trim();
        const auto number = trimmed.getFloatValue();
        return containsWord (trimmed, "khz") ? number * 1000.0f : number;
    }

    FloatAttributes makeFloat (const char* label,
                               std::function<juce::String (float)> toText,
                               std::function<float (const juce::String&)> fromText = {})
    {
        auto attributes = FloatAttributes().withLabel (label)
                                           .withStringFromValueFunction ([toText] (float value, int) { return toText (value); });

        if (fromText != nullptr)
            attributes = attributes.withValueFromStringFunction (std::move (fromText));

        return attributes;
    }
}

const FloatAttributes percentageAttributes = makeFloat (
    "%",
    [] (float v) { return formatNearestInteger (v * 100.0f); },
    [] (const juce::String& text) { return text.getFloatValue() / 100.0f; });

const FloatAttributes percentageAttributesFull = makeFloat (
    "%",
    [] (float v) { return oneDecimal (v); },
    [] (const juce::String& text) { return text.getFloatValue(); });

const FloatAttributes pitchAttributes = makeFloat (
    "",
    [] (float v)
    {
        const auto semitones = nearestInteger (v);
        const bool wholeOctaves = semitones % 12 == 0;
        const auto shown = wholeOctaves ? semitones / 12 : semitones;
        return (shown > 0 ? "+" : "") + juce::String (shown) + (wholeOctaves ? " oct" : " st");
    },
    [] (const juce::String& text)
    {
        const auto number = text.getFloatValue();
        return containsWord (text, "oct") ? number * 12.0f : number;
    });

const FloatAttributes dBAttributes = makeFloat (
    "dB",
    [] (float v) { return signedOneDecimal (v); },
    [] (const juce::String& text) { return text.getFloatValue(); });

const FloatAttributes dBThresholdAttributes = makeFloat (
    "dB",
    [] (float v)
    {
        const auto decibels = nearestInteger (v);
        return (decibels > 0 ? "+" : "") + juce::String (decibels);
    },
    [] (const juce::String& text) { return text.getFloatValue(); });

const FloatAttributes outputGainAttributes = makeFloat (
    "dB",
    [] (float v) { return v <= -47.95f ? juce::String ("-inf") : signedOneDecimal (v); },
    [] (const juce::String& text) { return containsWord (text, "inf") ? -48.0f : text.getFloatValue(); });

const FloatAttributes outputGainMuteAttributes = makeFloat (
    "dB",
    [] (float v) { return v <= -23.95f ? juce::String ("-inf") : signedOneDecimal (v); },
    [] (const juce::String& text) { return containsWord (text, "inf") ? -24.0f : text.getFloatValue(); });

const FloatAttributes freqAttributes = makeFloat (
    "",
    [] (float v) { return vandrelith::Strings::formatHzReadout (v); },
    frequencyFromText);

const FloatAttributes monoFreqAttributes = makeFloat (
    "",
    [] (float v) { return v < 20.0f ? juce::String ("Off") : formatNearestInteger (v) + " Hz"; },
    [] (const juce::String& text) { return containsWord (text, "off") ? 0.0f : text.getFloatValue(); });

const FloatAttributes hpfFreqAttributes = makeFloat (
    "",
    [] (float v) { return v < 5.0f ? juce::String ("Off") : formatNearestInteger (v) + " Hz"; },
    [] (const juce::String& text) { return containsWord (text, "off") ? 0.0f : text.getFloatValue(); });

const juce::AudioParameterIntAttributes movAvgAttributes =
    juce::AudioParameterIntAttributes()
        .withLabel ("")
        .withStringFromValueFunction ([] (int n, int) { return n > 1 ? juce::String (n) + " Samples" : juce::String ("Off"); })
        .withValueFromStringFunction ([] (const juce::String& text) { return text.getIntValue(); });

const FloatAttributes transientShaperAttributes = makeFloat (
    "",
    [] (float v)
    {
        const auto n = nearestInteger ((v - 0.5f) * 200.0f);

        if (n == 0)
            return juce::String ("Neutral");

        return n < 0 ? "ATK " + juce::String (-n) + "%"
                     : "SUS " + juce::String (n) + "%";
    },
    [] (const juce::String& text)
    {
        if (containsWord (text, "neutral"))
            return 0.5f;

        // The shown texts put the word first ("ATK 50%"); read the number after it, so that the
        // text the host shows parses back to the same value.
        auto numberText = text.trimStart();

        if (numberText.startsWithIgnoreCase ("atk") || numberText.startsWithIgnoreCase ("sus"))
            numberText = numberText.substring (3);

        auto amount = numberText.getFloatValue();

        if (containsWord (text, "atk"))
            amount = -amount;

        return juce::jlimit (0.0f, 1.0f, amount / 200.0f + 0.5f);
    });

const FloatAttributes transientLowpassAttributes = makeFloat (
    "",
    [] (float v) { return v >= 20000.0f ? juce::String ("Off") : vandrelith::Strings::formatHzReadout (v); },
    [] (const juce::String& text) { return containsWord (text, "off") ? 20000.0f : frequencyFromText (text); });

const FloatAttributes ratioAttributes = makeFloat (
    ":1",
    [] (float v) { return oneDecimal (v); },
    [] (const juce::String& text) { return text.getFloatValue(); });

const FloatAttributes bassMsAttributes = makeFloat (
    "",
    [] (float v) { return truncatedInteger (v) + " ms"; });

const FloatAttributes msAttributes1dp = makeFloat (
    "",
    [] (float v) { return oneDecimal (v) + " ms"; });

const FloatAttributes secondsAsMsAttributes = makeFloat (
    "",
    [] (float v) { return formatNearestInteger (v * 1000.0f) + " ms"; },
    [] (const juce::String& text) { return text.getFloatValue() / 1000.0f; });
}
