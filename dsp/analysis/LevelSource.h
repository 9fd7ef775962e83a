#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>

namespace vandrelith
{
/** Per-channel peak (held, then released) and smoothed RMS of a signal, measured once per block.
    Written by the audio thread; the editor's meters read the atomics without locking. The records
    live in the object itself, a fixed number of them, so a prepare (on whatever thread the host
    calls it) only rewrites values and never frees what a reader is looking at. */
class LevelSource
{
public:
    /** Channels beyond this many are not measured. */
    static constexpr int maxChannels = 8;

    struct ChannelLevel
    {
        std::atomic<float> peak { 0.0f }; // linear 0..1, audio thread writes, editor reads
        std::atomic<float> rms { 0.0f };  // linear 0..1, audio thread writes, editor reads
        juce::int64 peakExpiry = 0;        // audio thread only
        double meanSquare = 0.0;           // audio thread only
    };

    LevelSource() = default;

    /** Clears every record and sets the channel count (at most maxChannels); call before audio runs,
        never concurrently with it. */
    void prepare (int numChannels, double sampleRate, double window);
    void measureBlock (const juce::AudioBuffer<float>& buffer) noexcept;

    /** Sets how long a lower peak waits before it replaces the held one; call while audio is stopped. */
    void setReleaseTimeMs (juce::int64 milliseconds) noexcept;

    int getNumChannels() const noexcept { return numChannels.load (std::memory_order_relaxed); }
    float getPeak (int channel) const noexcept;
    float getRms (int channel) const noexcept;

    /** Drops the held peaks and the RMS readings, so that the first block after a pause shows its
        own level at once instead of a peak held from before it. For a reader that has seen no new
        samples for a while (the host stopped calling); a block measured meanwhile only refreshes
        them. Any thread. */
    void clearHeldLevels() noexcept;

    /** Samples measured since the last prepare: a reader that sees it stand still knows no blocks
        arrive. */
    juce::int64 getMeasuredSamples() const noexcept { return measuredSamples.load (std::memory_order_relaxed); }

private:
    std::array<ChannelLevel, maxChannels> channels;
    std::atomic<int> numChannels { 0 };                // written by prepare, read by anyone
    std::atomic<juce::int64> measuredSamples { 0 };    // audio thread writes, editor reads
    juce::int64 totalSamples = 0;                      // audio thread only
    juce::int64 holdMs = 500, releaseMs = 500;
    juce::int64 holdSamples = 22050, releaseSamples = 22050;
    double sampleRate = 44100.0;
    double rmsWindow = 0.1;
};
} // namespace vandrelith
