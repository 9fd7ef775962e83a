/*
 * Runs a saturation curve in place over an audio block: process walks the channels one after
 * another and hands each sample to the derived class's saturateSample.
 */
#pragma once

#include <juce_dsp/juce_dsp.h>

namespace stm
{
/** A memoryless saturator: process replaces every sample of every channel by saturateSample. */
class SaturatorBase : private juce::dsp::ProcessorBase
{
public:
    ~SaturatorBase() override = default;

    void prepare (const juce::dsp::ProcessSpec&) override {}

    void process (const juce::dsp::ProcessContextReplacing<float>& context) override
    {
        auto& block = context.getOutputBlock();
        for (size_t c = 0; c < block.getNumChannels(); ++c)
        {
            auto* samples = block.getChannelPointer (c);
            for (size_t i = 0; i < block.getNumSamples(); ++i)
                samples[i] = saturateSample (samples[i]);
        }
    }

    void reset() override {}

    // Gets no channel index, so state kept between calls would be shared by all channels.
    virtual float saturateSample (float x) noexcept = 0;
};
} // namespace stm
