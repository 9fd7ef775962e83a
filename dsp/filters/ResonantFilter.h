#pragma once

#include "dsp/Processor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <span>

namespace vandrelith::dsp::resonance
{
/** Adds resonant low-pass ringing at the tracked pitch: a ladder whose cutoff follows the pitch per
    sample, normalised, soft-clipped and added to the signal. With amount or mix at 0 the output is
    the input, bit for bit. A slope change fades the added part out and back in over 6 ms each. */
class ResonantFilter : public Processor<juce::AudioBuffer<float>&>
{
public:
    explicit ResonantFilter (juce::AudioProcessorValueTreeState& parameters);

    /** The frequency the tracker resolves for the resonance (offset, fallback and clamp applied).
        blockHz seeds the smoothed frequency in prepare and reset; perSampleHz, when not empty,
        holds one value per sample of the next process call (it must outlive that call), otherwise
        blockHz is used for every sample. */
    void setTrackedPitch (float blockHz, std::span<const float> perSampleHz = {}) noexcept;

    void prepare (const juce::dsp::ProcessSpec& spec) override;
    void reset() override;
    void process (juce::AudioBuffer<float>& buffer, int numSamples) noexcept override;

    int getSlopeFadeLength() const noexcept { return fadeLength; }
    float getSmoothedFrequency() const noexcept { return smoothedFrequency; }

private:
    enum SlopeState : int { slopeIdle = 0, slopeFadingOut = 1, slopeFadingIn = 2 };

    float nextSlopeGain() noexcept;
    static juce::dsp::LadderFilterMode modeForSlope (int slope) noexcept;

    float blockPitchHz = 0.0f;
    std::span<const float> samplePitchHz;

    // Raw parameter values: written by whichever thread edits a parameter, read once per block on
    // the audio thread (relaxed: each is a single word).
    std::atomic<float>* amount;
    std::atomic<float>* drive;
    std::atomic<float>* mix;
    std::atomic<float>* slope;
    std::atomic<float>* frequencySmoothing;

    using Smoother = juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>;
    Smoother mixSmoother, amountSmoother, driveSmoother;

    double sampleRate = 44100.0;
    float smoothedFrequency = 0.0f;
    juce::dsp::LadderFilter<float> ladder;
    float ladderDrive = -1.0f;
    juce::AudioBuffer<float> workBlock;

    int slopeState = slopeIdle;
    int slopeCountdown = 0;
    int fadeLength = 0;
    int pendingSlope = -1;
    int appliedSlope = -1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ResonantFilter)
};
} // namespace vandrelith::dsp::resonance
