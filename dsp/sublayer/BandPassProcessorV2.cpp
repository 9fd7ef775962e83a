/*
 * Filters one sample at a time through a cascade of band-pass stages, then makes up the gain lost
 * at the centre. The setters store values and raise recalculate; processSample updates cutoffs and
 * compensation target before filtering, so several changes between two samples cost one update.
 * Stage weights and compensation glide with the shared rampCoefficient, which is 0 until prepare
 * has run, while prepare and reset make them jump to their targets.
 */
#include "dsp/sublayer/BandPassProcessorV2.h"

#include <cmath>

namespace vandrelith::dsp::sublayer
{
namespace
{
constexpr float lowestEdge = 25.0f;

float fourthPower (float x) noexcept
{
    const auto squared = x * x;
    return squared * squared;
}
} // namespace

BandPassProcessorV2::BandPassProcessorV2()
{
    for (auto& stage : stages)
    {
        stage.highPass.setType (juce::dsp::LinkwitzRileyFilterType::highpass);
        stage.lowPass.setType (juce::dsp::LinkwitzRileyFilterType::lowpass);
    }

    for (size_t k = 0; k < (size_t) maxOrder; ++k)
        weightCurrent[k] = weightTarget[k] = (int) k < order ? 1.0f : 0.0f;
}

void BandPassProcessorV2::prepare (double newSampleRate, int maximumBlockSize)
{
    sampleRate = newSampleRate;
    // One-pole coefficient with a 10 ms time constant: about 0.00208 at 48 kHz, so a glide covers
    // 63 % of its distance in 480 samples.
    rampCoefficient = (float) (1.0 - std::exp (-1.0 / (0.01 * sampleRate)));

    const juce::dsp::ProcessSpec mono { sampleRate, (juce::uint32) juce::jmax (1, maximumBlockSize), 1 };
    for (auto& stage : stages)
    {
        stage.highPass.prepare (mono);
        stage.lowPass.prepare (mono);
    }

    recomputeEdges();
    updateFilters();
    // updateFilters has just cleared this flag; setting it again lets the next update snap the
    // compensation to its target instead of gliding there.
    firstUpdate = true;
    compensationCurrent = compensationTarget;
    weightCurrent = weightTarget;
}

void BandPassProcessorV2::reset() noexcept
{
    for (auto& stage : stages)
    {
        stage.highPass.reset();
        stage.lowPass.reset();
    }

    weightCurrent = weightTarget;
    compensationCurrent = compensationTarget;
    centre = -1.0f;
    firstUpdate = true;
}

void BandPassProcessorV2::setOrder (int newOrder) noexcept
{
    newOrder = juce::jlimit (1, maxOrder, newOrder);
    if (newOrder == order)
        return;

    order = newOrder;
    for (size_t k = 0; k < (size_t) maxOrder; ++k)
        weightTarget[k] = (int) k < order ? 1.0f : 0.0f;
    recalculate = true;
}

void BandPassProcessorV2::setCentre (float centreHz) noexcept
{
    centre = centreHz;
    recomputeEdges();
}

void BandPassProcessorV2::setWidths (float lowWidthHz, float highWidthHz) noexcept
{
    widthLow = lowWidthHz;
    widthHigh = highWidthHz;
    recomputeEdges();
}

void BandPassProcessorV2::recomputeEdges() noexcept
{
    const auto ceiling = (float) (0.45 * sampleRate);

    lowEdge = centre - widthLow;
    if (lowEdge < lowestEdge)
        lowEdge = lowestEdge;
    else if (lowEdge > ceiling)
        lowEdge = ceiling;

    highEdge = centre + widthHigh;
    // With an unset centre of -1 and widths of 20 Hz, the low edge is raised from -21 to 25 and
    // the high edge from 19 to 26, so the edges never cross.
    if (lowEdge + 1.0f > highEdge)
        highEdge = lowEdge + 1.0f;
    else if (highEdge > ceiling)
        highEdge = ceiling;

    recalculate = true;
}

float BandPassProcessorV2::compensationFor (float centreHz, float lowEdgeHz, float highEdgeHz, int stageCount) noexcept
{
    // A fourth-order Linkwitz-Riley high-pass has magnitude r^4 / (1 + r^4) at r times its cutoff,
    // the low-pass 1 / (1 + r^4). For a centre of 60 Hz between 40 and 80 Hz, one stage gives
    // 0.835 * 0.760 = 0.634 and a gain of 1.58; four stages give 0.162 and 6.18.
    const auto low = fourthPower (centreHz / lowEdgeHz);
    const auto high = fourthPower (centreHz / highEdgeHz);
    const auto magnitude = std::pow (low / (1.0f + low) * (1.0f / (1.0f + high)), (float) stageCount);
    return magnitude > 0.0f ? std::min (maximumCompensation, 1.0f / magnitude) : maximumCompensation;
}

void BandPassProcessorV2::updateFilters() noexcept
{
    for (auto& stage : stages)
    {
        stage.highPass.setCutoffFrequency (lowEdge);
        stage.lowPass.setCutoffFrequency (highEdge);
    }

    recalculate = false;
    compensationTarget = compensationOn ? compensationFor (centre, lowEdge, highEdge, order) : 1.0f;

    if (firstUpdate)
    {
        compensationCurrent = compensationTarget;
        firstUpdate = false;
    }
}

float BandPassProcessorV2::processSample (float x) noexcept
{
    if (recalculate)
        updateFilters();

    auto u = x;
    for (size_t k = 0; k < (size_t) maxOrder; ++k)
    {
        using Type = filters::LinkwitzRileyFilter::Type;
        // Stages with weight 0 are filtered too, so their state follows the signal and a later
        // fade-in starts from settled filters; a zero weight hands u on unchanged.
        const auto y = stages[k].lowPass.processSampleAs<Type::lowpass> (0, stages[k].highPass.processSampleAs<Type::highpass> (0, u));
        weightCurrent[k] += (weightTarget[k] - weightCurrent[k]) * rampCoefficient;
        u = weightCurrent[k] * y + (1.0f - weightCurrent[k]) * u;
    }

    if (! compensationOn)
        return u;

    compensationCurrent += (compensationTarget - compensationCurrent) * rampCoefficient;
    return u * compensationCurrent;
}
} // namespace vandrelith::dsp::sublayer
