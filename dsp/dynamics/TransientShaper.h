#pragma once

#include "dsp/Processor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>

namespace vandrelith::dsp::transient
{
/** Conditions the signal the pitch estimator listens to (never the audible one): balances attack
    against sustain and optionally low-passes it at 24 dB per octave. At balance 0.5 with the
    low-pass at 20 kHz it passes the signal through unchanged; the default low-pass is 3400 Hz.
    Shapes channels 0 and 1. */
class TransientShaper : public Processor<juce::AudioBuffer<float>&>
{
public:
    explicit TransientShaper (juce::AudioProcessorValueTreeState& parameters);

    void prepare (const juce::dsp::ProcessSpec& spec) override;
    void reset() override;
    void process (juce::AudioBuffer<float>& buffer, int numSamples) noexcept override;

private:
    struct Follower
    {
        float value = 0.0f;
        float attackPole = 0.0f;
        float releasePole = 0.0f;
        bool instantAttack = false;

        void follow (float key) noexcept
        {
            if (key > value)
                value = instantAttack ? key : value * attackPole + (1.0f - attackPole) * key;
            else
                value = value * releasePole + (1.0f - releasePole) * key;
        }
    };

    void updateLowPass() noexcept;

    static constexpr int maxChannels = 2;

    std::atomic<float>* lowPassParameter;
    float lastLowPassHz = -1.0f;
    bool lowPassActive = false;
    // Single-threaded variants: coefficients change on the audio thread itself, so no lock is needed.
    std::array<std::array<juce::SingleThreadedIIRFilter, 2>, maxChannels> lowPass;
    std::array<juce::SingleThreadedIIRFilter, maxChannels> keyHighPass;

    double sampleRate = 44100.0;
    std::atomic<float>* balanceParameter;

    Follower overall, fast, slow;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TransientShaper)
};
} // namespace vandrelith::dsp::transient
