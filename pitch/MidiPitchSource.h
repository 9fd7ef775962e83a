#pragma once

#include "pitch/PitchSourceBase.h"

#include <array>
#include <vector>

/** Pitch from incoming MIDI notes, with no latency: the lowest held note wins, and every note event
    takes effect at its own sample. Releasing the last note drops the confidence to 0 at that sample
    and keeps the frequency. Beyond the per-block event capacity the held notes are still followed;
    only the sample position of the latest changes is coarsened, so a note can never stick.
    The per-sample track can be delayed to meet audio that reaches its consumers late; the current
    pitch and confidence always tell the notes held now. */
class MidiPitchSource final : public PitchSourceBase
{
public:
    MidiPitchSource() = default;

    void prepare (double sampleRate, int blockSize) override;
    void reset() override;

    void pushAudio (float* const* channels, size_t numSamples) override;
    void processMidi (const juce::MidiBuffer& midi) override;
    void retrievePitch (float* const* channels, size_t numSamples) override;

    size_t getLatency() const override { return 0; }
    float getCurrentPitch() const override { return currentPitch; }
    float getCurrentConfidence() const override { return currentConfidence; }

    bool isNoteHeld() const noexcept { return noteHeld; }

    /** Delays the per-sample track (both channels) by this many samples, up to maximumTrackDelaySeconds;
        what the track already holds stays. Not while a block runs. */
    void setTrackDelay (int samples) noexcept;
    int getTrackDelay() const noexcept { return trackDelay; }

    static constexpr int maxEventsPerBlock = 256;
    static constexpr double maximumTrackDelaySeconds = 0.1;

private:
    struct Event
    {
        int sampleOffset;
        float frequencyHz;
        float confidence;
    };

    void clearState() noexcept;
    void followHeldNotes() noexcept;
    void recordEvent (int sampleOffset) noexcept;
    void delayTrack (float* pitch, float* confidence, int numSamples) noexcept;

    std::array<bool, 128> held {};
    std::array<Event, maxEventsPerBlock> events {};
    int numEvents = 0;

    float currentPitch = 0.0f;
    float currentConfidence = 0.0f;
    bool noteHeld = false;

    float blockStartPitch = 0.0f;
    float blockStartConfidence = 0.0f;

    struct TrackPoint
    {
        float pitch;
        float confidence;
    };
    std::vector<TrackPoint> trackHistory; // a ring of the undelayed track, sized in prepare
    int trackWrite = 0;
    int trackDelay = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiPitchSource)
};
