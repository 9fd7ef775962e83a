#pragma once

#include <juce_dsp/juce_dsp.h>

#include <vector>

namespace vandrelith::dsp::saturation
{
/** Half-band polyphase IIR oversampler (order 0, 1, 2 = factor 1, 2, 4) at maximum quality with
    fractional latency; getLatencyInSamples is the up-and-down delay at low frequencies. Sample for
    sample the framework's oversampler of that design (same filters, same arithmetic in the same
    order), with two channels filtered side by side. initProcessing allocates; the rest never does. */
class Oversampling
{
public:
    using FilterType = juce::dsp::Oversampling<float>::FilterType;

    /** The filter type is accepted for symmetry with the framework class; the design is always
        the half-band polyphase IIR. */
    Oversampling (int numChannels, int order, FilterType type = FilterType::filterHalfBandPolyphaseIIR);

    void initProcessing (int maximumBlockSize);
    void reset() noexcept;

    juce::dsp::AudioBlock<float> processSamplesUp (const juce::dsp::AudioBlock<const float>& block) noexcept;
    void processSamplesDown (juce::dsp::AudioBlock<float>& block) noexcept;

    /** Up and straight back down, in place: the signal delayed (and band-limited) exactly as a
        processed leg would be. */
    void processUpAndDown (juce::dsp::AudioBlock<float> block) noexcept;

    float getLatencyInSamples() const noexcept { return latency; }
    int getFactor() const noexcept { return 1 << order; }
    int getOrder() const noexcept { return order; }
    int getNumChannels() const noexcept { return numChannels; }

private:
    /** One factor-of-two stage: all-pass cascades on a direct and a delayed path, each way. */
    struct Stage
    {
        struct Path
        {
            std::vector<float> coefficients; // the direct path's, then the delayed path's
        };

        Path up, down;
        juce::AudioBuffer<float> buffer; // this stage's output going up, its input coming down
        juce::AudioBuffer<float> upState, downState;
        std::vector<float> downDelay;

        void processUp (const juce::dsp::AudioBlock<const float>& input) noexcept;
        void processDown (juce::dsp::AudioBlock<float>& output) noexcept;
        void reset() noexcept;
    };

    juce::dsp::AudioBlock<float> stageOutput (size_t stage, size_t numSamples) noexcept;

    std::vector<Stage> stages;
    juce::AudioBuffer<float> passThrough; // order 0: the block is copied up and back down
    float latency = 0.0f;
    int numChannels;
    int order;
    bool ready = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Oversampling)
};
} // namespace vandrelith::dsp::saturation
