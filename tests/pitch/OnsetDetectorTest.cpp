/*
 * Feeds synthetic signals to OnsetDetector sample by sample and checks where it reports sound
 * after silence and where it reports strikes. onsetsOf runs a freshly prepared detector over a
 * whole signal, so its calls share no state, and strikes builds the clicked tone for the counting
 * test. The last test drives one detector directly, because it checks what prepare and reset leave
 * behind.
 */
#include "pitch/OnsetDetector.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

namespace
{
constexpr double sampleRate = 44100.0;

using Onset = OnsetDetector::Onset;

/** Sample indices of every onset of the given kind over a signal. */
std::vector<int> onsetsOf (const std::vector<float>& signal, Onset kind)
{
    OnsetDetector detector;
    detector.prepare (sampleRate);
    std::vector<int> found;
    for (size_t i = 0; i < signal.size(); ++i)
        if (detector.process (signal[i]) == kind)
            found.push_back ((int) i);
    return found;
}

/** A quiet steady tone with a click every spacing seconds from 0.1 s on. */
std::vector<float> strikes (double spacingSeconds, float clickLevel, double seconds = 1.0)
{
    std::vector<float> signal ((size_t) (seconds * sampleRate));
    for (size_t i = 0; i < signal.size(); ++i)
        signal[i] = 0.02f * (float) std::sin (juce::MathConstants<double>::twoPi * 110.0 * (double) i / sampleRate);

    // A click replaces one sample of the tone. Over one second, 70 ms spacing puts 13 clicks at
    // 0.1 to 0.94 s, and 40 ms puts 23 at 0.1 to 0.98 s, of which every other one makes 12.
    for (double t = 0.1; t < seconds; t += spacingSeconds)
        signal[(size_t) (t * sampleRate)] = clickLevel;

    return signal;
}
} // namespace

TEST (OnsetDetector, SoundAfterSilenceIsOneOnsetAtTheThreshold)
{
    std::vector<float> signal ((size_t) sampleRate, 0.0f);
    std::fill (signal.begin() + 1000, signal.begin() + 1010, 0.0029f); // below the threshold
    // 0.003 itself must count, and on its very first sample, so the expected index is exactly
    // 20000.
    std::fill (signal.begin() + 20000, signal.end(), 0.003f);

    EXPECT_EQ (onsetsOf (signal, Onset::afterSilence), std::vector<int> { 20000 });
    EXPECT_TRUE (onsetsOf (signal, Onset::transient).empty());

    // A sound that fades below the threshold and returns is a new note after silence.
    std::fill (signal.begin() + 30000, signal.begin() + 40000, 0.0f);
    EXPECT_EQ (onsetsOf (signal, Onset::afterSilence), (std::vector<int> { 20000, 40000 }));

    // The sign plays no part: the level follows the magnitude.
    for (auto& sample : signal)
        sample = -sample;
    EXPECT_EQ (onsetsOf (signal, Onset::afterSilence), (std::vector<int> { 20000, 40000 }));
}

TEST (OnsetDetector, StrikesCountWhenStrongEnoughAndAtLeast60MillisecondsApart)
{
    struct Case
    {
        const char* name;
        double spacing;
        float click;
        int expected;
    };
    const Case cases[] = {
        { "every 70 ms", 0.07, 0.5f, 13 },
        { "every 40 ms: every other one", 0.04, 0.5f, 12 },
        { "below the strike level", 0.07, 0.009f, 0 },
        { "not twice the smoothed level", 0.07, 0.025f, 0 },
    };

    for (const auto& c : cases)
        EXPECT_EQ ((int) onsetsOf (strikes (c.spacing, c.click), Onset::transient).size(), c.expected) << c.name;
}

TEST (OnsetDetector, ResetReturnsToSilence)
{
    OnsetDetector detector;
    // The gap is 60 ms in samples: 0.06 * 44100 = 2646.
    for (const auto& [rate, gap] : { std::pair { 44100.0, 2646 }, { 48000.0, 2880 }, { 96000.0, 5760 }, { 22050.0, 1323 } })
    {
        detector.prepare (rate);
        EXPECT_EQ (detector.getMinimumGap(), gap) << rate;
    }

    detector.prepare (sampleRate);
    EXPECT_EQ (detector.process (0.5f), Onset::afterSilence);
    EXPECT_FALSE (detector.isSilent());

    // The detector has just heard sound, so a second afterSilence for the same input proves that
    // reset cleared its state.
    detector.reset();
    EXPECT_TRUE (detector.isSilent());
    EXPECT_EQ (detector.process (0.5f), Onset::afterSilence);
}
