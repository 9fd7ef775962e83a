#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace vandrelith::dsp::sublayer
{
/** Finds the start of a sound in a mono signal: an onset after silence when the peak level rises to
    0.003 (about -50 dB) from below, and a transient onset when a fast peak follower jumps over twice
    a slow average, no sooner than 60 ms after the previous onset. Audio thread only. */
class OnsetDetector
{
public:
    enum class Onset
    {
        none,
        transient,
        afterSilence
    };

    static constexpr float silenceLevel = 0.003f;
    static constexpr float transientFloor = 0.01f;

    void prepare (double sampleRate) noexcept
    {
        const auto fs = (float) sampleRate;
        levelDecay = std::exp (-1.0f / (0.05f * fs));
        fastDecay = std::exp (-1.0f / (0.005f * fs));
        slowAttack = 1.0f - std::exp (-1.0f / (0.02f * fs));
        slowRelease = 1.0f - std::exp (-1.0f / (0.2f * fs));
        minimumGap = (std::int64_t) (0.06f * fs);
        reset();
    }

    void reset() noexcept
    {
        level = fast = slow = 0.0f;
        silent = true;
        samplesSinceOnset = 0;
    }

    Onset process (float sample) noexcept
    {
        const auto x = std::abs (sample);

        level = std::max (level * levelDecay, x);
        const auto afterSilence = level >= silenceLevel && silent;
        silent = level < silenceLevel;

        fast = std::max (fast * fastDecay, x);
        const auto slowBefore = slow;
        slow += (x - slow) * (x > slow ? slowAttack : slowRelease);

        ++samplesSinceOnset;
        const auto transient = level >= silenceLevel && fast > 2.0f * slowBefore && fast > transientFloor
                            && samplesSinceOnset >= minimumGap;

        if (afterSilence || transient)
            samplesSinceOnset = 0;

        return afterSilence ? Onset::afterSilence : (transient ? Onset::transient : Onset::none);
    }

    bool isSilent() const noexcept { return silent; }
    std::int64_t getMinimumGap() const noexcept { return minimumGap; }

private:
    float levelDecay = 0.0f, fastDecay = 0.0f, slowAttack = 0.0f, slowRelease = 0.0f;
    std::int64_t minimumGap = 0;

    float level = 0.0f, fast = 0.0f, slow = 0.0f;
    bool silent = true;
    std::int64_t samplesSinceOnset = 0;
};
} // namespace vandrelith::dsp::sublayer
