#pragma once

#include <juce_dsp/juce_dsp.h>

#include <vector>

namespace vandrelith::dsp::filters
{
/** Runs a per-sample recursion over every channel of a block in place, two channels side by side:
    their recursions are independent, so one runs while the other waits on its previous sample.
    Each channel sees exactly the sequence of steps it would see alone. step (state, x) returns y. */
template <typename State, typename Step>
void processInChannelPairs (juce::dsp::AudioBlock<float>& block, std::vector<State>& states, Step&& step) noexcept
{
    const auto numSamples = block.getNumSamples();
    const auto numChannels = block.getNumChannels();
    size_t channel = 0;

    for (; channel + 1 < numChannels; channel += 2)
    {
        auto* first = block.getChannelPointer (channel);
        auto* second = block.getChannelPointer (channel + 1);
        auto firstState = states[channel];
        auto secondState = states[channel + 1];
        for (size_t i = 0; i < numSamples; ++i)
        {
            first[i] = step (firstState, first[i]);
            second[i] = step (secondState, second[i]);
        }
        states[channel] = firstState;
        states[channel + 1] = secondState;
    }

    if (channel < numChannels)
    {
        auto* samples = block.getChannelPointer (channel);
        auto state = states[channel];
        for (size_t i = 0; i < numSamples; ++i)
            samples[i] = step (state, samples[i]);
        states[channel] = state;
    }
}
} // namespace vandrelith::dsp::filters
