/*
 * Builds the ranges that a start, end, step and skew cannot describe directly, and the list of
 * root note names.
 */
#include "processor/ParameterRanges.h"

#include "dsp/Scale.h"

#include <cmath>

namespace ParameterRanges
{
namespace
{
    constexpr float lowestMonoFreq = 20.0f;
    constexpr float highestMonoFreq = 300.0f;
}

Range makeLimiterReleaseRange()
{
    Range range { 1.0f, 500.0f, 0.1f };
    // JUCE derives the skew from the centre: log(0.5) / log(79 / 499), about 0.376.
    range.setSkewForCentre (80.0f);
    return range;
}

Range makeMonoFreqRange()
{
    // The range's own start and end are ignored, since the travel above 0 covers 20 to 300: 0.25
    // gives 90 Hz.
    auto from0To1 = [] (float, float, float normalised)
    {
        if (normalised <= 0.0f)
            return 0.0f;

        return lowestMonoFreq + (highestMonoFreq - lowestMonoFreq) * std::min (normalised, 1.0f);
    };

    auto to0To1 = [] (float, float, float value)
    {
        if (value < lowestMonoFreq)
            return 0.0f;

        return (std::min (value, highestMonoFreq) - lowestMonoFreq) / (highestMonoFreq - lowestMonoFreq);
    };

    // Positive values below 20 land on 20, never in the gap: 5 becomes 20.
    auto snap = [] (float, float, float value)
    {
        if (value <= 0.0f)
            return 0.0f;

        const auto tenths = std::round (value * 10.0f) / 10.0f;
        return juce::jlimit (lowestMonoFreq, highestMonoFreq, tenths);
    };

    return { 0.0f, highestMonoFreq, from0To1, to0To1, snap };
}

juce::StringArray makeScaleRootChoices()
{
    juce::StringArray names;

    for (const auto* name : vandrelith::scale::kNoteName)
        names.add (name);

    return names;
}
}
