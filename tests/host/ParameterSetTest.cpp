/*
 * Checks the plug-in's parameters as a host sees them, through dispatcher calls on a freshly
 * loaded instance. A fixed table holds the expected number, name, default text and label of each
 * parameter, and the first test compares the live plug-in with it row by row. The second holds two
 * instances open together and compares their names; the third sends typed text in and reads the
 * display text back. Each test builds its own hosts, so a value changed by one cannot disturb the
 * defaults another expects.
 */
#include "HostTestSupport.h"

#include <gtest/gtest.h>

namespace
{
// One row of the table. The comparisons are exact, so a changed decimal, a shortened name or
// different capitals ("-1 oct" at 17, "-1 OCT" at 18) fails the test.
struct HostView
{
    // Sent to the plug-in as the parameter number, so this value decides which parameter a row
    // checks, not the row's place in the table.
    int index;
    const char* name;
    const char* defaultText;
    // Holds the unit when the display text lacks it: parameter 23 shows "0.0" with label "dB",
    // while parameter 0 shows "45 Hz" and leaves the label empty.
    const char* label;
};

// What a host shows for each parameter of a new instance, in host order.
const HostView expectedParameters[] = {
    {  0, "Auto Pitch Min", "45 Hz", "" },
    {  1, "Auto Pitch Max", "2.0 kHz", "" },
    {  2, "Auto Pitch Confidence", "35", "%" },
    {  3, "Auto Pitch Viterbi", "On", "" },
    {  4, "Auto Pitch Smoothing", "10 Samples", "" },
    {  5, "Auto Pitch Octave Guard", "On", "" },
    {  6, "Auto Pitch Confirm Count", "0", "" },
    {  7, "Auto Pitch Fallback Mode", "Hybrid", "" },
    {  8, "Auto Pitch MIDI Input", "Off", "" },
    {  9, "Auto Pitch Noise Gate", "-32.0", "dB" },
    { 10, "Auto Pitch Freq Smooth", "3 ms", "" },
    { 11, "Auto Pitch Transient Shaper", "Neutral", "" },
    { 12, "Auto Pitch LPF", "3.4 kHz", "" },
    { 13, "Auto Pitch Scale Type", "Chromatic", "" },
    { 14, "Auto Pitch Scale Root", "C", "" },
    { 15, "Sub Layer Active", "On", "" },
    { 16, "Sub Layer Auto Freq", "On", "" },
    { 17, "Sub Layer Tracking Offset", "-1 oct", "" },
    { 18, "Sub Layer Zero Latency Offset", "-1 OCT", "" },
    { 19, "Sub Layer Fallback Freq", "65 Hz", "" },
    { 20, "Sub Layer Slope", "48 dB/Oct", "" },
    { 21, "Sub Layer Width Low", "10 Hz", "" },
    { 22, "Sub Layer Width High", "10 Hz", "" },
    { 23, "Sub Layer Gain", "0.0", "dB" },
    { 24, "Sub Layer Gate Depth", "0", "%" },
    { 25, "Sub Layer Gate Attack", "3 ms", "" },
    { 26, "Sub Layer Gate Threshold", "-80.0", "dB" },
    { 27, "Sub Layer Solo", "Off", "" },
    { 28, "Sub Layer Percussive Material", "Off", "" },
    { 29, "Root Boost Auto Freq", "On", "" },
    { 30, "Root Boost Tracking Offset", "0 oct", "" },
    { 31, "Root Boost Fallback Freq", "131 Hz", "" },
    { 32, "Root Boost Gain", "0.0", "dB" },
    { 33, "Root Boost Q", "1.00", "" },
    { 34, "Resonance Auto Freq", "On", "" },
    { 35, "Resonance Tracking Offset", "-1 oct", "" },
    { 36, "Resonance Fallback Freq", "65 Hz", "" },
    { 37, "Resonance Amount", "0", "%" },
    { 38, "Resonance Drive", "0", "%" },
    { 39, "Resonance Mix", "100", "%" },
    { 40, "Resonance Slope", "12 dB/Oct", "" },
    { 41, "Saturation Drive", "35.0", "%" },
    { 42, "Saturation Bias", "0.0", "" },
    { 43, "Saturation Model", "Diode", "" },
    { 44, "Saturation Quality", "Pro", "" },
    { 45, "Saturation Mix", "0", "%" },
    { 46, "Output EQ Sub", "0.0", "dB" },
    { 47, "Output EQ Low", "0.0", "dB" },
    { 48, "Output EQ Hi", "0.0", "dB" },
    { 49, "Output EQ Sub-Lo Crossover", "70 Hz", "" },
    { 50, "Output EQ Lo-Hi Crossover", "300 Hz", "" },
    { 51, "Saturation Odd", "0", "%" },
    { 52, "Saturation Even", "0", "%" },
    { 53, "Saturation Shape", "0", "%" },
    { 54, "Saturation Target", "Both", "" },
    { 55, "Saturation Narrow Low", "20 Hz", "" },
    { 56, "Saturation Narrow High", "20.0 kHz", "" },
    { 57, "Compression Strength", "100", "%" },
    { 58, "Compression Threshold", "0", "dB" },
    { 59, "Compression Ratio", "2.2", ":1" },
    { 60, "Compression Makeup", "0.0", "dB" },
    { 61, "Compression Knee", "+4.0", "dB" },
    { 62, "Compression Range", "+80.0", "dB" },
    { 63, "Compression Attack", "30 ms", "" },
    { 64, "Compression Release", "300 ms", "" },
    { 65, "Compression Auto Makeup", "On", "" },
    { 66, "Compression Style", "Glue", "" },
    { 67, "Compression Detection", "RMS", "" },
    { 68, "Output Input Gain", "0.0", "dB" },
    { 69, "Output Gain", "0.0", "dB" },
    { 70, "Output Auto Gain Weighting", "LOUD", "" },
    { 71, "Output Limiter", "On", "" },
    { 72, "Output Limiter Threshold", "-0.1", "dB" },
    { 73, "Output Limiter Release", "100 ms", "" },
    { 74, "Output Limiter Hold", "2.0 ms", "" },
    { 75, "Output Bypass", "Off", "" },
    { 76, "Output Mix", "100", "%" },
    { 77, "Output Mono Frequency", "Off", "" },
    { 78, "Output HPF", "Off", "" },
    { 79, "Output HPF Slope", "12 dB/Oct", "" },
};
} // namespace

TEST (ParameterSet, showsEveryParameterInHostOrderWithItsNameDefaultTextAndLabel)
{
    VstHost host (pluginPath());
    // Stops the test on a different count, since rows would then ask for parameters that do not
    // exist or leave some unchecked. A new parameter needs a new row.
    ASSERT_EQ (host.numParameters(), (int) std::size (expectedParameters));

    for (const auto& expected : expectedParameters)
    {
        // A mismatch here does not end the loop, so one run lists each row that differs. This
        // check reports the number because the name itself is in doubt; the next two report the
        // name.
        EXPECT_EQ (host.dispatchString (effGetParamName, expected.index), expected.name) << expected.index;
        EXPECT_EQ (host.dispatchString (effGetParamDisplay, expected.index), expected.defaultText) << expected.name;
        EXPECT_EQ (host.dispatchString (effGetParamLabel, expected.index), expected.label) << expected.name;
    }
}

// Both instances are alive at once, so the second is built while the first still holds its state.
// Names are compared here, not default texts or labels.
TEST (ParameterSet, aSecondInstanceShowsTheSameParameters)
{
    VstHost first (pluginPath());
    VstHost second (pluginPath());
    // The loop below uses the first instance's count for both, so unequal counts must end the test
    // before it.
    ASSERT_EQ (second.numParameters(), first.numParameters());
    for (int i = 0; i < first.numParameters(); ++i)
        EXPECT_EQ (second.dispatchString (effGetParamName, i), first.dispatchString (effGetParamName, i));
}

// Each expected text differs from the parameter's default (45 Hz, 0.0 and Off), so a plug-in that
// ignored the typed text would fail.
TEST (ParameterSet, typedTextReachesTheParameter)
{
    struct Case { const char* name; const char* typed; const char* shown; };
    // The text read back is the plug-in's own formatting, not an echo: "100" typed without a unit
    // returns as "100 Hz", "-6" gains a decimal, and "1" turns a switch "On".
    const Case cases[] = {
        { "Auto Pitch Min", "100", "100 Hz" },
        { "Sub Layer Gain", "-6", "-6.0" },
        { "Output Bypass", "1", "On" },
    };

    VstHost host (pluginPath());
    for (const auto& c : cases)
    {
        // Looked up by name, so these cases survive a change in host order but not a renamed
        // parameter.
        const auto index = parameterIndex (host, c.name);
        // A negative index must not reach the dispatcher, so the test ends here and names the
        // parameter.
        ASSERT_GE (index, 0) << c.name;
        // The cast is there for the dispatcher's non-const pointer argument. The text is a string
        // literal, so this relies on the call reading it and never writing to it.
        host.dispatch (effString2Parameter, index, 0, const_cast<char*> (c.typed));
        EXPECT_EQ (host.dispatchString (effGetParamDisplay, index), c.shown) << c.name;
    }
}
