/*
 * Meters three frequency bands and equalises the same audio in place, as two separate paths
 * through one block. The metering path splits the input into scratch buffers, applies the band
 * gains there and publishes smoothed decibel levels through atomics. The audio path reads the same
 * gain parameters and the two crossovers, smooths them and redesigns the equaliser in chunks while
 * they move. prepare sizes the buffers and ends in reset, so it has to run first: process returns
 * at once while the buffers have no channels.
 */
#include "dsp/analysis/BandLevelAnalyser.h"

#include <cmath>

namespace vandrelith
{
namespace
{
constexpr float bandGainFloorDb = -100.0f;
// Share of the distance to the new level covered per block: a jump from -96 to 0 dB first reads
// -72, a drop from 0 to -96 dB first reads -7.68.
constexpr float riseCoefficient = 0.25f;
constexpr float fallCoefficient = 0.08f;

std::atomic<float>* parameter (juce::AudioProcessorValueTreeState& parameters, const char* id)
{
    return parameters.getRawParameterValue (id);
}
} // namespace

BandLevelAnalyser::BandLevelAnalyser (juce::AudioProcessorValueTreeState& parameters)
    : splitter (parameters),
      bandGains { dsp::mix::Gain (parameter (parameters, "sat_band_sub"), bandGainFloorDb),
                  dsp::mix::Gain (parameter (parameters, "sat_band_low"), bandGainFloorDb),
                  dsp::mix::Gain (parameter (parameters, "sat_band_high"), bandGainFloorDb) },
      designParameters { parameter (parameters, "sat_band_sub"), parameter (parameters, "sat_band_low"),
                         parameter (parameters, "sat_band_high"), parameter (parameters, "sat_sub_lo_xover"),
                         parameter (parameters, "sat_lo_hi_xover") }
{
}

std::array<float, BandLevelAnalyser::numDesignValues> BandLevelAnalyser::designTargets() const noexcept
{
    const auto load = [this] (DesignValue v, float fallback)
    {
        // The pointer is null when the tree has no parameter of that id, so the fallback applies.
        const auto* p = designParameters[(size_t) v];
        return p != nullptr ? p->load (std::memory_order_relaxed) : fallback;
    };

    // The order must follow DesignValue, which also indexes the smoothers and lastDesign.
    return { dsp::mix::Gain::gainForDecibels (load (subGain, 0.0f), bandGainFloorDb),
             dsp::mix::Gain::gainForDecibels (load (lowGain, 0.0f), bandGainFloorDb),
             dsp::mix::Gain::gainForDecibels (load (highGain, 0.0f), bandGainFloorDb),
             load (lowerCrossover, 70.0f),
             load (upperCrossover, 300.0f) };
}

void BandLevelAnalyser::prepare (const juce::dsp::ProcessSpec& spec)
{
    const auto numChannels = (int) spec.numChannels;
    const auto maxBlock = (int) spec.maximumBlockSize;

    // Resizing may leave undefined samples behind; the reset at the end clears them.
    for (auto& band : bandBuffers)
        band.setSize (numChannels, maxBlock, false, false, true);

    for (auto& gain : bandGains)
        gain.prepare (spec);

    splitter.prepare (spec);
    equaliser.prepare (spec.sampleRate, numChannels);
    // Sized here so that process can fill in the pointers without allocating on the audio thread.
    chunkPointers.assign ((size_t) juce::jmax (numChannels, 0), nullptr);

    for (auto& smoother : smoothers)
        smoother.reset ((int) std::floor (0.01 * spec.sampleRate));

    reset();
}

void BandLevelAnalyser::reset()
{
    splitter.reset();

    for (auto& band : bandBuffers)
        band.clear();

    for (size_t b = 0; b < numBands; ++b)
    {
        levels[b] = floorDb;
        published[b].store (floorDb, std::memory_order_relaxed);
    }

    equaliser.reset();

    // Smoothers, coefficients and lastDesign all start at the present parameter values, so the
    // first block doesn't glide in from older settings.
    const auto targets = designTargets();
    for (size_t v = 0; v < numDesignValues; ++v)
        smoothers[v].setCurrentAndTargetValue (targets[v]);

    designFrom (targets);
    equaliser.makeTargetCurrent();
}

void BandLevelAnalyser::designFrom (const std::array<float, numDesignValues>& values) noexcept
{
    // The limit of 1e-6 (-120 dB) keeps a gain of zero from reaching the equaliser. lastDesign
    // stores the unlimited values, because process compares it with the smoothers' output.
    equaliser.setDesignInputs (juce::jmax ((double) values[subGain], 1.0e-6),
                               juce::jmax ((double) values[lowGain], 1.0e-6),
                               juce::jmax ((double) values[highGain], 1.0e-6),
                               (double) values[lowerCrossover],
                               (double) values[upperCrossover]);
    equaliser.updateCoefficients();
    lastDesign = values;
}

void BandLevelAnalyser::measureBand (Band band, int numChannels, int numSamples) noexcept
{
    auto& buffer = bandBuffers[(size_t) band];
    // Scales the band's copy, so this gain shows in the meter without touching the audio.
    bandGains[(size_t) band].process (buffer, numSamples);

    double sumOfSquares = 0.0;
    for (int c = 0; c < numChannels; ++c)
    {
        const auto* samples = buffer.getReadPointer (c);
        for (int i = 0; i < numSamples; ++i)
            sumOfSquares += (double) samples[i] * (double) samples[i];
    }

    // process has already turned away empty blocks, so the divisor is positive. Silence gives an
    // rms of 0 and takes the floor instead of the logarithm of zero.
    const auto rms = std::sqrt (sumOfSquares / ((double) numChannels * (double) numSamples));
    const auto levelDb = rms > 0.0 ? juce::jmax ((float) (20.0 * std::log10 (rms)), floorDb) : floorDb;

    auto& level = levels[(size_t) band];
    level += (levelDb - level) * (levelDb > level ? riseCoefficient : fallCoefficient);
    published[(size_t) band].store (level, std::memory_order_relaxed);
}

void BandLevelAnalyser::process (juce::AudioBuffer<float>& buffer, int numSamples) noexcept
{
    const auto numChannels = juce::jmin (buffer.getNumChannels(), bandBuffers[0].getNumChannels(), (int) chunkPointers.size());
    // A block longer than the prepared size would overrun the band buffers, so it passes through
    // unmetered and unequalised.
    if (numSamples <= 0 || numChannels <= 0 || numSamples > bandBuffers[0].getNumSamples())
        return;

    // Metering has to come before the equaliser, which overwrites the buffer further down.
    splitter.updateCrossovers();
    splitter.split (buffer, bandBuffers[sub], bandBuffers[low], bandBuffers[high], numChannels, numSamples);

    for (auto band : { sub, low, high })
        measureBand (band, numChannels, numSamples);

    const auto targets = designTargets();
    bool ramping = false;
    for (size_t v = 0; v < numDesignValues; ++v)
    {
        smoothers[v].setTargetValue (targets[v]);
        ramping = ramping || smoothers[v].isSmoothing();
    }

    // Coefficients follow a moving parameter in steps of 64 samples. At 48 kHz the ramp lasts 480
    // samples, so a 512-sample block takes eight steps, and the last one, with 32 samples of ramp
    // left, lands on the target.
    const auto chunk = ramping ? chunkSize : numSamples;
    auto* const* channels = buffer.getArrayOfWritePointers();

    for (int offset = 0; offset < numSamples; offset += chunk)
    {
        const auto length = juce::jmin (chunk, numSamples - offset);

        std::array<float, numDesignValues> values {};
        bool changed = false;
        for (size_t v = 0; v < numDesignValues; ++v)
        {
            smoothers[v].skip (length);
            values[v] = smoothers[v].getCurrentValue();
            // Exact comparison is enough, since a finished ramp sits precisely on its target and
            // then needs no new design.
            changed = changed || values[v] != lastDesign[v];
        }

        if (changed)
        {
            designFrom (values);
            equaliser.glideToTarget (length);
        }

        for (int c = 0; c < numChannels; ++c)
            chunkPointers[(size_t) c] = channels[c] + offset;

        equaliser.process (chunkPointers.data(), numChannels, length);
    }
}
} // namespace vandrelith
