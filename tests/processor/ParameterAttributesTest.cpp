/*
 * Checks how parameter values become text and how typed text becomes a value, on two levels. First
 * each attribute set is wrapped as a TextSet and driven from textCases straight through its two
 * conversion functions, with no range in between, so out-of-range values reach the formatter. Then
 * hostTextCases sends text through the parameters of a ParameterHost, where the range also limits
 * and snaps the number before it is shown again. The last test walks whole milliseconds through
 * parameters of both layouts. The wrapped sets are shared constants, while the parameter tests
 * build hosts of their own.
 */
#include "tests/processor/ParameterHost.h"

#include "processor/ParameterAttributes.h"
#include "processor/PluginParameters.h"

#include <gtest/gtest.h>

namespace
{
/** One attribute set seen as the two conversions a host uses, whatever its value type. */
struct TextSet
{
    const char* name;
    // Takes the plain value alone; the maximum length that the framework's function also expects
    // is fixed at 0 by the wrappers.
    std::function<juce::String (float)> toText;
    std::function<float (const juce::String&)> fromText;
};

// Both functions are copied out of the attributes and held by value, so the TextSet does not
// depend on the attributes object afterwards. A float set may leave its parser out, but its
// value-to-text function has no fallback: an empty one would throw std::bad_function_call when a
// row calls it.
TextSet floatSet (const char* name, const juce::AudioParameterFloatAttributes& attributes)
{
    auto toText = attributes.getStringFromValueFunction();
    auto fromText = attributes.getValueFromStringFunction();

    if (fromText == nullptr) // the framework's own: the number at the start of the text
        fromText = [] (const juce::String& text) { return text.getFloatValue(); };

    return { name, [toText] (float v) { return toText (v, 0); }, fromText };
}

// Brings an integer set to the same float signature, so that one table serves both kinds. The
// value is cut to an integer before formatting, which is exact for the whole values in the table,
// such as 10 giving "10 Samples". Unlike floatSet there is no substitute parser, so the set must
// bring its own.
TextSet intSet (const char* name, const juce::AudioParameterIntAttributes& attributes)
{
    auto toText = attributes.getStringFromValueFunction();
    auto fromText = attributes.getValueFromStringFunction();
    return { name,
             [toText] (float v) { return toText ((int) v, 0); },
             [fromText] (const juce::String& text) { return (float) fromText (text); } };
}

namespace A = ParameterAttributes;

const TextSet percentage       = floatSet ("percentageAttributes", A::percentageAttributes);
const TextSet percentageFull   = floatSet ("percentageAttributesFull", A::percentageAttributesFull);
const TextSet pitch            = floatSet ("pitchAttributes", A::pitchAttributes);
const TextSet dB               = floatSet ("dBAttributes", A::dBAttributes);
const TextSet dBThreshold      = floatSet ("dBThresholdAttributes", A::dBThresholdAttributes);
const TextSet outputGain       = floatSet ("outputGainAttributes", A::outputGainAttributes);
// Differs from outputGain in where the text turns to "-inf": here at -24.0, which outputGain still
// shows as "-24.0".
const TextSet outputGainMute   = floatSet ("outputGainMuteAttributes", A::outputGainMuteAttributes);
const TextSet freq             = floatSet ("freqAttributes", A::freqAttributes);
const TextSet monoFreq         = floatSet ("monoFreqAttributes", A::monoFreqAttributes);
const TextSet hpfFreq          = floatSet ("hpfFreqAttributes", A::hpfFreqAttributes);
const TextSet movAvg           = intSet ("movAvgAttributes", A::movAvgAttributes);
const TextSet transientShaper  = floatSet ("transientShaperAttributes", A::transientShaperAttributes);
const TextSet transientLowpass = floatSet ("transientLowpassAttributes", A::transientLowpassAttributes);
const TextSet ratio            = floatSet ("ratioAttributes", A::ratioAttributes);
// Truncates where secondsAsMs rounds: 99.9 shows as "99 ms", while 0.0015 seconds shows as "2 ms".
const TextSet bassMs           = floatSet ("bassMsAttributes", A::bassMsAttributes);
const TextSet ms1dp            = floatSet ("msAttributes1dp", A::msAttributes1dp);
const TextSet secondsAsMs      = floatSet ("secondsAsMsAttributes", A::secondsAsMsAttributes);

// Not every row can run both ways. ToText marks text that has lost digits: 0.125 is shown as "12",
// which would read back as 0.12. FromText marks spellings that are accepted but not produced, such
// as "30" for a value shown as "30 ms".
enum class Direction { ToText, FromText, Both };

struct TextCase
{
    const TextSet& set;
    Direction direction;
    // In the parameter's own unit, not the displayed one: the input when going to text, the
    // expected result when coming from it.
    float value;
    const char* text;
};

constexpr auto toText = Direction::ToText;
constexpr auto fromText = Direction::FromText;
constexpr auto both = Direction::Both;

const TextCase textCases[] = {
    // nearest integer: halves go to the even neighbour
    { percentage,       toText,   0.125f,    "12" },
    { percentage,       toText,   0.375f,    "38" },
    { percentage,       both,     0.5f,      "50" },
    { percentage,       toText,   0.35f,     "35" },
    { dBThreshold,      toText,   2.5f,      "+2" },
    { dBThreshold,      toText,   3.5f,      "+4" },
    { dBThreshold,      toText,   -2.5f,     "-2" },
    { dBThreshold,      both,     -12.0f,    "-12" },
    { dBThreshold,      both,     0.0f,      "0" },

    { percentageFull,   both,     35.0f,     "35.0" },
    { percentageFull,   fromText, 35.0f,     "35" },

    { pitch,            both,     -12.0f,    "-1 oct" },
    { pitch,            both,     0.0f,      "0 oct" },
    { pitch,            both,     24.0f,     "+2 oct" },
    { pitch,            both,     -5.0f,     "-5 st" },
    { pitch,            both,     7.0f,      "+7 st" },
    { pitch,            fromText, 12.0f,     "1 oct" },
    { pitch,            fromText, 12.0f,     "1 OCT" },
    { pitch,            fromText, -7.0f,     "-7" },

    { dB,               both,     1.5f,      "+1.5" },
    { dB,               both,     0.0f,      "0.0" },
    { dB,               both,     -3.2f,     "-3.2" },
    { dB,               toText,   -0.1f,     "-0.1" },

    { outputGainMute,   both,     -24.0f,    "-inf" },
    { outputGainMute,   both,     -23.9f,    "-23.9" },
    { outputGainMute,   fromText, -24.0f,    "-INF" },
    { outputGain,       toText,   -24.0f,    "-24.0" },
    { outputGain,       toText,   -47.95f,   "-inf" },
    { outputGain,       fromText, -48.0f,    "-inf" },
    { outputGain,       both,     12.0f,     "+12.0" },

    { freq,             both,     65.0f,     "65 Hz" },
    { freq,             both,     3400.0f,   "3.4 kHz" },
    { freq,             both,     20000.0f,  "20.0 kHz" },
    { freq,             toText,   999.6f,    "1000 Hz" },
    { freq,             fromText, 3400.0f,   "  3.4 KHZ  " },
    { freq,             fromText, 1500.0f,   "1500" },

    { monoFreq,         toText,   19.9f,     "Off" },
    { monoFreq,         both,     20.0f,     "20 Hz" },
    { monoFreq,         both,     120.0f,    "120 Hz" },
    { monoFreq,         fromText, 0.0f,      "Off" },
    { monoFreq,         fromText, 0.0f,      "OFF" },
    { hpfFreq,          toText,   4.9f,      "Off" },
    { hpfFreq,          both,     5.0f,      "5 Hz" },
    { hpfFreq,          fromText, 0.0f,      "off" },

    { movAvg,           toText,   1.0f,      "Off" },
    { movAvg,           both,     2.0f,      "2 Samples" },
    { movAvg,           both,     10.0f,     "10 Samples" },

    { transientShaper,  toText,   0.5f,      "Neutral" },
    { transientShaper,  both,     0.25f,     "ATK 50%" },
    { transientShaper,  both,     0.75f,     "SUS 50%" },
    { transientShaper,  both,     0.0f,      "ATK 100%" },
    { transientShaper,  both,     1.0f,      "SUS 100%" },
    { transientShaper,  fromText, 0.25f,     "50 atk" },
    { transientShaper,  fromText, 0.75f,     "50" },
    { transientShaper,  fromText, 0.25f,     "-50" },
    { transientShaper,  fromText, 0.5f,      "neutral" },
    { transientShaper,  fromText, 1.0f,      "400" },
    { transientShaper,  fromText, 0.0f,      "atk 400" },

    { transientLowpass, both,     20000.0f,  "Off" },
    { transientLowpass, both,     3400.0f,   "3.4 kHz" },
    { transientLowpass, toText,   999.6f,    "1000 Hz" },
    { transientLowpass, both,     100.0f,    "100 Hz" },

    { ratio,            both,     2.2f,      "2.2" },

    { bassMs,           toText,   99.9f,     "99 ms" },
    { bassMs,           toText,   3.9f,      "3 ms" },
    { bassMs,           fromText, 3.0f,      "3 ms" },
    { ms1dp,            both,     2.0f,      "2.0 ms" },

    { secondsAsMs,      toText,   0.0015f,   "2 ms" },
    { secondsAsMs,      both,     0.03f,     "30 ms" },
    { secondsAsMs,      fromText, 0.03f,     "30" },

    // a typed text without a leading number reads as 0 unless it holds the word the set looks for
    { percentage,       fromText, 0.0f,      "abc" },
    { freq,             fromText, 0.0f,      "abc" },
    { monoFreq,         fromText, 0.0f,      "abc" },
};
}

// Each conversion starts from the table and not from the other's result, so an error in one cannot
// cancel an error in the other.
TEST (ParameterAttributes, valueTextsAndTypedTextsFollowTheirSetsInBothDirections)
{
    for (const auto& c : textCases)
    {
        SCOPED_TRACE (juce::String (c.set.name) + " value " + juce::String (c.value, 4) + " text \"" + c.text + "\"");

        if (c.direction != Direction::FromText)
        {
            EXPECT_EQ (c.set.toText (c.value), c.text);
        }

        if (c.direction != Direction::ToText)
        {
            // The tolerance is relative above 1 and absolute below it: 3400 Hz may be off by 0.34,
            // but 0.25 by only 0.0001.
            EXPECT_NEAR (c.set.fromText (c.text), c.value, 1.0e-4f * std::max (1.0f, std::abs (c.value)));
        }
    }
}

// Limiting is the range's work, so a formatter called directly prints what it is given.
TEST (ParameterAttributes, valuesOutsideTheRangeAreFormattedUnchanged)
{
    EXPECT_EQ (percentage.toText (2.5f), "250");
    EXPECT_EQ (freq.toText (5.0e6f), "5000.0 kHz");
    // 1e30 is far beyond a 64-bit integer, and converting such a float is undefined in C++. The
    // expected text shows the value held at 9.2e18, just under the limit of about 9.22e18.
    EXPECT_EQ (dBThreshold.toText (1.0e30f), "+9200000000000000000") << "huge values must not overflow the integer conversion";
    // NaN has no integer value either, and it fails ordered comparisons, so a limit made of those
    // alone need not catch it.
    EXPECT_EQ (dBThreshold.toText (std::numeric_limits<float>::quiet_NaN()), "0");
}

namespace
{
// One trip of a typed text through a parameter. Plain value and shown text are checked separately
// because the same value can read differently: -24 is "-24.0" for out_input_gain but "-inf" for
// out_gain.
struct HostTextCase
{
    const char* id;
    const char* typed;         // text a host sends; empty when only the value's text is checked
    float plainValue;          // value the parameter ends up with
    const char* shownText;     // text the host then shows
};

// Through the parameters themselves: the range limits typed values and snaps them to its steps.
const HostTextCase hostTextCases[] = {
    { "pitch_min",               "abc",      45.0f,    "45 Hz" },
    { "out_mono_freq",           "abc",      0.0f,     "Off" },
    { "out_mono_freq",           "19.9",     0.0f,     "Off" },
    { "out_mono_freq",           "123.456",  123.5f,   "124 Hz" }, // 0.1 steps, then halves to even
    { "out_input_gain",          "-inf",     -24.0f,   "-24.0" },
    { "out_gain",                "-inf",     -24.0f,   "-inf" },
    { "out_gain",                "-23.9",    -23.9f,   "-23.9" },
    { "pitch_transient_lp",      "3.4 kHz",  3400.0f,  "3.4 kHz" },
    { "pitch_transient_lp",      "Off",      20000.0f, "Off" },
    { "pitch_transient_shaper",  "ATK 50%",  0.25f,    "ATK 50%" },
    { "pitch_smoothing",         "Off",      1.0f,     "Off" },
    { "pitch_smoothing",         "30",       30.0f,    "30 Samples" },
    { "sub_tracking_offset",     "-2 oct",   -24.0f,   "-2 oct" },
    { "sub_tracking_offset",     "5 oct",    24.0f,    "+2 oct" },
    { "comp_attack",             "30",       0.03f,    "30 ms" },
    { "root_q",                  "2.345",    2.35f,    "2.35" },
    { "sat_bias",                "-12.34",   -12.3f,   "-12.3" },
    { "out_limiter_release",     "99.9",     99.9f,    "99 ms" },
    { "sub_active",              "off",      0.0f,     "Off" },
    { "sat_model",               "Vintage",  3.0f,     "Vintage" },
};
}

// Follows a text through parser, range and formatter. "5 oct" parses to 60 semitones, is limited
// to 24 and comes back as "+2 oct"; "abc" parses to 0, which pitch_min raises to its lowest value,
// 45.
TEST (ParameterAttributes, hostTypedTextsAreLimitedByTheParameterAndShownBack)
{
    // One host serves all rows, so a parameter keeps an earlier row's value until it is set again;
    // each row therefore writes before it reads.
    ParameterHost host (PluginParameters::createParameterLayout());

    for (const auto& c : hostTextCases)
    {
        SCOPED_TRACE (juce::String (c.id) + " typed \"" + c.typed + "\"");
        auto& parameter = host.parameter (c.id);

        parameter.setValueNotifyingHost (parameter.getValueForText (c.typed));

        // The value is read back normalised and converted to plain units, a round trip that need
        // not be exact in floating point.
        EXPECT_NEAR (parameter.convertFrom0to1 (parameter.getValue()), c.plainValue, 1.0e-4f * std::max (1.0f, std::abs (c.plainValue)));
        EXPECT_EQ (parameter.getCurrentValueAsText(), c.shownText);
    }
}

TEST (ParameterAttributes, truncatedMillisecondsShowEveryWholeValueAsItself)
{
    // The whole-millisecond text truncates, so a stored value a hair below a whole number after the
    // normalised round trip would show one millisecond less.
    ParameterHost host (PluginParameters::createParameterLayout());
    ParameterHost hidden (PluginParameters::createHiddenParameterLayout(), "HPARAMS");

    for (auto* tree : { &host.tree, &hidden.tree })
    {
        for (const auto* id : { "pitch_freq_smooth", "sub_env_attack", "out_limiter_release", "pitch_lookahead" })
        {
            auto* parameter = tree->getParameter (id);

            // getParameter returns null for an id the tree does not hold, so each name is checked
            // in whichever tree has it.
            if (parameter == nullptr)
                continue;

            const auto& range = parameter->getNormalisableRange();

            // Starts at the first whole millisecond inside the range: a range from 0.1 to 100 is
            // walked from 1 to 100.
            for (int ms = (int) std::ceil (range.start); ms <= (int) range.end; ++ms)
            {
                // A skewed range goes through a logarithm and an exponential on this trip, so 99
                // could come back as 98.99999, which plain truncation would show as "98 ms".
                parameter->setValueNotifyingHost (parameter->convertTo0to1 ((float) ms));
                EXPECT_EQ (parameter->getCurrentValueAsText(), juce::String (ms) + " ms") << id;
            }
        }
    }
}
