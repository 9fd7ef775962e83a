/*
 * Runs sines through the two-tap delay-line shifter and checks its lengths, its pitch, its
 * steadiness of level and its tap positions. A shifter has to be prepared for a rate and given a
 * shift before it processes, and it works in place on channel pointers with a start index and a
 * count. Two taps half a window apart are weighted by a window gain; splices, re-phasing and reset
 * move them, and the tests read their positions directly as well as the sound that results.
 */
#include "dsp/sublayer/Shifter.h"
#include "support/SpectrumProbe.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
// The signal is taken by value because the shifter overwrites it; the changed copy is returned, as
// long as the input and with the start-up still in it.
std::vector<float> shift (std::vector<float> signal, double sampleRate, float semitones)
{
    zorv::Shifter shifter;
    shifter.prepare (sampleRate, 1);
    shifter.setShiftTarget (semitones);
    float* channels[] = { signal.data() };
    shifter.process (channels, 0, (int) signal.size());
    return signal;
}
} // namespace

TEST (Shifter, lengthsFollowTheSinglePrecisionDurationsAtEveryRate)
{
    struct Case { double fs; int window, search, crossfade, ramp, maximumDelay; long warmUp; };
    // The lengths are not tidy roundings of a duration: at 48 kHz 80 ms would be 3840 samples and
    // 15 ms 720, but 3839 and 719 are expected, while the crossfade is exactly 480. Computing them
    // in another precision or rounding them can shift a value by one and fail here.
    const Case cases[] = {
        { 44100.0, 3527, 1234, 441, 661, 17861, 2205 },
        { 48000.0, 3839, 1344, 480, 719, 19441, 2400 },
        { 96000.0, 7679, 2688, 960, 1439, 38881, 4800 },
    };

    for (const auto& c : cases)
    {
        zorv::Shifter shifter;
        shifter.prepare (c.fs, 1);
        EXPECT_EQ (shifter.getWindowLength(), c.window) << c.fs;
        EXPECT_EQ (shifter.getSearchLength(), c.search) << c.fs;
        EXPECT_EQ (shifter.getCrossfadeLength(), c.crossfade) << c.fs;
        EXPECT_EQ (shifter.getShiftRampLength(), c.ramp) << c.fs;
        EXPECT_EQ (shifter.getMaximumDelay(), c.maximumDelay) << c.fs;
        EXPECT_EQ (shifter.getWarmUpLength(), c.warmUp) << c.fs;
    }
}

TEST (Shifter, transposesASineByTheShift)
{
    constexpr double fs = 48000.0;
    struct Case { float semitones; double inputHz; };
    const Case cases[] = {
        { -12.0f, 220.0 },
        { -24.0f, 440.0 },
        { -7.0f, 220.0 },
        { 5.0f, 220.0 },
    };

    for (const auto& c : cases)
    {
        const auto out = shift (spectrum::sine (c.inputHz, fs, (int) fs), fs, c.semitones);
        const std::vector<float> settled (out.begin() + (long) fs / 2, out.end());
        const auto expected = c.inputHz * std::exp2 (c.semitones / 12.0);
        // The search band moves with the target. For -12 semitones from 220 Hz it spans 66 to 176
        // Hz and leaves out the input frequency, so a leak of the input has to be caught by the
        // separate amplitude check at inputHz.
        EXPECT_NEAR (spectrum::strongestFrequency (settled, fs, 0.6 * expected, 1.6 * expected), expected, 1.0) << c.semitones;
        EXPECT_GT (spectrum::amplitudeAt (settled, fs, expected), 0.35) << c.semitones;
        EXPECT_LT (spectrum::amplitudeAt (settled, fs, c.inputHz), 0.05) << c.semitones;
    }
}

TEST (Shifter, atZeroSemitonesTheOutputIsTheInputHalfAWindowLate)
{
    constexpr double fs = 48000.0;
    const auto input = spectrum::sine (50.0, fs, 12000);
    zorv::Shifter shifter;
    shifter.prepare (fs, 1);
    shifter.setShiftTarget (0.0f);
    auto out = input;
    float* channels[] = { out.data() };
    shifter.process (channels, 0, (int) out.size());

    // Tap A sits at delay 0 with gain 0, tap B at W/2 with gain 1; nothing moves or splices.
    const auto halfWindow = 0.5 * shifter.getWindowLength();
    for (int i = 4000; i < 12000; i += 7)
    {
        // Half of 3839 is 1919.5 samples, so the output falls between input samples and is
        // compared with the formula, not with the input array. Being half a sample off would
        // change this sine by up to 0.0016, well beyond the tolerance.
        const auto expected = 0.5 * std::sin (2.0 * 3.141592653589793 * 50.0 * (i - halfWindow) / fs);
        ASSERT_NEAR (out[(size_t) i], expected, 1.0e-4) << i;
    }
    EXPECT_EQ (shifter.getTapPosition (0), 0.0f);
    EXPECT_EQ (shifter.getSpliceOffset (0), 0);
    EXPECT_EQ (shifter.getSpliceOffset (1), 0);
}

TEST (Shifter, tapsHalfAWindowApartHaveGainsThatSumToOne)
{
    zorv::Shifter shifter;
    shifter.prepare (44100.0, 1);
    const auto length = (float) shifter.getWindowLength();
    // The uneven step of 13.7 also lands on fractional positions. The partner wraps at the
    // window's end: with a length of 3527, position 3000 pairs with 4763.5 - 3527 = 1236.5.
    for (auto position = 0.0f; position < length; position += 13.7f)
    {
        auto other = position + 0.5f * length;
        if (other >= length)
            other -= length;
        ASSERT_NEAR (shifter.windowGain (position) + shifter.windowGain (other), 1.0f, 1.0e-3f) << position;
    }
}

TEST (Shifter, splicedTapsKeepTheLevelOfAnOctaveDownSteady)
{
    constexpr double fs = 48000.0;
    const auto out = shift (spectrum::sine (110.0, fs, (int) (2 * fs)), fs, -12.0f);

    // One 55 Hz period per window: a badly spliced tap would cancel against the other and dip.
    const auto period = (int) std::round (fs / 55.0);
    double lowest = 1.0e9, highest = 0.0;
    // Measuring over one full output period, 873 samples, keeps the sine's own swing out of the
    // level; steps of a third of a period overlap, so a short dip cannot hide between two
    // measurements.
    for (int start = (int) fs / 2; start + period < (int) out.size(); start += period / 3)
    {
        const auto level = spectrum::rms (out.data() + start, period);
        lowest = std::min (lowest, level);
        highest = std::max (highest, level);
    }
    EXPECT_GT (lowest, 0.8 * highest);
    // The ratio alone would accept an output that is evenly too quiet. A sine of amplitude 0.5 has
    // an RMS of about 0.354.
    EXPECT_GT (lowest, 0.25);
}

TEST (Shifter, rephasingPutsTheTapsHalfAWindowApartAndCrossfadesForTenMilliseconds)
{
    constexpr double fs = 48000.0;
    zorv::Shifter shifter;
    shifter.prepare (fs, 1);
    shifter.setShiftTarget (-12.0f);
    auto signal = spectrum::sine (110.0, fs, 8000);
    float* channels[] = { signal.data() };
    shifter.process (channels, 0, 4000);

    const auto length = (float) shifter.getWindowLength();
    shifter.rephase (3000.0f);
    EXPECT_FLOAT_EQ (shifter.getTapPosition (0), 3000.0f);
    // The second tap wraps into the window: 3000 + 1919.5 - 3839 = 1080.5.
    EXPECT_FLOAT_EQ (shifter.getTapPosition (1), 3000.0f + 0.5f * length - length);
    EXPECT_TRUE (shifter.isCrossfading());

    // 479 samples leave the fade running and the 480th ends it, which pins the length to the exact
    // sample.
    shifter.process (channels, 4000, shifter.getCrossfadeLength() - 1);
    EXPECT_TRUE (shifter.isCrossfading());
    shifter.process (channels, 4000 + shifter.getCrossfadeLength() - 1, 1);
    EXPECT_FALSE (shifter.isCrossfading());

    // Equal-power fade between two taps reading the same sine: no step in the output.
    for (int i = 4001; i < 4000 + shifter.getCrossfadeLength(); ++i)
        ASSERT_LT (std::abs (signal[(size_t) i] - signal[(size_t) i - 1]), 0.05f) << i;

    shifter.rephase (-10.0f);
    // A position below zero wraps from the end, here to 3829.
    EXPECT_FLOAT_EQ (shifter.getTapPosition (0), length - 10.0f);
}

TEST (Shifter, resetReturnsTheTapsToTheirStartAndEmptiesTheDelay)
{
    zorv::Shifter shifter;
    shifter.prepare (48000.0, 1);
    shifter.setShiftTarget (-12.0f);
    auto signal = spectrum::sine (110.0, 48000.0, 6000);
    float* channels[] = { signal.data() };
    shifter.process (channels, 0, 6000);
    ASSERT_NE (shifter.getTapPosition (0), 0.0f);

    shifter.reset();
    EXPECT_EQ (shifter.getTapPosition (0), 0.0f);
    EXPECT_FLOAT_EQ (shifter.getTapPosition (1), 0.5f * (float) shifter.getWindowLength());
    // Reset clears positions and sound but keeps the shift that was set.
    EXPECT_EQ (shifter.getCurrentShift(), -12.0f);

    // The second tap restarts about 1920 samples back, so 2000 silent samples would let any sound
    // left in the delay be heard.
    std::vector<float> silence (2000, 0.0f);
    float* quiet[] = { silence.data() };
    shifter.process (quiet, 0, 2000);
    for (auto sample : silence)
        ASSERT_EQ (sample, 0.0f);
}
