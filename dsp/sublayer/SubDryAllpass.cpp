/*
 * Runs the signal through a cascade of all-pass pairs, one filter per band edge, and fades between
 * the outputs of successive stages. process works in chunks: it first derives edges, cutoff
 * changes and stage weights for each sample, then lets runStage take one stage at a time over the
 * whole chunk. All stages run whatever the order or enabled setting, so their filter states stay
 * current and only the weights decide what is heard. Filter states, weights and last edges carry
 * over between chunks and blocks until reset.
 */
#include "dsp/sublayer/SubDryAllpass.h"

#include <algorithm>
#include <cmath>

namespace vandrelith::dsp::sublayer
{
namespace
{
constexpr float lowestCaptureEdge = 25.0f;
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
    // One-pole coefficient with a 10 ms time constant, about 0.0021 at 48 kHz. A weight falling
    // from 1 needs roughly nine time constants to pass below silentWeight.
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
    // No clamped edge comes near -1, so the first sample after a reset records a change for both
    // edges and sets the filters.
    lastLowEdge = lastHighEdge = -1.0f;
    firstCall = true;
}

void SubDryAllpass::process (juce::AudioBuffer<float>& buffer, std::span<const float> centreHz, const Settings& settings) noexcept
{
    enabled = settings.enabled;

    std::array<float, maxOrder> targets {};
    for (size_t k = 0; k < (size_t) maxOrder; ++k)
        targets[k] = enabled && (int) k < settings.order ? 1.0f : 0.0f;

    // The first call after a reset takes the target weights directly, with no fade-in.
    if (firstCall)
    {
        weights = targets;
        firstCall = false;
    }

    // Samples past the end of centreHz and channels beyond the prepared count are left as they
    // are.
    const auto numSamples = (int) std::min ((size_t) buffer.getNumSamples(), centreHz.size());
    const auto channels = std::min (numChannels, buffer.getNumChannels());
    if (numSamples <= 0 || channels <= 0)
        return;

    const auto ceiling = (float) (0.45 * sampleRate);

    for (int start = 0; start < numSamples; start += chunkSize)
    {
        const auto length = std::min (chunkSize, numSamples - start);
        Chunk chunk;

        // The edges, the cutoff changes they cause and the stage weights, sample by sample.
        for (int i = 0; i < length; ++i)
        {
            const auto centre = centreHz[(size_t) (start + i)];
            auto low = centre - settings.widthLow;
            if (low < lowestCaptureEdge)
                low = lowestCaptureEdge;
            else if (low > ceiling)
                low = ceiling;

            // Compares with the last cutoff applied, not the previous sample, so slow drift still
            // adds up to a change: from 50 Hz, 50.8 is ignored and 51.2 is taken. At most one
            // change per sample is added, which keeps the list within its chunkSize entries.
            if (std::abs (low - lastLowEdge) > edgeTolerance)
            {
                chunk.lowChanges.add (i, low);
                lastLowEdge = low;
            }

            auto high = centre + settings.widthHigh;
            // Keeps the band at least 1 Hz wide when the low edge is pinned: centre 10 with widths
            // of 10 gives low 25 and high 26, not 20.
            if (high < low + 1.0f)
                high = low + 1.0f;
            else if (high > ceiling)
                high = ceiling;

            if (std::abs (high - lastHighEdge) > edgeTolerance)
            {
                chunk.highChanges.add (i, high);
                lastHighEdge = high;
            }

            for (size_t k = 0; k < (size_t) maxOrder; ++k)
            {
                weights[k] += (targets[k] - weights[k]) * rampCoefficient;
                // An exponential fade only approaches zero, so the tail is cut here; at weight 0
                // the blend returns its input unchanged.
                if (! enabled && weights[k] < silentWeight)
                    weights[k] = 0.0f;
                chunk.weights[k][(size_t) i] = weights[k];
            }
        }

        for (int c = 0; c < channels; ++c)
        {
            const auto* samples = buffer.getReadPointer (c, start);
            // Both start as the input: turned feeds the cascade, while blended is the result for
            // zero stages.
            std::copy (samples, samples + length, chunk.turned[(size_t) c].begin());
            std::copy (samples, samples + length, chunk.blended[(size_t) c].begin());
        }

        // Stage by stage over the chunk: each filter sees the same inputs and cutoffs at the same
        // samples as in a sample-by-sample cascade, while the recursions of neighbouring samples,
        // of the two edges and of the channels overlap.
        for (size_t k = 0; k < (size_t) maxOrder; ++k)
        {
            if (channels == 2)
                runStage<2> (k, chunk, length);
            else
                runStage<1> (k, chunk, length);
        }

        for (int c = 0; c < channels; ++c)
            std::copy (chunk.blended[(size_t) c].begin(), chunk.blended[(size_t) c].begin() + length, buffer.getWritePointer (c, start));
    }
}

// Replays the chunk's full list of cutoff changes on this stage's own two filters. Stages must run
// in ascending order, because turned and blended arrive holding the results of the stage before.
template <int channels>
void SubDryAllpass::runStage (size_t k, Chunk& chunk, int length) noexcept
{
    using Filter = filters::LinkwitzRileyFilter;
    auto& lowFilter = lowEdgeFilters[k];
    auto& highFilter = highEdgeFilters[k];
    const auto& stageWeights = chunk.weights[k];
    int nextLow = 0, nextHigh = 0;

    // The states stay in registers over the chunk; a cutoff change only swaps coefficients.
    auto low = lowFilter.getCoefficients();
    auto high = highFilter.getCoefficients();
    std::array<Filter::State, (size_t) channels> lowStates, highStates;
    for (int c = 0; c < channels; ++c)
    {
        lowStates[(size_t) c] = lowFilter.getState (c);
        highStates[(size_t) c] = highFilter.getState (c);
    }

    for (int i = 0; i < length; ++i)
    {
        // Changes are stored in sample order, so one index per edge is enough. The new
        // coefficients are copied before sample i is filtered.
        if (nextLow < chunk.lowChanges.size && chunk.lowChanges.at[(size_t) nextLow] == i)
        {
            lowFilter.setCutoffFrequency (chunk.lowChanges.hz[(size_t) nextLow++]);
            low = lowFilter.getCoefficients();
        }
        if (nextHigh < chunk.highChanges.size && chunk.highChanges.at[(size_t) nextHigh] == i)
        {
            highFilter.setCutoffFrequency (chunk.highChanges.hz[(size_t) nextHigh++]);
            high = highFilter.getCoefficients();
        }

        const auto w = stageWeights[(size_t) i];
        for (size_t c = 0; c < (size_t) channels; ++c)
        {
            auto& turned = chunk.turned[c][(size_t) i];
            auto& blended = chunk.blended[c][(size_t) i];
            turned = Filter::step<allpass> (high, highStates[c], Filter::step<allpass> (low, lowStates[c], turned));
            // With weights 1, 1, 0, 0 the result is the second stage's output, as the later stages
            // pass blended through. A weight of 0.25 with turned 0.4 and blended 0.8 gives 0.7.
            blended = w * turned + (1.0f - w) * blended;
        }
    }

    // The loop worked on copies, so the states go back for the next chunk to continue from.
    for (int c = 0; c < channels; ++c)
    {
        lowFilter.getState (c) = lowStates[(size_t) c];
        highFilter.getState (c) = highStates[(size_t) c];
    }
}
} // namespace vandrelith::dsp::sublayer
