#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

/** Finds where a new note starts in a mono signal: a sound after silence (the peak level rises to
    0.003, about -50 dB, from below), or a strike whose fast peak jumps above twice the smoothed
    level. Strikes closer than 60 ms count once. The pitch model drops the window it was building
    on an onset; the sub-layer shifter restarts or re-centres its taps. Audio thread only; prepare
    sets the time constants for a sample rate, nothing allocates. */
class OnsetDetector
{
public:
    enum class Onset
    {
        none,
        afterSilence, // the level rose from below the silence threshold
        transient     // a strike on top of sound
    };

    static constexpr float silenceThreshold = 0.003f;
    static constexpr float minimumStrikePeak = 0.01f;

    void prepare (double sampleRate) noexcept
    {
        const auto fs = (float) sampleRate;
        levelDecay = std::exp (-1.0f / (0.05f * fs));
        fastDecay = std::exp (-1.0f / (0.005f * fs));
        slowAttack = 1.0f - std::exp (-1.0f / (0.02f * fs));
        slowRelease = 1.0f - std::exp (-1.0f / (0.2f * fs));
        minimumGap = (std::int64_t) (0.06 * (double) fs);
        reset();
    }

    /** Back to silence: levels 0, silent, no onset seen. */
    void reset() noexcept
    {
        level = fast = slow = 0.0f;
        silent = true;
        samplesSinceOnset = 0;
    }

    /** Follows one sample and says whether a new note starts here. */
    Onset process (float sample) noexcept
    {
        const auto x = std::abs (sample);

        level = std::max (level * levelDecay, x);
        const auto afterSilence = level >= silenceThreshold && silent;
        silent = level < silenceThreshold;

        fast = std::max (fast * fastDecay, x);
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

    bool isSilent() const noexcept { return silent; }
    std::int64_t getMinimumGap() const noexcept { return minimumGap; }

private:
    // Peak followers of 50 ms and 5 ms, and the smoothed level's rise (20 ms) and fall (200 ms) rates.
    float levelDecay = 0.0f;
    float fastDecay = 0.0f;
    float slowAttack = 0.0f;
    float slowRelease = 0.0f;
    std::int64_t minimumGap = 0;

    float level = 0.0f;
    float fast = 0.0f;
    float slow = 0.0f;
    bool silent = true;
    std::uint64_t samplesSinceOnset = 0;
};
