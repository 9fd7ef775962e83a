#pragma once

#include "pitch/PitchDecodingSettings.h"
#include "pitch/PitchSourceBase.h"

/** Placeholder for the neural model source until that source exists: it hears the detection signal
    but never reports a pitch (0 Hz, confidence 0) and adds no latency. It takes the same decoding
    settings as the model source, so the tracker drives both the same way. */
class SilentPitchSource final : public PitchSourceBase
{
public:
    SilentPitchSource() = default;

    void prepare (double sampleRate, int blockSize) override;
    void reset() override;

    void pushAudio (float* const* channels, size_t numSamples) override;
    void processMidi (const juce::MidiBuffer& midi) override;
    void retrievePitch (float* const* channels, size_t numSamples) override;

    size_t getLatency() const override { return 0; }
    float getCurrentPitch() const override { return 0.0f; }
    float getCurrentConfidence() const override { return 0.0f; }

    void setDecodingSettings (const PitchDecodingSettings& newSettings) noexcept { settings = newSettings; }
    const PitchDecodingSettings& getDecodingSettings() const noexcept { return settings; }

private:
    PitchDecodingSettings settings;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SilentPitchSource)
};
