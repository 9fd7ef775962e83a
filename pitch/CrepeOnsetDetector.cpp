/*
 * Follows the signal with two decaying peaks and one smoothed average, and compares them on each
 * sample to tell a start after silence from a strike over existing sound. prepare must come first,
 * as it sets the rates that process relies on.
 */
#include "pitch/CrepeOnsetDetector.h"

#include <algorithm>
#include <cmath>

void CrepeOnsetDetector::prepare (double sampleRate) noexcept
{
    const auto fs = (float) sampleRate;
    levelDecay = std::exp (-1.0f / (0.05f * fs));
    fastDecay = std::exp (-1.0f / (0.005f * fs));
    slowAttack = 1.0f - std::exp (-1.0f / (0.02f * fs));
    slowRelease = 1.0f - std::exp (-1.0f / (0.2f * fs));
    minimumGap = (std::int64_t) (0.06 * (double) fs);
    reset();
}

void CrepeOnsetDetector::reset() noexcept
{
    level = fast = slow = 0.0f;
    silent = true;
    samplesSinceOnset = 0;
}

CrepeOnsetDetector::Onset CrepeOnsetDetector::process (float x) noexcept
{
    level = std::max (level * levelDecay, x);
    const auto afterSilence = level >= silenceThreshold && silent;
    silent = level < silenceThreshold;

    fast = std::max (fast * fastDecay, x);
    // The strike test uses the average from before this sample; otherwise the strike would raise
    // the level it is measured against.
    const auto previousSlow = slow;
    slow += (x - slow) * (x > slow ? slowAttack : slowRelease);

    ++samplesSinceOnset;

    if (afterSilence)
    {
        samplesSinceOnset = 0;
        return Onset::afterSilence;
    }

    if (level >= silenceThreshold && fast > 2.0f * previousSlow && fast > minimumStrikePeak
        && (std::int64_t) samplesSinceOnset >= minimumGap)
    {
        samplesSinceOnset = 0;
        return Onset::transient;
    }

    return Onset::none;
}
