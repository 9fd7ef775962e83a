/*
 * Shapes the sub by the loudness of the input. analyse delays the input, follows its magnitude and
 * writes one envelope and one gate value per sample; apply then multiplies the sub by them. Both
 * must run on the same block in that order, because the arrays are overwritten by each analyse.
 * level and gate carry over between blocks.
 */
#include "dsp/dynamics/EnvelopeFollower.h"

#include <algorithm>
#include <cmath>

namespace vandrelith::dsp::sublayer
{
namespace
{
float load (const std::atomic<float>* parameter, float fallback) noexcept
{
    return parameter != nullptr ? parameter->load (std::memory_order_relaxed) : fallback;
}
} // namespace

EnvelopeFollower::EnvelopeFollower (juce::AudioProcessorValueTreeState& parameters)
    : depthParameter (parameters.getRawParameterValue ("sub_env_depth")),
      attackParameter (parameters.getRawParameterValue ("sub_env_attack")),
      gateParameter (parameters.getRawParameterValue ("sub_env_gate"))
{
    jassert (depthParameter != nullptr && attackParameter != nullptr && gateParameter != nullptr);
}

void EnvelopeFollower::prepare (double newSampleRate, int maximumBlockSize)
{
    sampleRate = newSampleRate;
    const auto size = (size_t) juce::jmax (1, maximumBlockSize);
    // resize zeroes only the elements it adds; reset clears the whole arrays together with level
    // and gate.
    envelope.resize (size, 0.0f);
    gateCurve.resize (size, 0.0f);

    readParameters();
    depth.reset ((int) std::floor (0.1 * sampleRate));
    depth.setCurrentAndTargetValue (load (depthParameter, 0.0f));

    gateDelay.prepare ({ sampleRate, (juce::uint32) size, 1 });
    gateDelay.reset();
}

void EnvelopeFollower::reset() noexcept
{
    level = 0.0f;
    gate = 0.0f;
    std::fill (envelope.begin(), envelope.end(), 0.0f);
    std::fill (gateCurve.begin(), gateCurve.end(), 0.0f);
    gateDelay.reset();
}

void EnvelopeFollower::readParameters() noexcept
{
    const auto fs = (float) sampleRate;
    // The attack is in milliseconds: 3 ms at 48 kHz is 144 samples, a pole of about 0.9931.
    attackPole = std::exp (-1.0f / (load (attackParameter, 3.0f) * 0.001f * fs));
    releasePole = std::exp (-1.0f / (0.05f * fs));

    const auto gateDb = load (gateParameter, -80.0f);
    // A setting of -80 dB becomes 0.0001. At -100 dB or lower the threshold is 0, so any sample
    // other than zero opens the gate.
    threshold = gateDb > -100.0f ? std::clamp (std::pow (10.0f, gateDb / 20.0f), 0.0f, 1.0f) : 0.0f;
}

void EnvelopeFollower::analyse (const float* input, int numSamples) noexcept
{
    readParameters();
    numSamples = std::min (numSamples, (int) envelope.size());

    for (int i = 0; i < numSamples; ++i)
    {
        gateDelay.pushSample (0, input[i]);
        const auto d = std::abs (gateDelay.popSample (0));

        const auto levelPole = d > level ? attackPole : releasePole;
        level = d + (level - d) * levelPole;
        envelope[(size_t) i] = level;

        const auto open = d > threshold;
        const auto target = open ? 1.0f : 0.0f;
        // The magnitude dips under the threshold around each zero crossing; the 50 ms release
        // bridges that, as 1 ms below it costs the gate only about 2 %.
        gate = target + (gate - target) * (open ? attackPole : releasePole);
        gateCurve[(size_t) i] = gate;
    }
}

void EnvelopeFollower::apply (float* sub, int numSamples) noexcept
{
    const auto newDepth = load (depthParameter, 0.0f);
    if (! juce::approximatelyEqual (newDepth, depth.getTargetValue()))
        depth.setTargetValue (newDepth);

    numSamples = std::min (numSamples, (int) envelope.size());

    for (int i = 0; i < numSamples; ++i)
    {
        const auto amount = depth.getNextValue();
        auto scale = gateCurve[(size_t) i];
        // At depth 0 the envelope term is exactly 1, so the power can be skipped.
        if (amount != 0.0f)
        {
            // The exponent lifts quiet levels so the sub fades less than the input: an envelope of
            // 0.1 becomes about 0.5, and at depth 0.5 the sub is scaled by about 0.75.
            const auto shaped = std::pow (std::clamp (envelope[(size_t) i], 0.0f, 1.0f), 0.3f);
            scale *= std::clamp (1.0f - (1.0f - shaped) * amount, 0.0f, 1.0f);
        }
        sub[i] *= scale;
    }
}
} // namespace vandrelith::dsp::sublayer
