/*
 * Pairs a value-to-text function with a text-to-value function for each kind of parameter and
 * wraps both in JUCE attributes. makeFloatAttributes picks the pair, built from the small helpers
 * above it, and makeFloat attaches it together with the unit label. Where the label is empty, the
 * text carries its own unit or word. The two directions of a pair must use the same scale and the
 * same special words, or a text the host shows would not parse back to the value behind it, apart
 * from rounding.
 */
#include "processor/ParameterAttributes.h"

#include "processor/Strings.h"

#include <cmath>

namespace ParameterAttributes
{
namespace
{
    using vandrelith::Strings::formatHzReadout;
    using vandrelith::Strings::formatNearestInteger;
    using vandrelith::Strings::nearestInteger;

    using ToText = std::function<juce::String (float)>;
    using FromText = std::function<float (const juce::String&)>;

    juce::String oneDecimal (float value)
    {
        return juce::String (value, 1);
    }

    // A negative number brings its own minus, so only positive ones need a sign: 1.5 gives "+1.5"
    // and 0 gives "0.0".
    juce::String signedOneDecimal (float value)
    {
        return (value > 0.0f ? "+" : "") + oneDecimal (value);
    }

    bool containsWord (const juce::String& text, const char* word)
    {
        return text.containsIgnoreCase (word);
    }

    // Reading stops at the first character that is not part of the number, so "-3.2 dB" gives
    // -3.2; text without a leading number gives 0.
    float numberOf (const juce::String& text)
    {
        return text.getFloatValue();
    }

    /** The value truncated toward zero (3.9 gives "3"), safe for NaN and huge values. */
    juce::String truncatedInteger (float value)
    {
        return formatNearestInteger (std::isnan (value) ? 0.0 : std::trunc ((double) value));
    }

    // "3.4 kHz" gives 3400 and "65 Hz" gives 65; a bare number counts as Hz.
    float frequencyFromText (const juce::String& text)
    {
        const auto trimmed = text.trim();
        const auto number = numberOf (trimmed);
        return containsWord (trimmed, "khz") ? number * 1000.0f : number;
    }

    // Multiples of 12 in either direction are shown in octaves, the rest in semitones: -24 gives
    // "-2 oct", 7 gives "+7 st" and 0 gives "0 oct".
    juce::String pitchText (float semitonesValue)
    {
        const auto semitones = nearestInteger (semitonesValue);
        const bool wholeOctaves = semitones % 12 == 0;
        const auto shown = wholeOctaves ? semitones / 12 : semitones;
        return (shown > 0 ? "+" : "") + juce::String (shown) + (wholeOctaves ? " oct" : " st");
    }

    // "-1 oct" gives -12, while "+7 st" and a bare 7 both give 7 semitones.
    float pitchFromText (const juce::String& text)
    {
        const auto number = numberOf (text);
        return containsWord (text, "oct") ? number * 12.0f : number;
    }

    // The distance from the centre 0.5 becomes -100 to 100 percent: 0.25 gives -50 and so "ATK
    // 50%", 0.75 gives "SUS 50%". The word replaces the sign, hence the negation for ATK.
    juce::String transientShaperText (float value)
    {
        const auto amount = nearestInteger ((value - 0.5f) * 200.0f);

        if (amount == 0)
            return "Neutral";

        return amount < 0 ? "ATK " + juce::String (-amount) + "%"
                          : "SUS " + juce::String (amount) + "%";
    }

    float transientShaperFromText (const juce::String& text)
    {
        if (containsWord (text, "neutral"))
            return 0.5f;

        // The shown texts put the word first ("ATK 50%"); read the number after it, so that the
        // text the host shows parses back to the value it shows.
        auto numberText = text.trimStart();

        if (numberText.startsWithIgnoreCase ("atk") || numberText.startsWithIgnoreCase ("sus"))
            numberText = numberText.substring (3);

        auto amount = numberOf (numberText);

        // The whole text is searched, so "ATK 50%" and "50 atk" both turn 50 into -50 and give
        // 0.25. Without a word the number's own sign decides, so "-50" gives 0.25 as well.
        if (containsWord (text, "atk"))
            amount = -amount;

        return juce::jlimit (0.0f, 1.0f, amount / 200.0f + 0.5f);
    }

    FloatAttributes makeFloat (const char* label, ToText toText, FromText fromText)
    {
        // toText is captured by value because the attributes keep the function long after this
        // call. The host's maximum text length is ignored.
        auto attributes = FloatAttributes().withLabel (label)
                                           .withStringFromValueFunction ([toText] (float value, int) { return toText (value); });

        // Without its own parser a set keeps the framework's, which reads the leading number.
        if (fromText != nullptr)
            attributes = attributes.withValueFromStringFunction (std::move (fromText));

        return attributes;
    }
}

FloatAttributes makeFloatAttributes (FloatSet set)
{
    switch (set)
    {
        // The value is a fraction but the text is in percent, so 0.35 shows "35" and a typed 35 is
        // divided back to 0.35.
        case FloatSet::percentage:
            return makeFloat ("%",
                              [] (float v) { return formatNearestInteger (v * 100.0f); },
                              [] (const juce::String& text) { return numberOf (text) / 100.0f; });

        // Here the value is already in percent, so neither direction scales it.
        case FloatSet::percentageFull:
            return makeFloat ("%", oneDecimal, numberOf);

        case FloatSet::pitch:
            return makeFloat ("", pitchText, pitchFromText);

        case FloatSet::dB:
            return makeFloat ("dB", signedOneDecimal, numberOf);

        case FloatSet::dBThreshold:
            return makeFloat ("dB",
                              [] (float v)
                              {
                                  const auto decibels = nearestInteger (v);
                                  return (decibels > 0 ? "+" : "") + juce::String (decibels);
                              },
                              numberOf);

        // The limit sits half a shown step above -48, so what would round to "-48.0" reads "-inf"
        // instead. Typing "inf" gives -48, which shows as "-inf" again.
        case FloatSet::outputGain:
            return makeFloat ("dB",
                              [] (float v) { return v <= -47.95f ? juce::String ("-inf") : signedOneDecimal (v); },
                              [] (const juce::String& text) { return containsWord (text, "inf") ? -48.0f : numberOf (text); });

        // As outputGain, with the floor at -24.
        case FloatSet::outputGainMute:
            return makeFloat ("dB",
                              [] (float v) { return v <= -23.95f ? juce::String ("-inf") : signedOneDecimal (v); },
                              [] (const juce::String& text) { return containsWord (text, "inf") ? -24.0f : numberOf (text); });

        case FloatSet::freq:
            return makeFloat ("", formatHzReadout, frequencyFromText);

        case FloatSet::monoFreq:
            return makeFloat ("",
                              [] (float v) { return v < 20.0f ? juce::String ("Off") : formatNearestInteger (v) + " Hz"; },
                              [] (const juce::String& text) { return containsWord (text, "off") ? 0.0f : numberOf (text); });

        // Only the text changes below 5 Hz: a typed 3 stays 3 and is shown as "Off", while typing
        // "off" gives 0.
        case FloatSet::hpfFreq:
            return makeFloat ("",
                              [] (float v) { return v < 5.0f ? juce::String ("Off") : formatNearestInteger (v) + " Hz"; },
                              [] (const juce::String& text) { return containsWord (text, "off") ? 0.0f : numberOf (text); });

        case FloatSet::transientShaper:
            return makeFloat ("", transientShaperText, transientShaperFromText);

        // Off lies at the top of the travel here, so the word parses to 20000 and not to 0 as in
        // the two sets above.
        case FloatSet::transientLowpass:
            return makeFloat ("",
                              [] (float v) { return v >= 20000.0f ? juce::String ("Off") : formatHzReadout (v); },
                              [] (const juce::String& text) { return containsWord (text, "off") ? 20000.0f : frequencyFromText (text); });

        case FloatSet::ratio:
            return makeFloat (":1", oneDecimal, numberOf);

        case FloatSet::bassMs:
            return makeFloat ("", [] (float v) { return truncatedInteger (v) + " ms"; }, {});

        case FloatSet::ms1dp:
            return makeFloat ("", [] (float v) { return oneDecimal (v) + " ms"; }, {});

        // The parameter holds seconds: 0.03 shows "30 ms", and a typed 30 becomes 0.03.
        case FloatSet::secondsAsMs:
            return makeFloat ("",
                              [] (float v) { return formatNearestInteger (v * 1000.0f) + " ms"; },
                              [] (const juce::String& text) { return numberOf (text) / 1000.0f; });
    }

    // Every listed set returns inside the switch, so only a value outside the enum gets here; a
    // release build then returns plain attributes.
    jassertfalse;
    return {};
}

// 1 and below show "Off". Typed "Off" has no digits and parses to 0, which shows as "Off" too.
juce::AudioParameterIntAttributes makeMovAvgAttributes()
{
    return juce::AudioParameterIntAttributes()
        .withStringFromValueFunction ([] (int n, int) { return n > 1 ? juce::String (n) + " Samples" : juce::String ("Off"); })
        .withValueFromStringFunction ([] (const juce::String& text) { return text.getIntValue(); });
}
}
