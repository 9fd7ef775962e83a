#include "dsp/sublayer/OctaveDivider.h"
#include "support/SpectrumProbe.h"

#include <gtest/gtest.h>

using vandrelith::dsp::sublayer::OctaveDivider;

TEST (OctaveDivider, repeatsEveryTwoOrFourInputPeriodsWithTheSignFlippedHalfWayThrough)
{
    // 120 Hz at 48 kHz: a whole number of samples per period, so the repetition is exact.
    constexpr double fs = 48000.0;
    constexpr int period = 400;
    struct Case { bool twoOctaves; int repeatPeriods; };
    const Case cases[] = { { false, 2 }, { true, 4 } };

    for (const auto& c : cases)
    {
        OctaveDivider divider;
        divider.prepare (fs);
        const auto input = spectrum::sine (120.0, fs, (int) fs);
        std::vector<float> out (input.size());
        divider.process (input.data(), out.data(), (int) input.size(), c.twoOctaves);

        const auto repeat = c.repeatPeriods * period;
        const auto half = repeat / 2;
        for (int i = (int) fs / 2; i + repeat < (int) out.size(); ++i)
        {
            ASSERT_NEAR (out[(size_t) (i + repeat)], out[(size_t) i], 1.0e-5f) << i;
            ASSERT_NEAR (out[(size_t) (i + half)], -out[(size_t) i], 1.0e-5f) << i;
        }

        // Every output sample is the input or its negative: the divider adds no delay.
        for (size_t i = 0; i < out.size(); ++i)
            ASSERT_EQ (std::abs (out[i]), std::abs (input[i]));

        const std::vector<float> settled (out.begin() + (long) fs / 2, out.end());
        EXPECT_GT (spectrum::amplitudeAt (settled, fs, 120.0 / c.repeatPeriods), 0.1) << c.twoOctaves;
    }
}

TEST (OctaveDivider, startsOverInPhaseWhenSoundReturnsAfterSilence)
{
    constexpr double fs = 48000.0;
    OctaveDivider divider;
    divider.prepare (fs);

    auto first = spectrum::sine (120.0, fs, 2100);
    divider.process (first.data(), first.data(), (int) first.size(), false);

    std::vector<float> silence ((size_t) fs, 0.0f);
    divider.process (silence.data(), silence.data(), (int) silence.size(), false);

    // After the gap the count restarts once the level opens the gate (within a few samples): the
    // first period keeps its sign, whatever the count was before.
    const auto again = spectrum::sine (120.0, fs, 800);
    std::vector<float> out (again.size());
    divider.process (again.data(), out.data(), (int) again.size(), false);
    for (size_t i = 8; i < 400; ++i)
        ASSERT_EQ (out[i], again[i]) << i;
}
