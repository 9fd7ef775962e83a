#pragma once

#include <cstddef>

namespace vandrelith::dsp::helpers
{
/** Samples in a duration given as a single-precision constant: the constant is widened to double
    before the multiplication, and the product truncated, so lengths match at every rate. */
int samplesFor (float seconds, double sampleRate) noexcept;

/** Gain of a decibel value; at or below the floor the value means silence. */
float decibelsToGain (float decibels, float floorDb) noexcept;

/** Coefficient k of a one-pole smoother y += (x - y) * k with the given time constant. */
float onePoleCoefficient (float seconds, double sampleRate) noexcept;

/** Largest magnitude among the first numSamples samples; 0 for an empty range. */
float peakMagnitude (const float* samples, int numSamples) noexcept;

/** x wrapped into [0, length) by whole lengths; length must be positive. */
float wrapInto (float x, float length) noexcept;
} // namespace vandrelith::dsp::helpers
