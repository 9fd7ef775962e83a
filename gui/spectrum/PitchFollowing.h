#pragma once

#include "gui/spectrum/CurveSupport.h"

namespace vandrelith
{
/** Where a pitch-following module sits: with its auto-frequency parameter on, the frequency the
    audio side tracks for it (20 Hz while it tracks nothing), else its fallback frequency. */
class TrackedFrequency
{
public:
    TrackedFrequency (juce::AudioProcessorValueTreeState& parameters, const juce::String& autoFreqId,
                      const juce::String& fallbackId, const std::atomic<float>& trackedHz);

    bool isAuto() const noexcept { return autoFrequency.get() > 0.5f; }
    float target() const noexcept;

private:
    ParameterValue autoFrequency, fallback;
    const std::atomic<float>& tracked;
};

/** Lets a curve move with its tracking offset at once, before the tracked frequency (which the audio
    side smooths) has followed: while the tracked frequency stays put and the offset changes, the
    target is the last tracked frequency moved by the change in semitones. */
struct OffsetPreview
{
    /** The target to draw, given the tracked target and the current offset in semitones. */
    float apply (float target, float offsetSemitones) noexcept;

    float lastAutoHz = 0.0f;
    float lastOffset = 0.0f;
};
} // namespace vandrelith
