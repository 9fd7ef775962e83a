#pragma once

#include "dsp/Processor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <span>
#include <vector>

namespace vandrelith::dsp::bellboost
{
/** Peaking EQ band centred on the tracked root. Coefficients are redesigned only when the smoothed
    frequency moves by more than 1 Hz, the gain by more than 0.001 dB or Q by more than 1e-4, so a
    slow glide costs a design every few samples, not every sample. At 0 dB it passes the signal
    unchanged. */
class BellBoost : public Processor<juce::AudioBuffer<float>&>
{
public:
    struct Design
    {
        float frequencyHz = 0.0f;
        float gainDb = 0.0f;
        float q = 1.0f;
    };

    struct Coefficients
    {
        float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;
    };

    explicit BellBoost (juce::AudioProcessorValueTreeState& parameters);

    /** The frequency the tracker resolves for the root boost (offset, fallback and clamp applied).
        blockHz is the design frequency in prepare and reset; perSampleHz, when not empty, holds one
        value per sample of the next process call (it must outlive that call), otherwise blockHz is
        used for every sample. */
    void setTrackedPitch (float blockHz, std::span<const float> perSampleHz = {}) noexcept;

    void prepare (const juce::dsp::ProcessSpec& spec) override;
    void reset() override;
    void process (juce::AudioBuffer<float>& buffer, int numSamples) noexcept override;

    /** The peaking design (a0 normalised to 1); Q below 0.1 is treated as 0.1. */
    static Coefficients makeCoefficients (float frequencyHz, float gainDb, float q, double sampleRate) noexcept;

    /** The frequency, gain and Q the current coefficients were designed for. */
    Design getCurrentDesign() const noexcept { return design; }

private:
    void redesign (float frequencyHz, float gainDb, float q) noexcept;

    float blockPitchHz = 0.0f;
    std::span<const float> samplePitchHz;

    std::vector<std::array<float, 2>> state; // s1, s2 per prepared channel

    // Raw parameter values: written by whichever thread edits a parameter, read once per block on
    // the audio thread (relaxed: each is a single word).
    std::atomic<float>* gain;
    std::atomic<float>* quality;
    std::atomic<float>* frequencySmoothing;

    double sampleRate = 44100.0;
    Coefficients coefficients;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> gainSmoother;
    Design design;
    float smoothedFrequency = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BellBoost)
};
} // namespace vandrelith::dsp::bellboost
