/*
 * Derives one gain per sample from a high-passed peak key, applies it to the first two channels,
 * then runs the optional low-pass over the result. Three envelope followers share the key: overall
 * holds the recent level, fast drops back quickly and slow lags behind on rises, so the gap
 * between fast and slow, relative to overall, tells attack from sustain. prepare must come before
 * process, because it fits the follower poles and filter coefficients to the sample rate.
 */
#include "dsp/dynamics/TransientShaper.h"

#include <cmath>

namespace vandrelith::dsp::transient
{
namespace
{
// Share of the old value that a follower keeps per sample; after the given seconds, 1/e of the
// distance to a steady key is left. 0.03 s at 48000 Hz gives exp (-1/1440), about 0.9993.
float pole (float seconds, float fs) noexcept
{
    return std::exp (-1.0f / (seconds * fs));
}
} // namespace

TransientShaper::TransientShaper (juce::AudioProcessorValueTreeState& parameters)
    : lowPassParameter (parameters.getRawParameterValue ("pitch_transient_lp")),
      balanceParameter (parameters.getRawParameterValue ("pitch_transient_shaper"))
{
    jassert (lowPassParameter != nullptr && balanceParameter != nullptr);
    overall.instantAttack = true;
    fast.instantAttack = true;
}

void TransientShaper::prepare (const juce::dsp::ProcessSpec& spec)
{
    sampleRate = spec.sampleRate;
    const auto fs = (float) sampleRate;

    overall.releasePole = pole (0.3f, fs);
    fast.releasePole = pole (0.03f, fs);
    slow.attackPole = pole (0.1f, fs);
    slow.releasePole = pole (0.03f, fs);

    // A last cutoff of -1 keeps the next updateLowPass from returning early with coefficients made
    // for the old rate.
    lastLowPassHz = -1.0f;
    lowPassActive = false;

    for (auto& filter : keyHighPass)
        filter.setCoefficients (juce::IIRCoefficients::makeHighPass (sampleRate, 180.0));

    reset();
}

void TransientShaper::reset()
{
    overall.value = fast.value = slow.value = 0.0f;

    for (auto& channel : lowPass)
        for (auto& section : channel)
            section.reset();

    for (auto& filter : keyHighPass)
        filter.reset();
}

void TransientShaper::updateLowPass() noexcept
{
    const auto hz = lowPassParameter != nullptr ? lowPassParameter->load (std::memory_order_relaxed) : 20000.0f;

    if (juce::approximatelyEqual (hz, lastLowPassHz))
        return;

    lastLowPassHz = hz;
    lowPassActive = hz < 20000.0f;

    if (! lowPassActive)
        return;

    // The cap keeps the design below half the sample rate: at 44100 Hz a setting of 19900 Hz is
    // designed at 19845 Hz.
    const auto coefficients = juce::IIRCoefficients::makeLowPass (sampleRate, std::min (0.45 * sampleRate, (double) hz));

    for (auto& channel : lowPass)
        for (auto& section : channel)
            section.setCoefficients (coefficients);
}

void TransientShaper::process (juce::AudioBuffer<float>& buffer, int numSamples) noexcept
{
    const auto numChannels = std::min (buffer.getNumChannels(), maxChannels);
    const auto balance = juce::jlimit (-1.0f, 1.0f, balanceParameter != nullptr ? balanceParameter->load (std::memory_order_relaxed) : 0.5f);

    // Left of centre keeps attacks and fades the sustain; right of centre the reverse.
    const auto sustainGain = balance < 0.5f ? 2.0f * balance : 1.0f;
    const auto attackGain = balance < 0.5f ? 1.0f : 1.0f - 2.0f * (balance - 0.5f);
    const auto neutral = sustainGain == 1.0f && attackGain == 1.0f;

    updateLowPass();

    std::array<float*, maxChannels> channels {};
    for (int c = 0; c < numChannels; ++c)
        channels[(size_t) c] = buffer.getWritePointer (c);

    for (int i = 0; i < numSamples; ++i)
    {
        float key = 0.0f;
        // The louder channel sets the key and both channels get the same gain, so the stereo
        // balance holds.
        for (int c = 0; c < numChannels; ++c)
            key = std::max (key, std::abs (keyHighPass[(size_t) c].processSingleSampleRaw (channels[(size_t) c][i])));

        overall.follow (key);
        fast.follow (key);
        slow.follow (key);

        // The followers have already advanced, so when balance leaves the centre the gain starts
        // from current envelopes.
        if (neutral)
            continue;

        // The floor of 1e-9 avoids a division by zero in silence. With balance 0.25 (sustainGain
        // 0.5, attackGain 1) and a share of 0.4, the gain is 0.4 + 0.6 * 0.5 = 0.7.
        const auto transientShare = std::min (1.0f, std::abs (fast.value - slow.value) / std::max (1.0e-9f, std::abs (overall.value)));
        const auto gain = transientShare * attackGain + (1.0f - transientShare) * sustainGain;

        for (int c = 0; c < numChannels; ++c)
            channels[(size_t) c][i] *= gain;
    }

    if (lowPassActive)
        for (int c = 0; c < numChannels; ++c)
            for (auto& section : lowPass[(size_t) c])
                section.processSamples (channels[(size_t) c], numSamples);
}
} // namespace vandrelith::dsp::transient
