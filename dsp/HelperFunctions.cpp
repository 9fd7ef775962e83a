/*
 * Stateless arithmetic that turns durations and decibels into sample counts, coefficients and
 * gains, finds peaks and wraps values.
 */
#include "dsp/HelperFunctions.h"

#include <algorithm>
#include <cmath>

namespace vandrelith::dsp::helpers
{
int samplesFor (float seconds, double sampleRate) noexcept
{
    // 0.01f at 48 kHz gives 479, since the widened float lies just under 0.01.
    return (int) ((double) seconds * sampleRate);
}

float decibelsToGain (float decibels, float floorDb) noexcept
{
    return decibels > floorDb ? std::pow (10.0f, decibels / 20.0f) : 0.0f;
}

float onePoleCoefficient (float seconds, double sampleRate) noexcept
{
    const auto samples = (double) seconds * sampleRate;
    // Zero time would divide by zero; 1 makes the smoother jump straight to its input.
    return samples > 0.0 ? (float) (1.0 - std::exp (-1.0 / samples)) : 1.0f;
}

float peakMagnitude (const float* samples, int numSamples) noexcept
{
    auto peak = 0.0f;
    for (int i = 0; i < numSamples; ++i)
        peak = std::max (peak, std::abs (samples[i]));
    return peak;
}

float wrapInto (float x, float length) noexcept
{
    if (x >= 0.0f && x < length)
        return x;

    // fmod keeps the sign of x: -1 with length 4 stays -1, then becomes 3.
    auto wrapped = std::fmod (x, length);
    if (wrapped < 0.0f)
        wrapped += length;
    // fmod of a tiny negative value can round up to exactly length.
    return wrapped < length ? wrapped : 0.0f;
}
} // namespace vandrelith::dsp::helpers
