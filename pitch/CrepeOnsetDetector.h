#pragma once

#include <cstdint>

/** Finds where a new note starts in the undelayed mono signal, so the pitch model can drop the
    window it was building and listen to the new note at once: a sound after silence, or a strike
    whose fast peak jumps above twice the smoothed level. Strikes closer than 60 ms count once.
    Audio thread only; prepare sets the time constants for a sample rate, nothing allocates. */
class CrepeOnsetDetector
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

    void prepare (double sampleRate) noexcept;
    /** Back to silence: levels 0, silent, no onset seen. */
    void reset() noexcept;

    /** Follows one sample's magnitude and says whether a new note starts here. */
    Onset process (float magnitude) noexcept;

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
