#pragma once

#include "pitch/CrepePitchTracker.h"
#include "pitch/PitchDecodingSettings.h"
#include "pitch/PitchSourceBase.h"

/** The neural pitch source: runs the detection signal through the pitch network at 20 kHz, one
    frame per 160 model samples, and turns the frames into a stable per-sample pitch track (onset
    handling, octave guard, Viterbi path, confirmation, geometric average, optional semitone snap).
    It delays the engine's mono signal in place by its own latency so that later analysis sees
    audio aligned with the pitch. Audio thread only, except prepare and releaseResources; in
    real-time mode nothing on the audio thread allocates or waits for the network. */
class CrepePitchSource final : public PitchSourceBase
{
public:
    CrepePitchSource() = default;

    /** Sizes the output and opens a fresh inference session; allocates. */
    void prepare (double sampleRate, int blockSize) override;
    /** Forgets the signal and the pitch. In real time without allocating or waiting; offline
        (where waiting is allowed) it prepares a fresh session instead. */
    void reset() override;

    void pushAudio (float* const* channels, size_t numSamples) override;
    void processMidi (const juce::MidiBuffer&) override {}
    void retrievePitch (float* const* channels, size_t numSamples) override;

    /** Host samples by which the pitch lags the audio (and the mono signal is delayed); 0 without a session. */
    size_t getLatency() const override;
    float getCurrentPitch() const override { return currentPitch; }
    float getCurrentConfidence() const override { return currentConfidence; }

    /** Once per block from the tracker, on the audio thread. */
    void setDecodingSettings (const PitchDecodingSettings& newSettings) noexcept;
    const PitchDecodingSettings& getDecodingSettings() const noexcept { return settings; }

    /** The host's offline flag. Offline, every frame is waited for, so rendering is complete and
        repeatable. Cheap: the host may call it at the start of every block. */
    void setNonRealtime (bool isNonRealtime) noexcept;
    bool isNonRealtime() const noexcept { return runner.offline.load (std::memory_order_relaxed); }

    /** Closes the inference session and clears the output and the counters; the source then
        reports no pitch and no latency until the next prepare. Not on the audio thread. */
    void releaseResources();

    bool hasInferenceSession() const noexcept { return runner.handler != nullptr; }

    /** Frames that were not finished when they fell due (real time only; each counts once, however
        often it is asked for), since construction. Any thread. */
    std::uint64_t getNumLateFrames() const noexcept { return lateFrames.load (std::memory_order_relaxed); }
    /** Frames that never ran because every inference slot was busy (they come out as silence),
        since the current session opened. */
    std::uint64_t getNumDroppedFrames() const noexcept { return runner.handler != nullptr ? runner.handler->get_num_dropped_hops() : 0; }
    const CrepePitchTracker& getModelRunner() const noexcept { return runner; }

private:
    void pushModelInput (const float* samples, int numSamples) noexcept;
    void restartModel (int fromSample) noexcept;
    void decodeFrame() noexcept;
    /** Pops one frame if one is ready (in real time) or waits for it (offline). */
    bool popFrame() noexcept;

    CrepePitchTracker runner;
    PitchDecodingSettings settings;
    float currentPitch = 0.0f;
    float currentConfidence = 0.0f;
    std::uint64_t lateFramesOwed = 0;            // frames due but not ready, already counted late (audio thread)
    std::atomic<std::uint64_t> lateFrames { 0 }; // written by the audio thread, read anywhere

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CrepePitchSource)
};
