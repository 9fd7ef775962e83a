/*
 * Measures the peak and RMS of each channel once per block and keeps them in atomics for a meter
 * on another thread. Time is counted in measured samples, not by a clock, so holds stand still
 * while no blocks arrive. prepare turns the times into sample counts, measureBlock advances the
 * count and updates the records, and clearHeldLevels lets a reader drop stale values during a
 * pause.
 */
#include "dsp/analysis/LevelSource.h"

#include <cmath>

namespace vandrelith
{
void LevelSource::prepare (int channelCount, double newSampleRate, double window)
{
    // These lower limits keep the window length that measureBlock divides by above zero.
    sampleRate = juce::jmax (newSampleRate, 1.0);
    rmsWindow = juce::jmax (window, 0.0001);
    holdSamples = (juce::int64) ((double) holdMs * 0.001 * sampleRate);
    releaseSamples = (juce::int64) ((double) releaseMs * 0.001 * sampleRate);
    for (auto& level : channels)
    {
        level.peak.store (0.0f, std::memory_order_relaxed);
        level.rms.store (0.0f, std::memory_order_relaxed);
        level.peakExpiry = 0;
        level.meanSquare = 0.0;
    }
    numChannels.store (juce::jlimit (0, maxChannels, channelCount), std::memory_order_relaxed);
    totalSamples = 0;
    measuredSamples.store (0, std::memory_order_relaxed);
}

void LevelSource::setReleaseTimeMs (juce::int64 milliseconds) noexcept
{
    releaseMs = milliseconds;
    holdSamples = (juce::int64) ((double) holdMs * 0.001 * sampleRate);
    releaseSamples = (juce::int64) ((double) releaseMs * 0.001 * sampleRate);
}

void LevelSource::measureBlock (const juce::AudioBuffer<float>& buffer) noexcept
{
    const auto n = buffer.getNumSamples();
    if (n < 1)
        return;

    // Advanced before the channels are measured, so expiries count from the end of this block.
    totalSamples += n;

    const auto windowSamples = rmsWindow * sampleRate;
    // Weight of this block in the running mean square, taken from its length so that the smoothing
    // time doesn't depend on the block size: 512 samples against a 4410-sample window give about
    // 0.11.
    const auto a = (float) (windowSamples <= 0.0 ? 1.0 : 1.0 - std::exp (-(double) n / windowSamples));
    const auto cleared = buffer.hasBeenCleared();
    const auto count = juce::jmin (getNumChannels(), buffer.getNumChannels());

    for (int c = 0; c < count; ++c)
    {
        auto& level = channels[(size_t) c];
        float peak = 0.0f;
        double sumOfSquares = 0.0;

        // A cleared buffer needs no scan, but its zeros still go through the steps below so that
        // the readings fall.
        if (! cleared)
        {
            const auto* samples = buffer.getReadPointer (c);
            for (int i = 0; i < n; ++i)
            {
                peak = juce::jmax (peak, std::abs (samples[i]));
                sumOfSquares += (double) samples[i] * (double) samples[i];
            }
        }

        const auto u = juce::jmin (peak, 1.0f);
        if (u >= level.peak.load (std::memory_order_relaxed))
        {
            level.peak.store (u, std::memory_order_relaxed);
            level.peakExpiry = totalSamples + holdSamples;
        }
        else if (level.peakExpiry < totalSamples)
        {
            // With 512-sample blocks and a 22050-sample hold, a peak from the first block expires
            // at 22562 and gives way in block 45, at 23040. Further steps down wait releaseSamples
            // instead.
            level.peak.store (u, std::memory_order_relaxed);
            level.peakExpiry = totalSamples + releaseSamples;
        }

        const auto v = juce::jmin ((float) std::sqrt (sumOfSquares / n), 1.0f);
        level.meanSquare = level.meanSquare * (1.0 - a) + (double) v * v * a;
        level.rms.store ((float) std::sqrt (level.meanSquare), std::memory_order_relaxed);
    }

    measuredSamples.store (totalSamples, std::memory_order_relaxed);
}

void LevelSource::clearHeldLevels() noexcept
{
    // No block's peak is below a held peak of 0: the next block replaces it and restarts the hold.
    // The RMS smoothing state stays with the audio thread.
    for (auto& level : channels)
    {
        level.peak.store (0.0f, std::memory_order_relaxed);
        level.rms.store (0.0f, std::memory_order_relaxed);
    }
}

float LevelSource::getPeak (int channel) const noexcept
{
    // A channel outside the prepared count reads as silence.
    return juce::isPositiveAndBelow (channel, getNumChannels()) ? channels[(size_t) channel].peak.load (std::memory_order_relaxed) : 0.0f;
}

float LevelSource::getRms (int channel) const noexcept
{
    return juce::isPositiveAndBelow (channel, getNumChannels()) ? channels[(size_t) channel].rms.load (std::memory_order_relaxed) : 0.0f;
}
} // namespace vandrelith
