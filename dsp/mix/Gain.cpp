/*
 * Turns a decibel parameter into a linear gain once per block and applies it as a straight ramp
 * between the values a smoother holds before and after the block, so prepare has to set the
 * smoother up first.
 */
#include "dsp/mix/Gain.h"

#include <cmath>

namespace vandrelith::dsp::mix
{
Gain::Gain (std::atomic<float>* decibelParameter, float floor) noexcept
    : parameter (decibelParameter), floorDb (floor)
{
    smoother.setCurrentAndTargetValue (0.0f);
}

float Gain::gainForDecibels (float decibels, float floor) noexcept
{
    // At 20 dB per factor of ten, 6 dB gives about 1.995 and -20 dB gives 0.1.
    return decibels > floor ? std::pow (10.0f, decibels / 20.0f) : 0.0f;
}

float Gain::targetGain() const noexcept
{
    return gainForDecibels (parameter != nullptr ? parameter->load (std::memory_order_relaxed) : 0.0f, floorDb);
}

void Gain::prepare (const juce::dsp::ProcessSpec& spec)
{
    rampLength = (int) std::floor (0.01 * spec.sampleRate);
    // The smoother's ramp is set in seconds: one second at rampLength "samples per second" gives rampLength steps.
    smoother.reset ((double) juce::jmax (rampLength, 1), 1.0);
    smoother.setCurrentAndTargetValue (targetGain());
}

void Gain::process (juce::AudioBuffer<float>& buffer, int numSamples) noexcept
{
    const auto g = targetGain();

    if (rampLength < 1)
        smoother.setCurrentAndTargetValue (g);
    else
        smoother.setTargetValue (g);

    const auto start = smoother.getCurrentValue();
    // The smoother advances ahead of the early return below, so a ramp keeps its timing through
    // cleared blocks.
    smoother.skip (numSamples);
    const auto end = smoother.getCurrentValue();

    if (buffer.hasBeenCleared() || buffer.getNumChannels() == 0 || numSamples < 1)
        return;

    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        buffer.applyGainRamp (channel, 0, numSamples, start, end);
}
} // namespace vandrelith::dsp::mix
