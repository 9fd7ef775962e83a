#pragma once

#include <juce_dsp/juce_dsp.h>

#include <memory>

namespace vandrelith::dsp::saturation
{
/** Half-band polyphase IIR oversampler (order 0, 1, 2 = factor 1, 2, 4) at maximum quality with
    fractional latency; getLatencyInSamples is the up-and-down delay at low frequencies. */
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

    float getLatencyInSamples() const noexcept { return oversampler->getLatencyInSamples(); }
    int getFactor() const noexcept { return (int) oversampler->getOversamplingFactor(); }
    int getOrder() const noexcept { return order; }
    int getNumChannels() const noexcept { return numChannels; }

private:
    std::unique_ptr<juce::dsp::Oversampling<float>> oversampler;
    int numChannels;
    int order;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Oversampling)
};
} // namespace vandrelith::dsp::saturation
