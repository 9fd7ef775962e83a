/*
 * Pins down the numeric ranges and choice lists that the parameters are built from, so that a
 * changed limit, step, skew or entry order fails a test. The plain ranges are compared field by
 * field against a table and then probed through their conversions and snapping. The mono frequency
 * range has a mapping of its own and is tested separately, in both directions. The last test
 * builds a ParameterHost and checks that a sample of real parameters carries these same ranges,
 * since the earlier tests look at the constants alone.
 */
#include "tests/processor/ParameterHost.h"

#include "processor/ParameterRanges.h"

#include <gtest/gtest.h>

namespace
{
struct RangeCase
{
    const char* name;
    // Refers to the constant itself, so the test reads the very object that the parameters are
    // compared with further down.
    const ParameterRanges::Range& range;
    // The skew is the exponent that bends the travel: 1 is linear, below 1 spreads out the low
    // end, above 1 the high end.
    float start, end, interval, skew;
};

namespace R = ParameterRanges;

const RangeCase rangeCases[] = {
    { "subLayerGainRange",             R::subLayerGainRange,             -100.0f, 12.0f,    0.1f,   2.53847f },
    { "mixRange",                      R::mixRange,                      0.0f,    1.0f,     0.01f,  1.0f },
    { "trimLevelRangeDb",              R::trimLevelRangeDb,              -24.0f,  12.0f,    0.1f,   1.0f },
    { "pitchRange",                    R::pitchRange,                    -24.0f,  24.0f,    1.0f,   1.0f },
    { "pitchDetectionFreqRange",       R::pitchDetectionFreqRange,       45.0f,   2000.0f,  1.0f,   1.0f },
    { "confidenceRange",               R::confidenceRange,               0.1f,    1.0f,     0.01f,  1.0f },
    { "lookaheadRange",                R::lookaheadRange,                0.0f,    10.0f,    1.0f,   1.0f },
    { "freqSmoothRange",               R::freqSmoothRange,               0.0f,    5.0f,     0.1f,   1.0f },
    { "transientShaperRange",          R::transientShaperRange,          0.0f,    1.0f,     0.001f, 1.0f },
    { "transientLowpassRange",         R::transientLowpassRange,         100.0f,  20000.0f, 1.0f,   0.25f },
    { "bandGainRangeDb",               R::bandGainRangeDb,               -12.0f,  12.0f,    0.1f,   1.0f },
    { "fullFreqRange",                 R::fullFreqRange,                 20.0f,   20000.0f, 1.0f,   0.25f },
    { "bandPassFreqRange",             R::bandPassFreqRange,             20.0f,   1000.0f,  1.0f,   0.25f },
    { "bandPassWidthRange",            R::bandPassWidthRange,            1.0f,    50.0f,    1.0f,   1.0f },
    { "resonanceFallbackFreqRange",    R::resonanceFallbackFreqRange,    20.0f,   200.0f,   1.0f,   0.4f },
    { "bellBoostFreqRange",            R::bellBoostFreqRange,            20.0f,   300.0f,   1.0f,   0.4f },
    { "bellBoostGainRange",            R::bellBoostGainRange,            -18.0f,  18.0f,    0.1f,   1.0f },
    { "bellBoostQRange",               R::bellBoostQRange,               0.1f,    10.0f,    0.01f,  0.4f },
    { "analogDriveRange",              R::analogDriveRange,              0.0f,    100.0f,   0.1f,   1.0f },
    { "analogBiasRange",               R::analogBiasRange,               -50.0f,  50.0f,    0.1f,   1.0f },
    { "saturationSubLoCrossoverRange", R::saturationSubLoCrossoverRange, 55.0f,   90.0f,    0.1f,   0.35f },
    { "saturationLoHiCrossoverRange",  R::saturationLoHiCrossoverRange,  240.0f,  380.0f,   0.1f,   0.35f },
    { "compThresholdRange",            R::compThresholdRange,            -60.0f,  0.0f,     0.1f,   1.0f },
    { "compRatioRange",                R::compRatioRange,                1.0f,    10.0f,    0.1f,   1.0f },
    { "compMakeupRange",               R::compMakeupRange,               -12.0f,  12.0f,    0.1f,   1.0f },
    { "compKneeRange",                 R::compKneeRange,                 0.0f,    12.0f,    0.1f,   1.0f },
    { "compRangeRange",                R::compRangeRange,                0.0f,    80.0f,    0.1f,   1.0f },
    { "compAttackRange",               R::compAttackRange,               0.001f,  0.1f,     0.001f, 0.4f },
    { "compReleaseRange",              R::compReleaseRange,              0.01f,   1.0f,     0.001f, 0.4f },
    { "envAttackRange",                R::envAttackRange,                0.1f,    100.0f,   0.1f,   0.4f },
    { "envGateThresholdRange",         R::envGateThresholdRange,         -80.0f,  0.0f,     0.1f,   1.0f },
    { "outputHpfRange",                R::outputHpfRange,                0.0f,    50.0f,    0.1f,   1.0f },
    { "limiterThresholdRange",         R::limiterThresholdRange,         -6.0f,   -0.1f,    0.1f,   1.0f },
    { "limiterReleaseRange",           R::limiterReleaseRange,           1.0f,    500.0f,   0.1f,   0.3760649f },
    { "limiterHoldRange",              R::limiterHoldRange,              0.0f,    10.0f,    0.1f,   1.0f },
    { "limiterLookaheadRange",         R::limiterLookaheadRange,         0.0f,    3.0f,     0.1f,   1.0f },
};
}

// Besides the stored fields, both ends are run through the conversion, because a range with
// mapping functions of its own could hold the right fields and still map elsewhere.
TEST (ParameterRanges, everyRangeHasItsStartEndStepAndSkew)
{
    for (const auto& c : rangeCases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (c.range.start, c.start);
        EXPECT_EQ (c.range.end, c.end);
        EXPECT_EQ (c.range.interval, c.interval);
        // Allows a few units in the last place, because skews such as 0.3760649 are rounded
        // decimals.
        EXPECT_FLOAT_EQ (c.range.skew, c.skew);
        // A symmetric skew would bend the travel outwards from the middle in both directions, so
        // the same skew figure would give a different curve.
        EXPECT_FALSE (c.range.symmetricSkew);
        EXPECT_EQ (c.range.convertFrom0to1 (0.0f), c.start);
        // The end is worked out as start plus length, which can round, so it gets a tolerance
        // where the start needs none: 0.2 for an end of 20000, 0.00001 for ends up to 1.
        EXPECT_NEAR (c.range.convertFrom0to1 (1.0f), c.end, 1.0e-5f * std::max (1.0f, std::abs (c.end)));
    }
}

TEST (ParameterRanges, skewsPutTheMiddleOfTheTravelWhereIntended)
{
    // Half travel becomes 0.5 to the power 1 / 0.3760649, about 0.1583; of the 499 ms between 1
    // and 500 that is 79, plus the start gives 80 ms.
    EXPECT_NEAR (R::limiterReleaseRange.convertFrom0to1 (0.5f), 80.0f, 1.0e-3f);
    // With a skew above 1 the middle moves up instead: 0.5 to the power 1 / 2.53847 is about
    // 0.761, and -100 + 112 * 0.761 is about -14.76 dB.
    EXPECT_NEAR (R::subLayerGainRange.convertFrom0to1 (0.5f), -14.76f, 0.01f);
    // With a skew of 0.25 half travel is 0.5 to the fourth power, 0.0625, so the value is 100 +
    // 19900 * 0.0625, about 1344 Hz.
    EXPECT_LT (R::transientLowpassRange.convertFrom0to1 (0.5f), 2000.0f) << "a skew below 1 gives the low end more travel";
}

// Steps are counted from the start of the range and the nearest one wins; the result is then held
// inside the limits.
TEST (ParameterRanges, steppedRangesSnapToTheirSteps)
{
    EXPECT_FLOAT_EQ (R::analogDriveRange.snapToLegalValue (35.04f), 35.0f);
    EXPECT_FLOAT_EQ (R::bellBoostQRange.snapToLegalValue (2.345f), 2.35f);
    EXPECT_FLOAT_EQ (R::compAttackRange.snapToLegalValue (0.0304f), 0.030f);
    // -4.6 lies 19.4 steps above -24, so the nearest step is 19, which is -5.
    EXPECT_FLOAT_EQ (R::pitchRange.snapToLegalValue (-4.6f), -5.0f);
    EXPECT_FLOAT_EQ (R::pitchRange.snapToLegalValue (30.0f), 24.0f);
}

// The range has a gap: 0 means off, and the values above it run evenly from 20 to 300. The three
// tables cover the way from normalised to plain, the way back, and the snapping, each with inputs
// beyond both ends.
TEST (ParameterRanges, monoFrequencyIsOffOrTwentyToThreeHundredInTenths)
{
    const auto& range = R::monoFreqRange;

    // Serves both directions, so the input is the first field in one table and the second in the
    // other.
    struct MapCase { float normalised; float value; };
    // Just above 0 the value jumps over the gap: 0.000001 gives 20.00028, within the tolerance of
    // 20. Half travel is 20 + 0.5 * 280 = 160, and positions outside 0 to 1 are held at the ends.
    const MapCase fromNormalised[] = { { 0.0f, 0.0f }, { -0.5f, 0.0f }, { 1.0e-6f, 20.0f }, { 0.5f, 160.0f }, { 1.0f, 300.0f }, { 2.0f, 300.0f } };

    for (const auto& c : fromNormalised)
        EXPECT_NEAR (range.convertFrom0to1 (c.normalised), c.value, 1.0e-3f) << "normalised " << c.normalised;

    // On the way back the gap closes: 19.9 and 20 both give 0, the position of off, so 20 Hz does
    // not survive a round trip. 160 gives (160 - 20) / 280 = 0.5.
    const MapCase toNormalised[] = { { 0.0f, 0.0f }, { 0.0f, 19.9f }, { 0.0f, 20.0f }, { 0.5f, 160.0f }, { 1.0f, 300.0f }, { 1.0f, 1000.0f } };

    for (const auto& c : toNormalised)
        EXPECT_NEAR (range.convertTo0to1 (c.value), c.normalised, 1.0e-6f) << "value " << c.value;

    struct SnapCase { float value; float snapped; };
    // Off is decided before rounding: 0.04 would round to 0.0 in tenths, yet it is above 0 and so
    // is lifted to 20.
    const SnapCase snaps[] = { { -3.0f, 0.0f }, { 0.0f, 0.0f }, { 0.04f, 20.0f }, { 123.456f, 123.5f }, { 123.44f, 123.4f }, { 400.0f, 300.0f } };

    for (const auto& c : snaps)
        EXPECT_FLOAT_EQ (range.snapToLegalValue (c.value), c.snapped) << "value " << c.value;
}

// A choice parameter's value is an index into its list, so the order matters as much as the words:
// index 3 of the analog models must stay "Vintage", or the same value would select another model.
TEST (ParameterRanges, choiceListsHoldTheirEntriesInIndexOrder)
{
    struct ChoiceCase { const char* name; const juce::StringArray& list; juce::StringArray expected; };
    const ChoiceCase cases[] = {
        { "resonanceSlopeChoices",       R::resonanceSlopeChoices,       { "12 dB/Oct", "24 dB/Oct" } },
        { "processingModeList",          R::processingModeList,          { "Zero-Latency", "Pitch-Tracked" } },
        { "subharmonicOctaveList",       R::subharmonicOctaveList,       { "-1 OCT", "-2 OCT" } },
        { "pitchFallbackModeList",       R::pitchFallbackModeList,       { "Manual", "Hold", "Hybrid" } },
        { "scaleTypeChoices",            R::scaleTypeChoices,            { "Off", "Chromatic", "Major", "Minor" } },
        { "scaleRootChoices",            R::scaleRootChoices,            { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" } },
        { "bandPassSlopes",              R::bandPassSlopes,              { "24 dB/Oct", "48 dB/Oct", "72 dB/Oct", "96 dB/Oct" } },
        { "outputHpfSlopes",             R::outputHpfSlopes,             { "12 dB/Oct", "24 dB/Oct", "48 dB/Oct", "96 dB/Oct" } },
        { "analogModelChoices",          R::analogModelChoices,          { "Tube", "Tape", "Diode", "Vintage", "Crystal" } },
        { "analogModelQualityChoices",   R::analogModelQualityChoices,   { "Eco", "Pro", "Ultra" } },
        { "compressionStyleChoices",     R::compressionStyleChoices,     { "Glue", "Punch", "Sustain", "Custom" } },
        { "compressionDetectionChoices", R::compressionDetectionChoices, { "RMS", "Combo", "Peak" } },
        { "satTargetChoices",            R::satTargetChoices,            { "Dry", "Sub", "Both" } },
        { "autoGainWeightingChoices",    R::autoGainWeightingChoices,    { "RMS", "LUFS", "LUFS+", "LOUD" } },
    };

    for (const auto& c : cases)
        EXPECT_EQ (c.list, c.expected) << c.name;
}

// The fields are compared exactly, since a parameter that was given the range holds the same
// numbers. These four fields cannot reveal a custom mapping, so the mono frequency is checked by
// its behaviour instead.
TEST (ParameterRanges, parametersCarryTheirRangesStepsAndSkews)
{
    ParameterHost host (PluginParameters::createParameterLayout());

    struct ParameterRangeCase { const char* id; const ParameterRanges::Range& range; };
    const ParameterRangeCase cases[] = {
        { "sub_gain", R::subLayerGainRange },       { "out_limiter_release", R::limiterReleaseRange },
        { "pitch_transient_lp", R::transientLowpassRange }, { "root_q", R::bellBoostQRange },
        { "comp_attack", R::compAttackRange },      { "sat_sub_lo_xover", R::saturationSubLoCrossoverRange },
    };

    for (const auto& c : cases)
    {
        const auto& range = host.parameter (c.id).getNormalisableRange();
        EXPECT_EQ (range.start, c.range.start) << c.id;
        EXPECT_EQ (range.end, c.range.end) << c.id;
        EXPECT_EQ (range.interval, c.range.interval) << c.id;
        EXPECT_EQ (range.skew, c.range.skew) << c.id;
    }

    // The mono frequency keeps its own mapping inside the parameter: the first step off the bottom is 20 Hz.
    auto& mono = host.parameter ("out_mono_freq");
    // 0.001 maps to 20 + 0.001 * 280 = 20.28, which the 0.1 step rounds to 20.3.
    mono.setValueNotifyingHost (0.001f);
    EXPECT_NEAR (mono.convertFrom0to1 (mono.getValue()), 20.3f, 1.0e-3f);
    mono.setValueNotifyingHost (mono.convertTo0to1 (20.0f));
    EXPECT_EQ (mono.getCurrentValueAsText(), "Off") << "20 Hz maps to normalised 0, which is off";
}
