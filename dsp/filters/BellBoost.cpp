/*
 * Filters the buffer through one peaking biquad whose centre glides after the pitch handed in by
 * setTrackedPitch. process smooths pitch and gain per sample and calls redesign once they have
 * drifted far enough from the values stored in design; the channels share the coefficients but
 * keep separate states. Set a pitch before prepare or reset, since both start the glide and the
 * first design from it.
 */
#include "dsp/filters/BellBoost.h"

#include <cmath>

namespace vandrelith::dsp::bellboost
{
namespace
{
// Dereferences without a null check, so the three parameter IDs must exist; the constructor's
// jassert checks this in debug builds.
float load (const std::atomic<float>* value) noexcept { return value->load (std::memory_order_relaxed); }

constexpr float frequencyThresholdHz = 1.0f;
constexpr float gainThresholdDb = 0.001f;
constexpr float qThreshold = 1.0e-4f;
} // namespace

BellBoost::BellBoost (juce::AudioProcessorValueTreeState& parameters)
    : gain (parameters.getRawParameterValue ("root_gain")),
      quality (parameters.getRawParameterValue ("root_q")),
      frequencySmoothing (parameters.getRawParameterValue ("pitch_freq_smooth"))
{
    jassert (gain != nullptr && quality != nullptr && frequencySmoothing != nullptr);
}

void BellBoost::setTrackedPitch (float blockHz, std::span<const float> perSampleHz) noexcept
{
    blockPitchHz = blockHz;
    samplePitchHz = perSampleHz;
}

BellBoost::Coefficients BellBoost::makeCoefficients (float frequencyHz, float gainDb, float q, double fs) noexcept
{
    // The square root of the linear gain, because the response at the centre is a squared: 6 dB
    // gives a of about 1.413 and a centre gain of about 1.995.
    const auto a = std::pow (10.0f, gainDb / 40.0f);
    const auto w = juce::MathConstants<float>::twoPi * frequencyHz / (float) fs;
    const auto alpha = std::sin (w) / (2.0f * juce::jmax (q, 0.1f));
    const auto cosW = std::cos (w);

    // At 0 dB, A is exactly 1, so numerator and denominator coincide bit for bit: an exact identity.
    const auto d = 1.0f + alpha / a;
    return { (1.0f + alpha * a) / d, -2.0f * cosW / d, (1.0f - alpha * a) / d, -2.0f * cosW / d, (1.0f - alpha / a) / d };
}

void BellBoost::redesign (float frequencyHz, float gainDb, float q) noexcept
{
    coefficients = makeCoefficients (frequencyHz, gainDb, q, sampleRate);
    // Stored together with the coefficients, as process measures drift against it.
    design = { frequencyHz, gainDb, q };
}

void BellBoost::prepare (const juce::dsp::ProcessSpec& spec)
{
    sampleRate = spec.sampleRate;
    state.assign ((size_t) juce::jmax (2u, spec.numChannels), { 0.0f, 0.0f });
    gainSmoother.reset ((int) std::floor (0.02 * spec.sampleRate));
    reset();
}

void BellBoost::reset()
{
    for (auto& s : state)
        s = { 0.0f, 0.0f };

    // Jumping straight to the pitch and gain avoids a glide from old values. A pitch of 0 makes
    // numerator and denominator equal, which with the cleared state passes the signal unchanged.
    smoothedFrequency = blockPitchHz;
    const auto gainNow = load (gain);
    gainSmoother.setCurrentAndTargetValue (gainNow);
    redesign (smoothedFrequency, gainNow, load (quality));
}

void BellBoost::process (juce::AudioBuffer<float>& buffer, int numSamples) noexcept
{
    const auto q = load (quality);
    const auto ms = load (frequencySmoothing);
    // Per-sample share of the remaining distance: 10 ms at 48000 Hz gives 1 - exp (-1/480), about
    // 0.0021. Near 0 ms it is 1, which follows the pitch directly and avoids dividing by zero.
    const auto a = ms <= 0.001f ? 1.0f : 1.0f - std::exp (-1.0f / ((float) sampleRate * ms * 0.001f));
    gainSmoother.setTargetValue (load (gain));

    const auto numChannels = juce::jmin ((size_t) buffer.getNumChannels(), state.size());
    // A span shorter than the block is ignored as a whole, so the loop cannot read past its end.
    const auto hasSamplePitch = samplePitchHz.size() >= (size_t) numSamples;
    auto* const* channels = buffer.getArrayOfWritePointers();

    for (int i = 0; i < numSamples; ++i)
    {
        const auto p = hasSamplePitch ? samplePitchHz[(size_t) i] : blockPitchHz;
        // Without a valid frequency yet, start on the pitch instead of sweeping up from 0 Hz.
        if (smoothedFrequency <= 0.0f)
            smoothedFrequency = p;
        smoothedFrequency += (p - smoothedFrequency) * a;

        const auto g = gainSmoother.getNextValue();

        // Drift is measured from the last design, not the last sample, so small steps add up: at
        // 0.3 Hz per sample the fourth sample, 1.2 Hz away, triggers a redesign.
        if (std::abs (smoothedFrequency - design.frequencyHz) > frequencyThresholdHz
            || std::abs (g - design.gainDb) > gainThresholdDb
            || std::abs (q - design.q) > qThreshold)
            redesign (smoothedFrequency, g, q);

        const auto [b0, b1, b2, a1, a2] = coefficients;
        for (size_t c = 0; c < numChannels; ++c)
        {
            auto& [s1, s2] = state[c];
            auto& x = channels[c][i];
            const auto y = b0 * x + s1;
            s1 = b1 * x - a1 * y + s2;
            s2 = b2 * x - a2 * y;
            x = y;
        }
    }

    // The caller's values are only guaranteed to live through this call; without new ones the next
    // block uses blockPitchHz.
    samplePitchHz = {};
}
} // namespace vandrelith::dsp::bellboost
