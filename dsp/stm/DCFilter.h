#pragma once

#include <juce_dsp/juce_dsp.h>

namespace stm
{
/** First-order 20 Hz high-pass per channel that removes the offset asymmetric saturation adds.
    Tiny state values snap to zero so the filter never runs on denormals. */
class DCFilter : private juce::dsp::ProcessorBase
{
public:
    DCFilter();
    ~DCFilter() override = default;

    void prepare (const juce::dsp::ProcessSpec& spec) override;
    void process (const juce::dsp::ProcessContextReplacing<float>& context) override;
    void reset() override;

private:
    juce::dsp::IIR::Coefficients<float>::Ptr coefficients;
    juce::OwnedArray<juce::dsp::IIR::Filter<float>> filters;
};
} // namespace stm
