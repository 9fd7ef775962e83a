#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstddef>

/** A producer of a per-sample pitch track: for every sample of a block it delivers a frequency in Hz
    (channel 0 of its output) and a confidence from 0 to 1 (channel 1). The tracker reads the output
    only after the block's retrievePitch. Audio thread only, except prepare. */
class PitchSourceBase
{
public:
    virtual ~PitchSourceBase() = default;

    /** Sizes the output to two channels of blockSize samples; the only call that may allocate. */
    virtual void prepare (double sampleRate, int blockSize) = 0;
    virtual void reset() = 0;

    /** Feeds one block of the detection signal (sources that listen to audio). */
    virtual void pushAudio (float* const* channels, size_t numSamples) = 0;
    /** Feeds one block of MIDI (sources driven by notes); called every block in every mode. */
    virtual void processMidi (const juce::MidiBuffer& midi) = 0;
    /** Fills numSamples samples of the output; a source may delay channels[0] in place by its latency. */
    virtual void retrievePitch (float* const* channels, size_t numSamples) = 0;

    virtual size_t getLatency() const = 0;
    virtual float getCurrentPitch() const = 0;
    virtual float getCurrentConfidence() const = 0;

    static constexpr int pitchChannel = 0;
    static constexpr int confidenceChannel = 1;

    const juce::AudioBuffer<float>& getOutput() const noexcept { return output; }

protected:
    PitchSourceBase() = default;

    /** Two cleared channels of blockSize samples; keeps the storage when the size is unchanged. */
    void prepareOutput (int blockSize)
    {
        output.setSize (2, juce::jmax (0, blockSize), false, true, true);
        output.clear();
    }

    juce::AudioBuffer<float> output;
};
