/*
 * Compares the plug-in's parameter layouts with literal tables of what a host should see, so a
 * changed id, position, default or display text fails here. Except for the check of the latency
 * ids, the tests wrap freshly created layouts in a ParameterHost and read the parameters back
 * through JUCE's own interfaces. One table supplies the expected values both for the per-parameter
 * checks and for the order of the id list. The id lists belong to the PluginParameters namespace
 * rather than to a layout, so they outlive a single test, and one test creates the layouts twice
 * to see that the lists stay put.
 */
#include "tests/processor/ParameterHost.h"

#include "processor/GuardedParameter.h"
#include "processor/PluginParameters.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>

namespace
{
// None marks a parameter that is not wrapped in the guard. No table row uses it, so an unwrapped
// parameter shows up as a mismatch of kinds.
enum class Kind { Float, Choice, Bool, Int, None };

using namespace PluginParameters;

// One row of the expected table. The literals repeat what the records hold on purpose: a changed
// record then disagrees with its row instead of changing the expectation along with it.
struct HostParameter
{
    // Position in the host's parameter list. The rows must also stand in this order, because the
    // id list test reads row i for position i without looking at this field.
    int index;
    // The constant the rest of the code refers to. Its id and default are compared with the row
    // too, which catches a constant that points at another parameter's record.
    const ParameterStruct* record;
    const char* id;
    const char* name;
    Kind kind;
    float defaultValue; // plain units; the index for choices
    // The text for the default without the label: a confidence of 0.35 reads "35" here and gets
    // its "%" from the label.
    const char* defaultText;
    // The unit the host shows beside the text. It is empty where the text already contains the
    // unit, as in "45 Hz", or where there is no unit, as with choices and switches.
    const char* label;
};

// The host's view of every parameter, in host order, with the text it shows at the default.
const HostParameter hostParameters[] = {
    {  0, &Analysis::PITCH_MIN, "pitch_min", "Auto Pitch Min", Kind::Float, 45.0f, "45 Hz", "" },
    {  1, &Analysis::PITCH_MAX, "pitch_max", "Auto Pitch Max", Kind::Float, 2000.0f, "2.0 kHz", "" },
    {  2, &Analysis::CONFIDENCE, "pitch_confidence", "Auto Pitch Confidence", Kind::Float, 0.35f, "35", "%" },
    {  3, &Analysis::VITERBI_SMOOTHING, "pitch_viterbi", "Auto Pitch Viterbi", Kind::Bool, 1.0f, "On", "" },
    {  4, &Analysis::MOVING_AVERAGE_SMOOTHING, "pitch_smoothing", "Auto Pitch Smoothing", Kind::Int, 10.0f, "10 Samples", "" },
    {  5, &Analysis::OCTAVE_JUMP_PREVENTION, "pitch_octave_guard", "Auto Pitch Octave Guard", Kind::Bool, 1.0f, "On", "" },
    {  6, &Analysis::CONFIRMATION_COUNT, "pitch_confirm_count", "Auto Pitch Confirm Count", Kind::Int, 0.0f, "0", "" },
    {  7, &Analysis::PITCH_FALLBACK_MODE, "pitch_fallback_mode", "Auto Pitch Fallback Mode", Kind::Choice, 2.0f, "Hybrid", "" },
    {  8, &Analysis::MIDI_INPUT, "pitch_midi_input", "Auto Pitch MIDI Input", Kind::Bool, 0.0f, "Off", "" },
    {  9, &Analysis::NOISE_GATE, "pitch_noise_gate", "Auto Pitch Noise Gate", Kind::Float, -32.0f, "-32.0", "dB" },
    { 10, &Analysis::FREQ_SMOOTH, "pitch_freq_smooth", "Auto Pitch Freq Smooth", Kind::Float, 3.0f, "3 ms", "" },
    { 11, &Analysis::TRAN_SHAPER, "pitch_transient_shaper", "Auto Pitch Transient Shaper", Kind::Float, 0.5f, "Neutral", "" },
    { 12, &Analysis::TRAN_LOWPASS, "pitch_transient_lp", "Auto Pitch LPF", Kind::Float, 3400.0f, "3.4 kHz", "" },
    { 13, &Analysis::SCALE_TYPE, "pitch_scale_type", "Auto Pitch Scale Type", Kind::Choice, 1.0f, "Chromatic", "" },
    { 14, &Analysis::SCALE_ROOT, "pitch_scale_root", "Auto Pitch Scale Root", Kind::Choice, 0.0f, "C", "" },
    { 15, &SubLayer::ACTIVE, "sub_active", "Sub Layer Active", Kind::Bool, 1.0f, "On", "" },
    { 16, &SubLayer::AUTO_FREQ, "sub_auto_freq", "Sub Layer Auto Freq", Kind::Bool, 1.0f, "On", "" },
    { 17, &SubLayer::PITCH, "sub_tracking_offset", "Sub Layer Tracking Offset", Kind::Float, -12.0f, "-1 oct", "" },
    { 18, &SubLayer::ZERO_LATENCY_OFFSET, "sub_zero_latency_offset", "Sub Layer Zero Latency Offset", Kind::Choice, 0.0f, "-1 OCT", "" },
    { 19, &SubLayer::FREQ, "sub_freq", "Sub Layer Fallback Freq", Kind::Float, 65.0f, "65 Hz", "" },
    { 20, &SubLayer::SLOPE, "sub_slope", "Sub Layer Slope", Kind::Choice, 1.0f, "48 dB/Oct", "" },
    { 21, &SubLayer::WIDTH_LOW, "sub_width_low", "Sub Layer Width Low", Kind::Float, 10.0f, "10 Hz", "" },
    { 22, &SubLayer::WIDTH_HIGH, "sub_width_high", "Sub Layer Width High", Kind::Float, 10.0f, "10 Hz", "" },
    { 23, &SubLayer::GAIN, "sub_gain", "Sub Layer Gain", Kind::Float, 0.0f, "0.0", "dB" },
    { 24, &SubLayer::ENV_DEPTH, "sub_env_depth", "Sub Layer Gate Depth", Kind::Float, 0.0f, "0", "%" },
    { 25, &SubLayer::ENV_ATTACK, "sub_env_attack", "Sub Layer Gate Attack", Kind::Float, 3.0f, "3 ms", "" },
    { 26, &SubLayer::ENV_GATE_THRESHOLD, "sub_env_gate", "Sub Layer Gate Threshold", Kind::Float, -80.0f, "-80.0", "dB" },
    { 27, &SubLayer::SOLO, "sub_solo", "Sub Layer Solo", Kind::Bool, 0.0f, "Off", "" },
    { 28, &SubLayer::PERCUSSIVE, "sub_percussive", "Sub Layer Percussive Material", Kind::Bool, 0.0f, "Off", "" },
    { 29, &BellBoost::AUTO_FREQ, "root_auto_freq", "Root Boost Auto Freq", Kind::Bool, 1.0f, "On", "" },
    { 30, &BellBoost::PITCH, "root_tracking_offset", "Root Boost Tracking Offset", Kind::Float, 0.0f, "0 oct", "" },
    { 31, &BellBoost::FREQ, "root_freq", "Root Boost Fallback Freq", Kind::Float, 131.0f, "131 Hz", "" },
    { 32, &BellBoost::GAIN, "root_gain", "Root Boost Gain", Kind::Float, 0.0f, "0.0", "dB" },
    { 33, &BellBoost::Q, "root_q", "Root Boost Q", Kind::Float, 1.0f, "1.00", "" },
    { 34, &Resonance::AUTO_FREQ, "reso_auto_freq", "Resonance Auto Freq", Kind::Bool, 1.0f, "On", "" },
    { 35, &Resonance::PITCH, "reso_tracking_offset", "Resonance Tracking Offset", Kind::Float, -12.0f, "-1 oct", "" },
    { 36, &Resonance::FREQ, "reso_freq", "Resonance Fallback Freq", Kind::Float, 65.0f, "65 Hz", "" },
    { 37, &Resonance::AMOUNT, "reso_amount", "Resonance Amount", Kind::Float, 0.0f, "0", "%" },
    { 38, &Resonance::DRIVE, "reso_drive", "Resonance Drive", Kind::Float, 0.0f, "0", "%" },
    { 39, &Resonance::MIX, "reso_mix", "Resonance Mix", Kind::Float, 1.0f, "100", "%" },
    { 40, &Resonance::SLOPE, "reso_slope", "Resonance Slope", Kind::Choice, 0.0f, "12 dB/Oct", "" },
    { 41, &Saturation::DRIVE, "sat_drive", "Saturation Drive", Kind::Float, 35.0f, "35.0", "%" },
    { 42, &Saturation::BIAS, "sat_bias", "Saturation Bias", Kind::Float, 0.0f, "0.0", "" },
    { 43, &Saturation::MODEL, "sat_model", "Saturation Model", Kind::Choice, 2.0f, "Diode", "" },
    { 44, &Saturation::QUALITY, "sat_quality", "Saturation Quality", Kind::Choice, 1.0f, "Pro", "" },
    { 45, &Saturation::MIX, "sat_mix", "Saturation Mix", Kind::Float, 0.0f, "0", "%" },
    { 46, &Saturation::BAND_SUB, "sat_band_sub", "Output EQ Sub", Kind::Float, 0.0f, "0.0", "dB" },
    { 47, &Saturation::BAND_LOW, "sat_band_low", "Output EQ Low", Kind::Float, 0.0f, "0.0", "dB" },
    { 48, &Saturation::BAND_HI, "sat_band_high", "Output EQ Hi", Kind::Float, 0.0f, "0.0", "dB" },
    { 49, &Saturation::SUB_LO_CROSSOVER, "sat_sub_lo_xover", "Output EQ Sub-Lo Crossover", Kind::Float, 70.0f, "70 Hz", "" },
    { 50, &Saturation::LO_HI_CROSSOVER, "sat_lo_hi_xover", "Output EQ Lo-Hi Crossover", Kind::Float, 300.0f, "300 Hz", "" },
    { 51, &Saturation::ODD_AMOUNT, "sat_odd", "Saturation Odd", Kind::Float, 0.0f, "0", "%" },
    { 52, &Saturation::EVEN_MIX, "sat_even", "Saturation Even", Kind::Float, 0.0f, "0", "%" },
    { 53, &Saturation::SHAPE, "sat_shape", "Saturation Shape", Kind::Float, 0.0f, "0", "%" },
    { 54, &Saturation::TARGET, "sat_target", "Saturation Target", Kind::Choice, 2.0f, "Both", "" },
    { 55, &Saturation::NARROW_LOW, "sat_narrow_low", "Saturation Narrow Low", Kind::Float, 20.0f, "20 Hz", "" },
    { 56, &Saturation::NARROW_HIGH, "sat_narrow_high", "Saturation Narrow High", Kind::Float, 20000.0f, "20.0 kHz", "" },
    { 57, &Compression::DRY_WET, "comp_amount", "Compression Strength", Kind::Float, 1.0f, "100", "%" },
    { 58, &Compression::THRESHOLD, "comp_threshold", "Compression Threshold", Kind::Float, 0.0f, "0", "dB" },
    { 59, &Compression::RATIO, "comp_ratio", "Compression Ratio", Kind::Float, 2.2f, "2.2", ":1" },
    { 60, &Compression::MAKEUP_GAIN, "comp_makeup", "Compression Makeup", Kind::Float, 0.0f, "0.0", "dB" },
    { 61, &Compression::KNEE, "comp_knee", "Compression Knee", Kind::Float, 4.0f, "+4.0", "dB" },
    { 62, &Compression::RANGE, "comp_range", "Compression Range", Kind::Float, 80.0f, "+80.0", "dB" },
    { 63, &Compression::ATTACK, "comp_attack", "Compression Attack", Kind::Float, 0.03f, "30 ms", "" },
    { 64, &Compression::RELEASE, "comp_release", "Compression Release", Kind::Float, 0.3f, "300 ms", "" },
    { 65, &Compression::AUTO_MAKEUP, "comp_auto_makeup", "Compression Auto Makeup", Kind::Bool, 1.0f, "On", "" },
    { 66, &Compression::STYLE, "comp_style", "Compression Style", Kind::Choice, 0.0f, "Glue", "" },
    { 67, &Compression::DETECTION, "comp_detection", "Compression Detection", Kind::Choice, 0.0f, "RMS", "" },
    { 68, &Mix::INPUT_GAIN, "out_input_gain", "Output Input Gain", Kind::Float, 0.0f, "0.0", "dB" },
    { 69, &Mix::OUTPUT_GAIN, "out_gain", "Output Gain", Kind::Float, 0.0f, "0.0", "dB" },
    { 70, &Mix::AUTO_GAIN_WEIGHTING, "out_auto_gain_weighting", "Output Auto Gain Weighting", Kind::Choice, 3.0f, "LOUD", "" },
    { 71, &Mix::LIMITER, "out_limiter", "Output Limiter", Kind::Bool, 1.0f, "On", "" },
    { 72, &Mix::LIMITER_THRESHOLD, "out_limiter_threshold", "Output Limiter Threshold", Kind::Float, -0.1f, "-0.1", "dB" },
    { 73, &Mix::LIMITER_RELEASE, "out_limiter_release", "Output Limiter Release", Kind::Float, 100.0f, "100 ms", "" },
    { 74, &Mix::LIMITER_HOLD, "out_limiter_hold", "Output Limiter Hold", Kind::Float, 2.0f, "2.0 ms", "" },
    { 75, &Mix::BYPASS, "out_bypass", "Output Bypass", Kind::Bool, 0.0f, "Off", "" },
    { 76, &Mix::AMOUNT, "out_mix", "Output Mix", Kind::Float, 1.0f, "100", "%" },
    { 77, &Mix::MONO_FREQUENCY, "out_mono_freq", "Output Mono Frequency", Kind::Float, 0.0f, "Off", "" },
    { 78, &Mix::GLOBAL_HPF, "out_hpf", "Output HPF", Kind::Float, 0.0f, "Off", "" },
    { 79, &Mix::GLOBAL_HPF_SLOPE, "out_hpf_slope", "Output HPF Slope", Kind::Choice, 0.0f, "12 dB/Oct", "" },};

// Finds the kind in two steps: first unwrap the guard, then try the concrete JUCE classes on the
// parameter inside. Casting the host's pointer straight to AudioParameterFloat would fail, since
// the object the host holds is the guard.
Kind kindOf (juce::AudioProcessorParameter& host)
{
    // Every parameter is the framework's own kind behind the guard on host values.
    auto* guard = dynamic_cast<vandrelith::GuardedParameter*> (&host);
    if (guard == nullptr)
        return Kind::None;

    // The guard hands out a reference to the wrapped parameter, so the casts below take its
    // address and yield null on a mismatch instead of throwing.
    auto& parameter = guard->getGuarded();
    if (dynamic_cast<juce::AudioParameterFloat*> (&parameter) != nullptr)  return Kind::Float;
    if (dynamic_cast<juce::AudioParameterChoice*> (&parameter) != nullptr) return Kind::Choice;
    if (dynamic_cast<juce::AudioParameterBool*> (&parameter) != nullptr)   return Kind::Bool;
    // Reached by elimination: whatever is not a float, choice or bool counts as Int. A further
    // kind of parameter would need its own cast above this line.
    return Kind::Int;
}

// Gives the default in the units of the table, so that it can be compared with the row's plain
// value.
float defaultPlainValue (juce::RangedAudioParameter& parameter)
{
    // JUCE reports defaults normalised to 0..1. Converting back through the parameter's range can
    // leave a small rounding error, which is why callers compare with a tolerance.
    return parameter.convertFrom0to1 (parameter.getDefaultValue());
}
}

// Walks the table and looks up each row's parameter by index, so order, identity, default and text
// are checked together for each of the 80 positions.
TEST (PluginParameters, hostSeesEightyParametersInTableOrderWithTheirNamesDefaultsAndTexts)
{
    ParameterHost host (PluginParameters::createParameterLayout());
    const auto& parameters = host.getParameters();

    // Both sizes are asserted before the loop: with 80 on each side, a parameter added to the
    // layout without a row, or a row without a parameter, stops the test here.
    ASSERT_EQ (parameters.size(), 80);
    ASSERT_EQ (std::size (hostParameters), 80u);

    for (const auto& expected : hostParameters)
    {
        // Puts the id into each failure message of this pass, as the checks below are the same for
        // all rows.
        SCOPED_TRACE (expected.id);
        // The ranged base class is needed for the conversion to plain units. The cast gives null
        // for a parameter of another family, which the next line turns into a fatal failure before
        // it is used.
        auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (parameters[expected.index]);
        ASSERT_NE (parameter, nullptr);

        EXPECT_EQ (parameter->getParameterIndex(), expected.index);
        EXPECT_EQ (parameter->getParameterID(), expected.id);
        // The argument is the longest name the caller accepts. 1024 is far above any name in the
        // table, so a name is not cut short.
        EXPECT_EQ (parameter->getName (1024), expected.name);
        EXPECT_EQ (kindOf (*parameter), expected.kind);
        EXPECT_EQ (parameter->getVersionHint(), 1);
        // The tolerance grows with the value, because the rounding of the 0..1 conversion does
        // too: 2000 Hz may be off by 0.2, while 0.35 may be off by 0.0001, since the factor never
        // drops below 1.
        EXPECT_NEAR (defaultPlainValue (*parameter), expected.defaultValue, 1.0e-4f * std::max (1.0f, std::abs (expected.defaultValue)));
        EXPECT_EQ (parameter->getValue(), parameter->getDefaultValue()) << "a new parameter starts at its default";
        EXPECT_EQ (parameter->getCurrentValueAsText(), expected.defaultText);
        EXPECT_EQ (parameter->getLabel(), expected.label);
        EXPECT_TRUE (parameter->isAutomatable());

        EXPECT_EQ (expected.record->id.getParamID(), expected.id) << "record constant names the wrong parameter";
        // An exact comparison, unlike the one above: the record's default is a plain value that
        // has not been through the normalised range.
        EXPECT_EQ (expected.record->defaultValue, expected.defaultValue);
        EXPECT_GT (std::strlen (expected.record->description), 0u);
    }
}

// Counts kinds over the whole layout. The four expected counts add up to 80, so a parameter that
// lost its guard would be counted as None and leave one of them short.
TEST (PluginParameters, kindsAreFiftyThreeFloatsThirteenChoicesTwelveBoolsAndTwoInts)
{
    ParameterHost host (PluginParameters::createParameterLayout());
    // Indexing a map creates a missing entry as 0, so a kind that never occurs reads as 0 in the
    // checks below instead of failing the lookup.
    std::map<Kind, int> counts;

    for (auto* parameter : host.getParameters())
        ++counts[kindOf (*parameter)];

    EXPECT_EQ (counts[Kind::Float], 53);
    EXPECT_EQ (counts[Kind::Choice], 13);
    EXPECT_EQ (counts[Kind::Bool], 12);
    EXPECT_EQ (counts[Kind::Int], 2);
}

// The hidden parameters live in a second tree of their own with the state type "HPARAMS", apart
// from the 80 the host sees.
TEST (PluginParameters, hiddenParametersAreTheThreeRecordsWithTheirDefaultsAndTexts)
{
    // A smaller row than the host's: the position comes from the array index, and the label is not
    // compared.
    struct HiddenParameter { const ParameterStruct* record; const char* id; const char* name; float defaultValue; const char* defaultText; };
    const HiddenParameter expected[] = {
        { &Settings::PROCESSING_MODE,  "processing_mode",       "Processing Mode",          1.0f, "Pitch-Tracked" },
        { &Analysis::LOOKAHEAD,        "pitch_lookahead",       "Auto Pitch Lookahead",     5.0f, "5 ms" },
        { &Mix::LIMITER_LOOKAHEAD,     "out_limiter_lookahead", "Output Limiter Lookahead", 1.0f, "1.0 ms" },
    };

    ParameterHost hidden (PluginParameters::createHiddenParameterLayout(), "HPARAMS");
    const auto& parameters = hidden.getParameters();
    // Fatal on purpose, since the loop below indexes three parameters and the kind check after it
    // uses the first one.
    ASSERT_EQ (parameters.size(), 3);

    for (int i = 0; i < 3; ++i)
    {
        SCOPED_TRACE (expected[i].id);
        auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (parameters[i]);
        ASSERT_NE (parameter, nullptr);
        EXPECT_EQ (parameter->getParameterID(), expected[i].id);
        EXPECT_EQ (parameter->getName (1024), expected[i].name);
        // A fixed tolerance is enough here, as the largest default is 5.
        EXPECT_NEAR (defaultPlainValue (*parameter), expected[i].defaultValue, 1.0e-5f);
        EXPECT_EQ (parameter->getCurrentValueAsText(), expected[i].defaultText);
        EXPECT_EQ (expected[i].record->id.getParamID(), expected[i].id);
        EXPECT_GT (std::strlen (expected[i].record->description), 0u);
    }

    // The mode's default of 1.0 is therefore a choice index: it selects the second entry, shown as
    // "Pitch-Tracked".
    EXPECT_EQ (kindOf (*parameters[0]), Kind::Choice);
    EXPECT_EQ (hidden.tree.state.getType().toString(), "HPARAMS");
}

// An id must belong to one tree only. Each hidden id is looked up in both trees and in the host's
// id list, so a parameter moved from one layout to the other without its id list following is
// noticed.
TEST (PluginParameters, hiddenIdsAreNotHostParameters)
{
    ParameterHost host (PluginParameters::createParameterLayout());
    ParameterHost hidden (PluginParameters::createHiddenParameterLayout(), "HPARAMS");

    for (const auto& id : PluginParameters::hiddenParameterList)
    {
        EXPECT_EQ (host.tree.getParameter (id), nullptr) << id;
        EXPECT_NE (hidden.tree.getParameter (id), nullptr) << id;
        EXPECT_FALSE (PluginParameters::parameterList.contains (id)) << id;
    }
}

// Creating a layout a second time must not append to the shared id lists. A host that opens
// several instances in one process would otherwise see them grow from 80 to 160 ids.
TEST (PluginParameters, furtherLayoutsLeaveBothIdListsUnchanged)
{
    ParameterHost first (PluginParameters::createParameterLayout());
    ParameterHost firstHidden (PluginParameters::createHiddenParameterLayout(), "HPARAMS");
    // A copy, not a reference: the comparison below would otherwise hold the list against itself
    // and could not fail.
    const auto mainIds = PluginParameters::parameterList;
    const auto hiddenIds = PluginParameters::hiddenParameterList;

    ParameterHost second (PluginParameters::createParameterLayout());
    ParameterHost secondHidden (PluginParameters::createHiddenParameterLayout(), "HPARAMS");

    EXPECT_EQ (PluginParameters::parameterList, mainIds);
    EXPECT_EQ (PluginParameters::hiddenParameterList, hiddenIds);
    ASSERT_EQ (PluginParameters::parameterList.size(), 80);
    ASSERT_EQ (PluginParameters::hiddenParameterList.size(), 3);

    // Ties the id list to the host's order, so position i in the list and host parameter i mean
    // the same parameter.
    for (int i = 0; i < 80; ++i)
        EXPECT_EQ (PluginParameters::parameterList[i], hostParameters[i].id) << "host order at " << i;

    EXPECT_EQ (PluginParameters::hiddenParameterList, (juce::StringArray { "processing_mode", "pitch_lookahead", "out_limiter_lookahead" }));
}

TEST (PluginParameters, latencyAffectingIdsAreFixedAndStable)
{
    // Bound by reference so that the last check can compare addresses.
    const auto& ids = PluginParameters::getLatencyAffectingIds();
    const juce::String expected[] = { "processing_mode", "pitch_lookahead", "pitch_midi_input", "sat_quality", "out_limiter_lookahead" };

    for (size_t i = 0; i < ids.size(); ++i)
        EXPECT_EQ (ids[i], expected[i]);

    // A second call must return the very same object, so a caller may keep the reference instead
    // of copying the ids.
    EXPECT_EQ (&PluginParameters::getLatencyAffectingIds(), &ids);
}

