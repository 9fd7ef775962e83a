#pragma once

#include "dsp/DelayCapacity.h"
#include "dsp/LinearDelayLine.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

#include <atomic>
#include <vector>

namespace vandrelith::dsp::sublayer
{
/** Gate and envelope of the sub layer, taken from the input itself: the input is delayed by the
    pitch path's lookahead so that the gate opens with the (late) sub, not before it. "sub_env_gate"
    sets the gate threshold, "sub_env_attack" the attack, "sub_env_depth" how much the sub follows
    the input's envelope (ramped over 100 ms). Audio thread only, except prepare. */
class EnvelopeFollower
{
public:
    static constexpr int maximumDelay = maximumDelaySamples;

    explicit EnvelopeFollower (juce::AudioProcessorValueTreeState& parameters);

    void prepare (double sampleRate, int maximumBlockSize);
    /** Level and gate 0, both per-sample arrays zeroed, gate delay line cleared. */
    void reset() noexcept;

    /** The gate line's delay in samples; set while no block runs. */
    void setGateDelay (float samples) noexcept { gateDelay.setDelay (samples); }
    float getGateDelay() const noexcept { return gateDelay.getDelay(); }

    /** Follows the undelayed input of the block into the envelope and gate arrays. */
    void analyse (const float* input, int numSamples) noexcept;
    /** Scales the sub by the gate and by the envelope to the depth of "sub_env_depth". */
    void apply (float* sub, int numSamples) noexcept;

    float getLevel() const noexcept { return level; }
    float getGate() const noexcept { return gate; }
    float getThreshold() const noexcept { return threshold; }
    const std::vector<float>& getEnvelope() const noexcept { return envelope; }
    const std::vector<float>& getGateCurve() const noexcept { return gateCurve; }

private:
    void readParameters() noexcept;

    // Raw parameter values: written by whichever thread edits a parameter, read once per block here.
    std::atomic<float>* depthParameter;
    std::atomic<float>* attackParameter;
    std::atomic<float>* gateParameter;

    double sampleRate = 48000.0;
    float attackPole = 0.0f;
    float releasePole = 0.0f;
    float level = 0.0f;
    float gate = 0.0f;
    float threshold = 0.0f;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> depth;
    LinearDelayLine gateDelay { maximumDelay };
    std::vector<float> envelope;
    std::vector<float> gateCurve;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EnvelopeFollower)
};
} // namespace vandrelith::dsp::sublayer
