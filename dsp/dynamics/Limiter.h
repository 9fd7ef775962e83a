#pragma once

#include "dsp/Processor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

namespace vandrelith::dsp::mix
{
/** The engine's last gain stage: a lookahead peak limiter whose output never exceeds the threshold.
    The gain glides down before a peak arrives, holds, then releases faster after light reduction
    than after heavy. Off crossfades to the input delayed by the same lookahead, so the reported
    latency never changes with the switch. */
class Limiter : public Processor<juce::AudioBuffer<float>&>
{
public:
    static constexpr int maxWetLatency = 2048;
    static constexpr int maxChannels = 8;

    Limiter (juce::AudioProcessorValueTreeState& parameters, juce::AudioProcessorValueTreeState& hiddenParameters);

    void prepare (const juce::dsp::ProcessSpec& spec) override;
    void reset() override;
    void process (juce::AudioBuffer<float>& buffer, int numSamples) noexcept override;

    /** The lookahead in samples that a value of "out_limiter_lookahead" (ms) gives at the prepared
        rate; the processor adds it to the latency it reports. */
    int lookaheadSamplesFor (float lookaheadMs) const noexcept;
    int getMaximumLookahead() const noexcept { return maxLookahead; }
    float getCurrentGain() const noexcept { return gain; }

private:
    using Smoother = juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>;

    float load (std::atomic<float>* p, float fallback) const noexcept;
    void clearState() noexcept;

    juce::dsp::DryWetMixer<float> mixer { maxWetLatency };
    Smoother onOff, threshold;
    juce::dsp::DelayLine<float, juce::dsp::DelayLineInterpolationTypes::None> lookahead;
    std::vector<float> windowValues;
    std::vector<juce::int64> windowStamps;
    int head = 0, tail = 0;
    juce::int64 sampleCounter = 0;

    std::atomic<float>* enabledParameter;
    std::atomic<float>* thresholdParameter;
    std::atomic<float>* releaseParameter;
    std::atomic<float>* holdParameter;
    std::atomic<float>* lookaheadParameter;

    double sampleRate = 44100.0;
    int maxLookahead = 0;
    int preparedChannels = 0;
    float gain = 1.0f;
    int holdCountdown = 0;
    float smoothedReductionDb = 0.0f;
    float reductionCoefficient = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Limiter)
};
} // namespace vandrelith::dsp::mix
