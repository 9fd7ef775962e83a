/*
 * Runs one high-pass filter per channel, all sharing a single coefficients object. prepare sets
 * the cutoff for the given rate and matches the number of filters to the channels, so it must come
 * before process.
 */
#include "dsp/stm/DCFilter.h"

namespace stm
{
DCFilter::DCFilter() : coefficients (new juce::dsp::IIR::Coefficients<float>()) {}

// Writes the new values into the shared object instead of replacing it, so filters kept from an
// earlier prepare follow the new rate.
void DCFilter::prepare (const juce::dsp::ProcessSpec& spec)
{
    *coefficients = *juce::dsp::IIR::Coefficients<float>::makeFirstOrderHighPass (spec.sampleRate, 20.0f);

    const auto channels = (int) spec.numChannels;
    while (filters.size() > channels)
        filters.removeLast();
    while (filters.size() < channels)
        filters.add (new juce::dsp::IIR::Filter<float> (coefficients));

    for (auto* filter : filters)
        filter->reset();
}

void DCFilter::process (const juce::dsp::ProcessContextReplacing<float>& context)
{
    auto& block = context.getOutputBlock();
    // Channels beyond the prepared count pass through unfiltered.
    const auto channels = juce::jmin ((int) block.getNumChannels(), filters.size());

    for (int c = 0; c < channels; ++c)
    {
        auto channelBlock = block.getSingleChannelBlock ((size_t) c);
        juce::dsp::ProcessContextReplacing<float> channelContext (channelBlock);
        channelContext.isBypassed = context.isBypassed;
        filters[c]->process (channelContext);
        filters[c]->snapToZero();
    }
}

void DCFilter::reset()
{
    for (auto* filter : filters)
        filter->reset();
}
} // namespace stm
