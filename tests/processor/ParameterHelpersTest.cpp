/*
 * Checks the function that makeTextFromValue builds for a parameter id: it must give the text and
 * label a host would show for a plain value, without storing that value. Both tests build a
 * ParameterHost, ask for the function and call it with values inside and outside the range.
 */
#include "tests/processor/ParameterHost.h"

#include "processor/ParameterHelpers.h"

#include <gtest/gtest.h>

TEST (ParameterHelpers, textFromValueShowsTheHostTextAndLabel)
{
    ParameterHost host (PluginParameters::createParameterLayout());

    struct Case { const char* id; double value; const char* text; };
    const Case cases[] = {
        { "pitch_confidence",   0.35,    "35 %" },
        { "root_gain",          -3.2,    "-3.2 dB" },
        { "comp_ratio",         2.2,     "2.2 :1" },
        { "pitch_min",          3400.0,  "2.0 kHz" },  // limited to the range first
        { "pitch_min",          -10.0,   "45 Hz" },
        { "sub_gain",           0.04,    "0.0 dB" },   // snapped to the 0.1 step, as the host shows it
        { "out_gain",           -24.0,   "-inf dB" },
        { "out_mono_freq",      19.0,    "Off" },
        { "out_mono_freq",      150.0,   "150 Hz" },
        { "root_q",             1.0,     "1.00" },
        { "pitch_smoothing",    1.0,     "Off" },
        { "sat_model",          3.0,     "Vintage" },
        { "no_such_parameter",  1.25,    "1.2" },      // absent: the value with one decimal
        { "no_such_parameter",  -7.0,    "-7.0" },
    };

    // The function is built anew for each row; for an unknown id it must still be callable.
    for (const auto& c : cases)
        EXPECT_EQ (ParameterHelpers::makeTextFromValue (host.tree, c.id) (c.value), c.text) << c.id << " at " << c.value;
}

TEST (ParameterHelpers, textFromValueDoesNotMoveTheParameter)
{
    ParameterHost host (PluginParameters::createParameterLayout());
    auto& parameter = host.parameter ("sub_freq");
    // Kept normalised and compared exactly afterwards: formatting 3400 by way of the parameter
    // itself would move it to 1.
    const auto before = parameter.getValue();

    const auto text = ParameterHelpers::makeTextFromValue (host.tree, "sub_freq");
    EXPECT_EQ (text (3400.0), "1.0 kHz"); // limited to the top of 20 to 1000 Hz
    EXPECT_EQ (parameter.getValue(), before);
}
