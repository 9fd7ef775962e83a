/*
 * Produces a level-controlled sub signal from mono input in three steps that share the generated
 * buffer. For each block the caller runs generate, then applyLookahead, then extract, and reads
 * the result from getSub. Parameters are read through atomic pointers, and gain changes are ramped
 * across blocks.
 */
#include "dsp/sublayer/SubExtraction.h"

#include <cmath>

namespace vandrelith::dsp::sublayer
{
namespace
{
float load (const std::atomic<float>* parameter, float fallback) noexcept
{
    return parameter != nullptr ? parameter->load (std::memory_order_relaxed) : fallback;
}

constexpr float silentGainDb = -100.0f;
} // namespace

SubExtraction::SubExtraction (const analysis::PitchTracker& pitchTracker, juce::AudioProcessorValueTreeState& parameters)
    : tracker (pitchTracker),
      generator (parameters),
      activeParameter (parameters.getRawParameterValue ("sub_active")),
      slopeParameter (parameters.getRawParameterValue ("sub_slope")),
      gainParameter (parameters.getRawParameterValue ("sub_gain")),
      widthLowParameter (parameters.getRawParameterValue ("sub_width_low")),
      widthHighParameter (parameters.getRawParameterValue ("sub_width_high")),
      smoothingParameter (parameters.getRawParameterValue ("pitch_freq_smooth"))
{
    // Checked in debug builds only; elsewhere load falls back to a default for a missing
    // parameter.
    jassert (activeParameter != nullptr && slopeParameter != nullptr && gainParameter != nullptr
             && widthLowParameter != nullptr && widthHighParameter != nullptr && smoothingParameter != nullptr);
}

float SubExtraction::preparedGain() const noexcept
{
    const auto decibels = load (gainParameter, 0.0f);
    // At -100 dB or below the gain is exactly 0 rather than a tiny factor; -6 dB gives about
    // 0.501.
    return decibels > silentGainDb ? std::pow (10.0f, decibels / 20.0f) : 0.0f;
}

float SubExtraction::gainTarget() const noexcept
{
    return load (activeParameter, 1.0f) > 0.5f ? preparedGain() : 0.0f;
}

void SubExtraction::prepare (double newSampleRate, int maximumBlockSize)
{
    sampleRate = newSampleRate;
    const auto size = juce::jmax (1, maximumBlockSize);
    generated.setSize (1, size, false, true, true);
    generated.clear();

    bandPass.prepare (sampleRate, size);

    gain.reset ((int) std::floor (0.01 * sampleRate));
    // Starts at the set level whatever "sub_active" says, so an inactive layer ramps down to zero
    // from the first extract.
    gain.setCurrentAndTargetValue (preparedGain());

    generator.prepare (sampleRate, size);

    lookahead.prepare ({ sampleRate, (juce::uint32) size, 1 });
}

void SubExtraction::reset() noexcept
{
    generator.reset();
    bandPass.reset();
    gain.setCurrentAndTargetValue (preparedGain());
    generated.clear();
    lookahead.reset();
}

void SubExtraction::setLookahead (float milliseconds) noexcept
{
    if (milliseconds > 0.0f)
    {
        // Uses the rate from the latest prepare, which does not recompute this delay itself. At
        // 44.1 kHz, 2.5 ms is 110.25 samples: the line gets the fraction, while lookaheadSamples
        // holds 110.
        const auto delay = (float) sampleRate * (milliseconds / 1000.0f);
        lookaheadSamples = (std::size_t) delay;
        lookahead.setDelay (delay);
        lookahead.reset();
        lookaheadEnabled = true;
    }
    else
    {
        lookaheadEnabled = false;
        lookahead.setDelay (0.0f);
        lookaheadSamples = 0;
    }
}

void SubExtraction::generate (const float* mono, int numSamples) noexcept
{
    if (numSamples <= 0)
        return;

    auto* out = generated.getWritePointer (0);
    // The buffer keeps its size from prepare, so numSamples must not exceed the maximum block size
    // given there.
    juce::FloatVectorOperations::copy (out, mono, numSamples);
    generator.process (out, numSamples);
}

void SubExtraction::applyLookahead (int numSamples) noexcept
{
    if (! lookaheadEnabled || numSamples <= 0)
        return;

    auto* samples = generated.getWritePointer (0);
    lookahead.process (0, samples, numSamples);
}

void SubExtraction::extract (float* centreHz, int numSamples) noexcept
{
    // The slope parameter counts from 0, the filter order from 1.
    bandPass.setOrder ((int) load (slopeParameter, 1.0f) + 1);
    bandPass.setWidths (load (widthLowParameter, 10.0f), load (widthHighParameter, 10.0f));

    const auto smoothingMs = load (smoothingParameter, 0.0f);
    // Share of the remaining distance to the pitch covered per sample: 10 ms at 48 kHz gives about
    // 0.0021, and next to no smoothing gives 1, which follows the pitch directly.
    const auto coefficient = smoothingMs > 0.001f ? (float) (1.0 - std::exp (-1.0 / ((double) smoothingMs * 0.001 * sampleRate))) : 1.0f;

    bandPass.process (generated.getReadPointer (0), tracker, coefficient, centreHz, numSamples);

    const auto target = gainTarget();
    if (! juce::approximatelyEqual (target, gain.getTargetValue()))
        gain.setTargetValue (target);

    // The ramp is advanced by the whole block and applied as a straight line between its end
    // values. A ramp ending mid-block is stretched to the block's end, and the next block starts
    // from the same gain, without a step.
    const auto before = gain.getCurrentValue();
    gain.skip (numSamples);
    const auto after = gain.getCurrentValue();

    auto& sub = bandPass.getSubBuffer();
    if (numSamples > 0 && ! sub.hasBeenCleared())
        sub.applyGainRamp (0, 0, numSamples, before, after);
}
} // namespace vandrelith::dsp::sublayer
