#pragma once

#include "pitch/PitchSourceBase.h"

#include <vector>

/** A model-path stand-in whose per-sample pitch and confidence the test writes before each block. */
class ScriptedPitchSource final : public PitchSourceBase
{
public:
    void prepare (double, int blockSize) override { prepareOutput (blockSize); }
    void reset() override { output.clear(); current = {}; }
    void pushAudio (float* const*, size_t) override {}
    void processMidi (const juce::MidiBuffer&) override {}

    /** The values the next retrievePitch delivers; the last one becomes the current pitch. */
    void script (std::vector<float> pitchHz, std::vector<float> confidence)
    {
        pitches = std::move (pitchHz);
        confidences = std::move (confidence);
    }

    /** Every sample of the next block at one pitch and confidence. */
    void scriptConstant (float pitchHz, float confidence, int numSamples)
    {
        script (std::vector<float> ((size_t) numSamples, pitchHz), std::vector<float> ((size_t) numSamples, confidence));
    }

    void retrievePitch (float* const*, size_t numSamples) override
    {
        for (size_t i = 0; i < numSamples && i < pitches.size(); ++i)
        {
            output.setSample (pitchChannel, (int) i, pitches[i]);
            output.setSample (confidenceChannel, (int) i, confidences[i]);
            current = { pitches[i], confidences[i] };
        }
    }

    size_t getLatency() const override { return 0; }
    float getCurrentPitch() const override { return current.first; }
    float getCurrentConfidence() const override { return current.second; }

private:
    std::vector<float> pitches, confidences;
    std::pair<float, float> current {};
};
