/*
 * Holds the parameter limits as inline constants, one shared object each for the whole program,
 * built during static initialisation. In a skewed range, position p between 0 and 1 stands for
 * start + (end - start) * p^(1 / skew), then snapped to the step; a skew of 1 is linear. Ranges
 * and lists that need code come from a maker function declared just before the constant that calls
 * it.
 */
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** The value ranges and choice lists of the parameters. The layout copies them into the parameters;
    the editor's pagers, steppers and curves read the same constants, so they always agree with the host. */
namespace ParameterRanges
{
    using Range = juce::NormalisableRange<float>;

    // start, end, step, skew (below 1 gives the low end more travel)
    inline const Range subLayerGainRange             { -100.0f, 12.0f, 0.1f, 2.53847f };
    // A fraction, not a percentage; the 0.01 step gives 101 settings.
    inline const Range mixRange                      { 0.0f, 1.0f, 0.01f, 1.0f };
    inline const Range trimLevelRangeDb              { -24.0f, 12.0f, 0.1f, 1.0f };
    // Whole steps only, with 0 exactly at the middle of the travel.
    inline const Range pitchRange                    { -24.0f, 24.0f, 1.0f, 1.0f };
    inline const Range pitchDetectionFreqRange       { 45.0f, 2000.0f, 1.0f, 1.0f };
    inline const Range confidenceRange               { 0.1f, 1.0f, 0.01f, 1.0f };
    inline const Range lookaheadRange                { 0.0f, 10.0f, 1.0f, 1.0f };
    inline const Range freqSmoothRange               { 0.0f, 5.0f, 0.1f, 1.0f };
    // The shaper text treats 0.5 as neutral, and one step of 0.001 is 0.2 percent there, so about
    // five steps share one shown percent.
    inline const Range transientShaperRange          { 0.0f, 1.0f, 0.001f, 1.0f };
    // The transientLowpass text shows 20000 as "Off" and parses "off" to it, so a different end
    // needs the same change there.
    inline const Range transientLowpassRange         { 100.0f, 20000.0f, 1.0f, 0.25f };
    inline const Range bandGainRangeDb               { -12.0f, 12.0f, 0.1f, 1.0f };
    // Half travel is 20 + 19980 / 16, about 1269, because a skew of 0.25 raises 0.5 to the fourth
    // power.
    inline const Range fullFreqRange                 { 20.0f, 20000.0f, 1.0f, 0.25f };
    inline const Range bandPassFreqRange             { 20.0f, 1000.0f, 1.0f, 0.25f };
    inline const Range bandPassWidthRange            { 1.0f, 50.0f, 1.0f, 1.0f };
    inline const Range resonanceFallbackFreqRange    { 20.0f, 200.0f, 1.0f, 0.4f };
    inline const Range bellBoostFreqRange            { 20.0f, 300.0f, 1.0f, 0.4f };
    inline const Range bellBoostGainRange            { -18.0f, 18.0f, 0.1f, 1.0f };
    // Half travel gives about 1.85, so values around 1 keep a fair share of the control.
    inline const Range bellBoostQRange               { 0.1f, 10.0f, 0.01f, 0.4f };
    inline const Range analogDriveRange              { 0.0f, 100.0f, 0.1f, 1.0f };
    inline const Range analogBiasRange               { -50.0f, 50.0f, 0.1f, 1.0f };
    // This range ends at 90 and the next starts at 240, so the lower crossover stays below the
    // upper one at every setting.
    inline const Range saturationSubLoCrossoverRange { 55.0f, 90.0f, 0.1f, 0.35f };
    inline const Range saturationLoHiCrossoverRange  { 240.0f, 380.0f, 0.1f, 0.35f };
    inline const Range compThresholdRange            { -60.0f, 0.0f, 0.1f, 1.0f };
    inline const Range compRatioRange                { 1.0f, 10.0f, 0.1f, 1.0f };
    inline const Range compMakeupRange               { -12.0f, 12.0f, 0.1f, 1.0f };
    inline const Range compKneeRange                 { 0.0f, 12.0f, 0.1f, 1.0f };
    inline const Range compRangeRange                { 0.0f, 80.0f, 0.1f, 1.0f };
    // Half travel is about 0.0185, far below the linear middle of 0.05.
    inline const Range compAttackRange               { 0.001f, 0.1f, 0.001f, 0.4f };
    inline const Range compReleaseRange              { 0.01f, 1.0f, 0.001f, 0.4f };
    // The numbers reach 100 where compAttackRange reaches 0.1, so values can't be passed between
    // the two without scaling.
    inline const Range envAttackRange                { 0.1f, 100.0f, 0.1f, 0.4f };
    inline const Range envGateThresholdRange         { -80.0f, 0.0f, 0.1f, 1.0f };
    inline const Range outputHpfRange                { 0.0f, 50.0f, 0.1f, 1.0f };
    // The end is -0.1, so the threshold stays below 0.
    inline const Range limiterThresholdRange         { -6.0f, -0.1f, 0.1f, 1.0f };
    inline const Range limiterHoldRange              { 0.0f, 10.0f, 0.1f, 1.0f };
    inline const Range limiterLookaheadRange         { 0.0f, 3.0f, 0.1f, 1.0f };

    /** 1 to 500 ms with 80 ms at the middle of the travel. */
    Range makeLimiterReleaseRange();
    inline const Range limiterReleaseRange = makeLimiterReleaseRange();

    /** 0 is off; every other value lies between 20 and 300 Hz in 0.1 steps, so the smallest move off
        the bottom jumps straight to 20 Hz (and 20 Hz itself maps back to off). */
    Range makeMonoFreqRange();
    inline const Range monoFreqRange = makeMonoFreqRange();

    // Choice lists: the index is the choice parameter's value.
    inline const juce::StringArray resonanceSlopeChoices       { "12 dB/Oct", "24 dB/Oct" };
    // The order is part of the meaning: swapping entries changes what an existing index selects.
    // Adding one also moves the normalised values of a JUCE choice parameter: index 1 is 0.5 among
    // three entries but a third among four.
    inline const juce::StringArray processingModeList          { "Zero-Latency", "Pitch-Tracked" };
    inline const juce::StringArray subharmonicOctaveList       { "-1 OCT", "-2 OCT" };
    inline const juce::StringArray pitchFallbackModeList       { "Manual", "Hold", "Hybrid" };
    inline const juce::StringArray scaleTypeChoices            { "Off", "Chromatic", "Major", "Minor" };

    juce::StringArray makeScaleRootChoices();
    // Follows the order of the note name table in the scale code, so the index of a root is its
    // index there.
    inline const juce::StringArray scaleRootChoices = makeScaleRootChoices();

    // Equal texts have different indices in this list and the next: "24 dB/Oct" is 0 here and 1
    // there, so an index must be read with its own list.
    inline const juce::StringArray bandPassSlopes              { "24 dB/Oct", "48 dB/Oct", "72 dB/Oct", "96 dB/Oct" };
    inline const juce::StringArray outputHpfSlopes             { "12 dB/Oct", "24 dB/Oct", "48 dB/Oct", "96 dB/Oct" };
    inline const juce::StringArray analogModelChoices          { "Tube", "Tape", "Diode", "Vintage", "Crystal" };
    inline const juce::StringArray analogModelQualityChoices   { "Eco", "Pro", "Ultra" };
    inline const juce::StringArray compressionStyleChoices     { "Glue", "Punch", "Sustain", "Custom" };
    inline const juce::StringArray compressionDetectionChoices { "RMS", "Combo", "Peak" };
    inline const juce::StringArray satTargetChoices            { "Dry", "Sub", "Both" };
    inline const juce::StringArray autoGainWeightingChoices    { "RMS", "LUFS", "LUFS+", "LOUD" };
}
