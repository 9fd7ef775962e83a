#pragma once

#include "dsp/analysis/AnalysisComponentDsp.h"
#include "dsp/analysis/ResonatorBands.h"

/** The spectrum analyser of a feed: 112 semitone-spaced heterodyne detectors (27.5 Hz to about
    16.7 kHz), each a complex down-shift and two one-pole smoothers, writing one frame of mean band
    powers every 16 samples into a ring of 512 frames. Frames and the frame index may be read from
    any thread without locking: the index is published with release ordering once a frame is
    complete, so the frame before it is the newest whole one. */
template <typename SampleType>
class alignas (64) ResonatorBank : public AnalysisComponentDsp<SampleType>
{
public:
    static constexpr int numBands = ResonatorBands::numBands;
    static constexpr int numFrames = 512;
    static constexpr int samplesPerFrame = 16;
    static_assert (ResonatorBands::frameScale * samplesPerFrame == 1.0f);
    static constexpr int referenceBand = 48; // 440 Hz

    using Frame = std::array<std::atomic<float>, numBands>;

    explicit ResonatorBank (int analyserIndex);
    ~ResonatorBank() override;

    void prepareToPlayInternal (float sampleRate, int maximumBlockSize) override;
    int process() override;
    void resetState() override;

    /** Index of the frame being written next (0 to 511). */
    int getFrameWriteIndex() const noexcept { return frameWriteIndex.load (std::memory_order_acquire); }

    /** Index of the newest complete frame. */
    int getNewestFrameIndex() const noexcept { return (getFrameWriteIndex() + numFrames - 1) % numFrames; }

    float getBandPower (int frame, int band) const noexcept;
    void copyFrame (int frame, float* destination) const noexcept;

    float getBandFrequency (int band) const noexcept { return frequencies[(size_t) band]; }
    const std::array<float, numBands>& getBandFrequencies() const noexcept { return frequencies; }

    /** 1 / sample rate (1/44100 until prepared). */
    float getSamplePeriod() const noexcept { return samplePeriod.load (std::memory_order_relaxed); }

private:
    std::array<Frame, numFrames> frames {};                  // analyser thread writes, editor reads
    std::atomic<int> frameWriteIndex { 0 };                  // analyser thread writes (release)

    std::array<float, numBands> frequencies {}, omegas {};
    ResonatorBands bands;                                    // analyser thread (prepare while it is stopped)

    int frameSampleCounter = 0;                              // analyser thread only
    std::atomic<float> samplePeriod { 1.0f / 44100.0f };     // written by prepare while the thread is stopped

    JUCE_DECLARE_NON_COPYABLE (ResonatorBank)
};
