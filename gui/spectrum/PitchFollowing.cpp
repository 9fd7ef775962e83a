/*
 * Picks the frequency at which a pitch-following curve is drawn: target() gives the tracked or
 * fallback value, and apply() shifts a tracked one by an offset change the tracking has not
 * followed yet.
 */
#include "gui/spectrum/PitchFollowing.h"

#include <cmath>

namespace vandrelith
{
TrackedFrequency::TrackedFrequency (juce::AudioProcessorValueTreeState& parameters, const juce::String& autoFreqId,
                                    const juce::String& fallbackId, const std::atomic<float>& trackedHz)
    : autoFrequency (parameters, autoFreqId, 0.0f), fallback (parameters, fallbackId, 20.0f), tracked (trackedHz)
{
}

float TrackedFrequency::target() const noexcept
{
    if (! isAuto())
        return fallback.get();

    const auto hz = tracked.load (std::memory_order_relaxed);
    return hz > 0.0f ? hz : 20.0f;
}

float OffsetPreview::apply (float target, float offset) noexcept
{
    if (lastAutoHz <= 0.0f)
    {
        lastAutoHz = target;
        lastOffset = offset;
        return target;
    }

    const auto trackedMoved = std::abs (12.0f * std::log2 (target / juce::jmax (1.0f, lastAutoHz))) > 0.1f;
    const auto offsetUnchanged = std::abs (offset - lastOffset) < 0.001f;

    if (trackedMoved || offsetUnchanged)
    {
        lastAutoHz = target;
        lastOffset = offset;
        return target;
    }

    // The stored pair stays as it is, so repeated calls do not add up: 100 Hz with the offset
    // moved from 0 to 12 gives 200 Hz each time.
    return juce::jlimit (20.0f, 20000.0f, lastAutoHz * std::exp2 ((offset - lastOffset) / 12.0f));
}
} // namespace vandrelith
