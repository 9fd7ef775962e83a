#include "dsp/sublayer/SubDryAllpass.h"

#include <cmath>

namespace vandrelith::dsp::sublayer
{
namespace
{
constexpr float lowestEdge = 25.0f;
constexpr float edgeTolerance = 1.0f;
constexpr float silentWeight = 0.0001f;
constexpr auto allpass = filters::LinkwitzRileyFilter::Type::allpass;
} // namespace

SubDryAllpass::SubDryAllpass()
{
    for (auto* set : { &lowEdgeFilters, &highEdgeFilters })
        for (auto& filter : *set)
            filter.setType (juce::dsp::LinkwitzRileyFilterType::allpass);
}

void SubDryAllpass::prepare (double newSampleRate, int maximumBlockSize, int newNumChannels)
{
    sampleRate = newSampleRate;
    numChannels = newNumChannels < 2 ? 1 : 2;
    rampCoefficient = (float) (1.0 - std::exp (-1.0 / (sampleRate * (double) 0.010000001f)));

    const juce::dsp::ProcessSpec spec { sampleRate, (juce::uint32) juce::jmax (1, maximumBlockSize), (juce::uint32) numChannels };
    for (auto* set : { &lowEdgeFilters, &highEdgeFilters })
        for (auto& filter : *set)
        {
            filter.prepare (spec);
            filter.setType (juce::dsp::LinkwitzRileyFilterType::allpass);
        }

    reset();
}

void SubDryAllpass::reset() noexcept
{
    for (auto* set : { &lowEdgeFilters, &highEdgeFilters })
        for (auto& filter : *set)
            filter.reset();

    weights.fill (0.0f);
    lastLowEdge = lastHighEdge = -1.0f;
    firstCall = true;
}

void SubDryAllpass::process (juce::AudioBuffer<float>& buffer, std::span<const float> centreHz, const Settings& settings) noexcept
{
    enabled = settings.enabled;

    std::array<float, maxOrder> targets {};
    for (size_t k = 0; k < (size_t) maxOrder; ++k)
        targets[k] = enabled && (int) k < settings.order ? 1.0f : 0.0f;

    if (firstCall)
    {
        weights = targets;
        firstCall = false;
    }

    const auto numSamples = (int) std::min ((size_t) buffer.getNumSamples(), centreHz.size());
    const auto channels = std::min (numChannels, buffer.getNumChannels());
    if (numSamples <= 0 || channels <= 0)
        return;

    const auto ceiling = (float) (0.45 * sampleRate);
    std::array<float*, maxChannels> data {};
    for (int c = 0; c < channels; ++c)
        data[(size_t) c] = buffer.getWritePointer (c);

    for (int i = 0; i < numSamples; ++i)
    {
        auto low = centreHz[(size_t) i] - settings.widthLow;
        if (low < lowestEdge)
            low = lowestEdge;
        else if (low > ceiling)
            low = ceiling;

        if (std::abs (low - lastLowEdge) > edgeTolerance)
        {
            for (auto& filter : lowEdgeFilters)
                filter.setCutoffFrequency (low);
            lastLowEdge = low;
        }

        auto high = centreHz[(size_t) i] + settings.widthHigh;
        if (high < low + 1.0f)
            high = low + 1.0f;
        else if (high > ceiling)
            high = ceiling;

        if (std::abs (high - lastHighEdge) > edgeTolerance)
        {
            for (auto& filter : highEdgeFilters)
                filter.setCutoffFrequency (high);
            lastHighEdge = high;
        }

        for (size_t k = 0; k < (size_t) maxOrder; ++k)
        {
            weights[k] += (targets[k] - weights[k]) * rampCoefficient;
            if (! enabled && weights[k] < silentWeight)
                weights[k] = 0.0f;
        }

        for (int c = 0; c < channels; ++c)
        {
            auto& sample = data[(size_t) c][i];
            auto turned = sample;
            auto blended = sample;
            for (size_t k = 0; k < (size_t) maxOrder; ++k)
            {
                turned = highEdgeFilters[k].processSampleAs<allpass> (c, lowEdgeFilters[k].processSampleAs<allpass> (c, turned));
                blended = weights[k] * turned + (1.0f - weights[k]) * blended;
            }
            sample = blended;
        }
    }
}
} // namespace vandrelith::dsp::sublayer
