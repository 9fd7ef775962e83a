#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <vector>

namespace vandrelith
{
/** Per-channel peak (held, then released) and smoothed RMS of a signal, measured once per block.
    Written by the audio thread; the editor's meters read the atomics without locking. */
class LevelSource
{
public:
    struct ChannelLevel
    {
        std::atomic<float> peak { 0.0f }; // linear 0..1, audio thread writes, editor reads
        std::atomic<float> rms { 0.0f };  // linear 0..1, audio thread writes, editor reads
        juce::int64 peakExpiry = 0;        // audio thread only
        double meanSquare = 0.0;           // audio thread only
    };

    LevelSource() = default;

    /** Allocates one record per channel; call before audio runs, never concurrently with it. */
    void prepare (int numChannels, double sampleRate, double window);
    void measureBlock (const juce::AudioBuffer<float>& buffer) noexcept;

    /** Sets how long a lower peak waits before it replaces the held one; call while audio is stopped. */
    void setReleaseTimeMs (juce::int64 milliseconds) noexcept;

    int getNumChannels() const noexcept { return (int) channels.size(); }
    float getPeak (int channel) const noexcept;
    float getRms (int channel) const noexcept;

private:
    std::vector<ChannelLevel> channels;
    juce::int64 totalSamples = 0;
    juce::int64 holdMs = 500, releaseMs = 500;
    juce::int64 holdSamples = 22050, releaseSamples = 22050;
    double sampleRate = 44100.0;
    double rmsWindow = 0.1;
    juce::int64 counter = 0;
    juce::int64 preparedAtMs = 0;
};
} // namespace vandrelith
