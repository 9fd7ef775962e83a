/*
 * Placeholder stages for the engine's chain. Saturation and Limiter do real work: they look up
 * their parameter once at construction, read it in each process call, and need prepare first for
 * the ramp length and the delay capacity. The others leave the buffer untouched and report
 * constant, neutral values, so callers can use their results without special cases.
 */
#pragma once

#include "dsp/Processor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <cmath>
#include <span>

/*  Stages whose modules are built elsewhere, each with the interface the engine's chain calls, so
    the real module takes its place by changing the alias in VandrelithProcessor.h and nothing in the
    chain. They pass the audio through, except where the chain's alignment depends on them: the
    saturation stand-in sums the dry leg into the sub (muted while the sub is soloed), and the
    limiter stand-in delays by its lookahead, which the processor adds to the reported latency. */

namespace vandrelith::dsp::core::standin
{
// Mixes in place and changes both buffers: the dry leg keeps the gain ramp applied to it, and the
// sub receives the sum.
class Saturation : public Processor<juce::AudioBuffer<float>&, juce::AudioBuffer<float>&>
{
public:
    // An unknown parameter ID gives a null pointer, which soloed() treats as not soloed, so the
    // dry leg stays audible.
    explicit Saturation (juce::AudioProcessorValueTreeState& parameters)
        : subSolo (parameters.getRawParameterValue ("sub_solo")) {}

    void prepare (const juce::dsp::ProcessSpec& spec) override
    {
        // A 10 ms ramp, 480 steps at 48 kHz. The gain then starts on its target, so playback
        // doesn't begin with a fade.
        dryGain.reset ((int) std::floor (0.01 * spec.sampleRate));
        dryGain.setCurrentAndTargetValue (soloed() ? 0.0f : 1.0f);
    }

    void process (juce::AudioBuffer<float>& dry, juce::AudioBuffer<float>& sub, int numSamples) override
    {
        const auto target = soloed() ? 0.0f : 1.0f;
        if (! juce::approximatelyEqual (target, dryGain.getTargetValue()))
            dryGain.setTargetValue (target);

        const auto start = dryGain.getCurrentValue();
        // The ramp advances before the early return, so a solo change keeps its timing through
        // cleared blocks. At 48 kHz, 128 samples into a mute the gain goes from 1 to about 0.73. A
        // block longer than the ramp stretches the fade over the whole block.
        dryGain.skip (numSamples);
        const auto end = dryGain.getCurrentValue();
        if (numSamples <= 0 || dry.hasBeenCleared())
            return;

        for (int c = 0; c < dry.getNumChannels(); ++c)
            dry.applyGainRamp (c, 0, numSamples, start, end);

        // Only channels present in both buffers are summed; further sub channels stay as they are.
        for (int c = 0; c < juce::jmin (sub.getNumChannels(), dry.getNumChannels()); ++c)
        {
            // The first copy ends the cleared state, so the next channel is added onto zeros,
            // which gives the same result.
            if (sub.hasBeenCleared())
                sub.copyFrom (c, 0, dry, c, 0, numSamples);
            else
                sub.addFrom (c, 0, dry, c, 0, numSamples);
        }
    }

    // updateLatency adds this to the pitch path's latency, so 0 keeps the mix delay equal to the
    // dry leg's delay.
    float getLatencyInSamples() const noexcept { return 0.0f; }
    void applyQualityChangeNow() noexcept {}

private:
    bool soloed() const noexcept { return subSolo != nullptr && subSolo->load (std::memory_order_relaxed) > 0.5f; }

    std::atomic<float>* subSolo;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> dryGain;
};

/** Pass-through for a pitch-following filter stage. */
class PitchFollowingFilter : public Processor<juce::AudioBuffer<float>&>
{
public:
    explicit PitchFollowingFilter (juce::AudioProcessorValueTreeState&) {}
    // The span carries one pitch per sample during process; prepare and reset pass only the single
    // value.
    void setTrackedPitch (float, std::span<const float> = {}) noexcept {}
    void prepare (const juce::dsp::ProcessSpec&) override {}
    void process (juce::AudioBuffer<float>&, int) override {}
};

class Compressor : public Processor<juce::AudioBuffer<float>&>
{
public:
    explicit Compressor (juce::AudioProcessorValueTreeState&) {}
    void prepare (const juce::dsp::ProcessSpec&) override {}
    void process (juce::AudioBuffer<float>&, int) override {}
    // Read after each block for the editor's meter; 0 dB shows no reduction.
    float getGainReductionDb() const noexcept { return 0.0f; }
};

class MonoBassHpf : public Processor<juce::AudioBuffer<float>&>
{
public:
    explicit MonoBassHpf (juce::AudioProcessorValueTreeState&) {}
    void prepare (const juce::dsp::ProcessSpec&) override {}
    void process (juce::AudioBuffer<float>&, int) override {}
};

// Applies delay but no gain change, so peaks keep their level.
class Limiter : public Processor<juce::AudioBuffer<float>&>
{
public:
    static constexpr int maxWetLatency = 2048;

    Limiter (juce::AudioProcessorValueTreeState&, juce::AudioProcessorValueTreeState& hiddenParameters)
        : lookaheadParameter (hiddenParameters.getRawParameterValue ("out_limiter_lookahead")) {}

    void prepare (const juce::dsp::ProcessSpec& spec) override
    {
        sampleRate = spec.sampleRate;
        // The longest lookahead is 3 ms, 144 samples at 48 kHz, kept between 1 and maxWetLatency.
        // The delay line is sized here, and process cannot ask for more because
        // lookaheadSamplesFor clamps to the same value.
        maxLookahead = juce::jlimit (1, maxWetLatency, juce::roundToInt (sampleRate * 0.003));
        delay.setMaximumDelayInSamples (maxLookahead);
        delay.prepare (spec);
        reset();
    }

    void reset() override { delay.reset(); }

    void process (juce::AudioBuffer<float>& buffer, int numSamples) override
    {
        // Without the parameter the lookahead is 1 ms. The value is read per block, so a change
        // moves the delay at the next block's start.
        const auto lookahead = lookaheadSamplesFor (lookaheadParameter != nullptr ? lookaheadParameter->load (std::memory_order_relaxed) : 1.0f);
        delay.setDelay ((float) lookahead);
        juce::dsp::AudioBlock<float> block (buffer);
        // Only the first numSamples samples are delayed, since the buffer may be larger than the
        // block.
        auto part = block.getSubBlock (0, (size_t) numSamples);
        delay.process (juce::dsp::ProcessContextReplacing<float> (part));
    }

    int lookaheadSamplesFor (float lookaheadMs) const noexcept
    {
        // At 48 kHz, 1.5 ms gives 72 samples, and 5 ms is held at 144. Before prepare the maximum
        // is 0, and so is the result. process uses the same conversion, so callers get the delay
        // it really applies.
        return juce::jlimit (0, maxLookahead, juce::roundToInt ((double) lookaheadMs * 0.001 * sampleRate));
    }
    int getMaximumLookahead() const noexcept { return maxLookahead; }

private:
    std::atomic<float>* lookaheadParameter;
    double sampleRate = 44100.0;
    int maxLookahead = 0;
    juce::dsp::DelayLine<float, juce::dsp::DelayLineInterpolationTypes::None> delay;
};

class BandLevelAnalyser : public Processor<juce::AudioBuffer<float>&>
{
public:
    enum Band { sub = 0, low, high, numBands };
    static constexpr float floorDb = -96.0f;

    explicit BandLevelAnalyser (juce::AudioProcessorValueTreeState&) {}
    void prepare (const juce::dsp::ProcessSpec&) override {}
    void process (juce::AudioBuffer<float>&, int) override {}
    // The floor for each band, whatever audio was processed.
    float getLevelDb (Band) const noexcept { return floorDb; }
};

// Owns no thread, so stopThread has nothing to wait for and isThreadRunning stays false even after
// prepare.
class SpectrumProcessor
{
public:
    explicit SpectrumProcessor (int) {}
    void prepare (double, int) {}
    void processBlock (const juce::AudioBuffer<float>&, int) noexcept {}
    void stopThread (int) {}
    bool isThreadRunning() const noexcept { return false; }
};
} // namespace vandrelith::dsp::core::standin
