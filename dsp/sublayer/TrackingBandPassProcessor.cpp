/*
 * Filters a copy of the generated signal with a band-pass whose centre follows the tracked pitch,
 * smoothed per sample. The result stays in the sub buffer, and the smoothed centre carries over
 * between blocks until reset.
 */
#include "dsp/sublayer/TrackingBandPassProcessor.h"

#include <cmath>

namespace vandrelith::dsp::sublayer
{
void TrackingBandPassProcessor::prepare (double newSampleRate, int maximumBlockSize)
{
    sampleRate = newSampleRate;
    sub.setSize (1, juce::jmax (1, maximumBlockSize), false, true, true);
    sub.clear();
    bandPass.prepare (sampleRate, maximumBlockSize);
}

void TrackingBandPassProcessor::reset() noexcept
{
    bandPass.reset();
    smoothedCentre = 0.0f;
    sub.clear();
}

void TrackingBandPassProcessor::setWidths (float lowWidthHz, float highWidthHz) noexcept
{
    // Each edge moves only when it differs by more than 0.5 Hz: from 10, a request for 10.4 is
    // ignored even if the other edge changes.
    if (std::abs (lowWidthHz - bandPass.getWidthLow()) > 0.5f || std::abs (highWidthHz - bandPass.getWidthHigh()) > 0.5f)
    {
        const auto low = std::abs (lowWidthHz - bandPass.getWidthLow()) > 0.5f ? lowWidthHz : bandPass.getWidthLow();
        const auto high = std::abs (highWidthHz - bandPass.getWidthHigh()) > 0.5f ? highWidthHz : bandPass.getWidthHigh();
        bandPass.setWidths (low, high);
    }
}

void TrackingBandPassProcessor::process (const float* generated, const analysis::PitchTracker& tracker,
                                         float smoothingCoefficient, float* centreHz, int numSamples) noexcept
{
    if (numSamples <= 0)
        return;

    auto* out = sub.getWritePointer (0);
    juce::FloatVectorOperations::copy (out, generated, numSamples);

    const auto ceiling = (float) (0.45 * sampleRate);

    for (int i = 0; i < numSamples; ++i)
    {
        const auto target = tracker.getPitchAtSample (PitchConsumer::SubLayer, i);
        // Zero means no centre yet, so the first pitch is taken at once instead of gliding up from
        // 0.
        const auto from = smoothedCentre > 0.0f ? smoothedCentre : target;
        smoothedCentre = from + (target - from) * smoothingCoefficient;

        const auto clamped = smoothedCentre < 20.0f ? 20.0f : std::min (smoothedCentre, ceiling);
        // The filter is retuned only for moves above 1 Hz, while centreHz receives the smoothed
        // value before clamping.
        if (std::abs (bandPass.getCentre() - clamped) > 1.0f)
            bandPass.setCentre (clamped);

        centreHz[i] = smoothedCentre;
        out[i] = bandPass.processSample (out[i]);
    }
}
} // namespace vandrelith::dsp::sublayer
