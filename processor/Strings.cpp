#include "processor/Strings.h"

#include <cmath>

namespace vandrelith::Strings
{
namespace
{
    double roundHalfToEven (double x)
    {
        const auto nearest = std::round (x); // halves away from zero

        if (std::abs (nearest - x) == 0.5)
            return 2.0 * std::round (x * 0.5);

        return nearest;
    }
}

juce::int64 nearestInteger (double value)
{
    if (std::isnan (value))
        return 0;

    // Converting a double beyond the 64-bit range to an integer is undefined, so pin it first.
    constexpr double limit = 9.2e18;
    return (juce::int64) juce::jlimit (-limit, limit, roundHalfToEven (value));
}

juce::String formatNearestInteger (double value)
{
    return juce::String (nearestInteger (value));
}

juce::String formatHzReadout (float hz)
{
    if (hz >= 1000.0f)
        return juce::String (hz / 1000.0f, 1) + " kHz";

    return formatNearestInteger (hz) + " Hz";
}
}
