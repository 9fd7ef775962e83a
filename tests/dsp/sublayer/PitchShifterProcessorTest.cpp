/*
 * Feeds generated sines, noise and silence through the pitch-shifting sub generator and checks
 * what it measures, when it re-phases its taps and which frequency comes out. The static period
 * search is tested alone on a single buffer, while the other tests drive a complete generator
 * through a shared fixture that prepares it and switches realignment on. Re-phasing is seen from
 * outside as the shifter starting a crossfade, so those tests feed single samples and compare the
 * index of the first one. The last two tests cover the choice of mode and the parameters that each
 * mode follows.
 */
#include "dsp/sublayer/PitchShifterProcessor.h"
#include "pitch/PitchTestParameters.h"
#include "support/SpectrumProbe.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

using vandrelith::dsp::sublayer::PitchShifterProcessor;

namespace
{
struct ShifterFixture
{
    PitchTestParameters parameters;
    // Must stay declared after the parameters: members are built in declaration order, and this
    // initialiser reads their tree.
    PitchShifterProcessor generator { parameters.tree };

    explicit ShifterFixture (double fs = 48000.0)
    {
        generator.prepare (fs, 4096);
        generator.setRealignEnabled (true);
    }

    /** Runs the signal one sample per call and returns the first index at which the shifter
        started a crossfade (a re-phasing), or -1. */
    int firstRealignment (std::vector<float> signal)
    {
        for (int i = 0; i < (int) signal.size(); ++i)
        {
            // One sample per call makes the returned index exact; with larger blocks a crossfade
            // would be noticed only at the end of its block. The signal is processed in place,
            // which is why the method takes its own copy.
            generator.process (signal.data() + i, 1);
            if (generator.getShifter().isCrossfading())
                return i;
        }
        return -1;
    }
};

std::vector<float> silenceThen (std::vector<float> sound, int silentSamples)
{
    sound.insert (sound.begin(), (size_t) silentSamples, 0.0f);
    return sound;
}
} // namespace

TEST (PitchShifterProcessor, periodSearchCoversThirtySevenToTwoHundredSixtyHertz)
{
    struct Case { double fs; int minLag, maxLag; };
    // The lags are the rate divided by 260 and by 37, cut to whole samples: 48000 / 260 = 184.6
    // gives 184 and 48000 / 37 = 1297.3 gives 1297. At 96 kHz the second quotient is 2594, so the
    // limit of 1300 applies, half of the analysed length. At 1 kHz the first is 3.8, yet 4 is
    // expected.
    const Case cases[] = {
        { 48000.0, 184, 1297 },
        { 44100.0, 169, 1191 },
        { 96000.0, 369, 1300 }, // the longest lag stays inside the analysed 2600 samples
        { 1000.0, 4, 27 },      // a tiny rate keeps the shortest lag from collapsing
    };

    for (const auto& c : cases)
    {
        PitchTestParameters parameters;
        PitchShifterProcessor generator (parameters.tree);
        generator.prepare (c.fs, 64);
        const auto [minLag, maxLag] = generator.lagRange();
        EXPECT_EQ (minLag, c.minLag) << c.fs;
        EXPECT_EQ (maxLag, c.maxLag) << c.fs;
    }
}

TEST (PitchShifterProcessor, measuresThePeriodAndThePhaseOfTheNewestSample)
{
    constexpr double fs = 48000.0;
    struct Case { double hz, phaseAtNewest; };
    // The periods are about 436, 873, 253 and 1171 samples, each inside the searched lags 184 to
    // 1297.
    const Case cases[] = { { 110.0, 0.3 }, { 55.0, -2.0 }, { 190.0, 1.4 }, { 41.0, 2.9 } };

    for (const auto& c : cases)
    {
        const auto period = fs / c.hz;
        // The time term is zero at the last index, so the sine's phase there is exactly
        // phaseAtNewest, the value the search has to report.
        std::vector<float> x (PitchShifterProcessor::analysisSize);
        for (int k = 0; k < (int) x.size(); ++k)
            x[(size_t) k] = 0.4f * (float) std::sin (2.0 * 3.141592653589793 * (k - (int) x.size() + 1) / period + c.phaseAtNewest);

        float measuredPeriod = 0.0f, phase = 0.0f;
        ASSERT_TRUE (PitchShifterProcessor::measurePeriod (x.data(), 184, 1297, measuredPeriod, phase)) << c.hz;
        EXPECT_NEAR (measuredPeriod, period, 0.01 * period) << c.hz;
        // The remainder folds the difference into -pi to pi, so a phase reported a full turn away
        // still counts as equal.
        EXPECT_NEAR (std::remainder (phase - c.phaseAtNewest, 2.0 * 3.141592653589793), 0.0, 0.05) << c.hz;
    }

    // A fixed seed gives the same noise on each run, so the rejection below does not depend on
    // chance.
    std::mt19937 random (7);
    std::uniform_real_distribution<float> dist (-0.5f, 0.5f);
    std::vector<float> noise (PitchShifterProcessor::analysisSize);
    for (auto& sample : noise)
        sample = dist (random);
    float period = 0.0f, phase = 0.0f;
    EXPECT_FALSE (PitchShifterProcessor::measurePeriod (noise.data(), 184, 1297, period, phase));
}

TEST (PitchShifterProcessor, aSoundAfterSilenceIsRephasedTwentySixHundredSamplesLater)
{
    ShifterFixture fixture;
    const auto start = 1000;
    const auto signal = silenceThen (spectrum::sine (110.0, 48000.0, 8000, 0.5f, 0.2), start);
    const auto onset = start; // the sine's first sample is already above the silence level
    // With a start phase of 0.2 the first sample is 0.5 * sin (0.2), about 0.099. If the sine
    // began at zero, the onset would fall some samples later and the expected index below would be
    // off.
    ASSERT_GE (std::abs (signal[(size_t) onset]), 0.003f);

    EXPECT_EQ (fixture.firstRealignment (signal), onset + PitchShifterProcessor::realignDelay);
}

TEST (PitchShifterProcessor, aNoiseBurstLeavesTheTapsWhereTheRestartPutThem)
{
    ShifterFixture fixture;
    std::mt19937 random (3);
    std::uniform_real_distribution<float> dist (-0.5f, 0.5f);
    std::vector<float> burst (6000);
    for (auto& sample : burst)
        sample = dist (random);

    // The burst lasts 6000 samples, longer than the wait before a re-phasing, so -1 means that
    // noise without a period caused none, not that the signal ended too early.
    EXPECT_EQ (fixture.firstRealignment (silenceThen (burst, 500)), -1);
}

TEST (PitchShifterProcessor, onlyTheLastOfTwoOnsetsAfterSilenceRealigns)
{
    ShifterFixture fixture;
    // A faint blip falls back below the silence level within a few hundred samples.
    auto signal = silenceThen (spectrum::sine (110.0, 48000.0, 300, 0.0045f, 0.3), 200);
    // The blip peaks at 0.0045, just above the 0.003 level, and ends at sample 500. Zeros then
    // fill up to 2000, where the loud sine starts. A countdown still running from the blip would
    // end before the one expected here and return a smaller index.
    signal.resize (2000, 0.0f);
    const auto secondStart = (int) signal.size();
    const auto loud = spectrum::sine (110.0, 48000.0, 8000, 0.5f, 0.2);
    signal.insert (signal.end(), loud.begin(), loud.end());

    EXPECT_EQ (fixture.firstRealignment (signal), secondStart + PitchShifterProcessor::realignDelay);
}

TEST (PitchShifterProcessor, theSameModeResetsNothingAndANewModeResetsTheGenerator)
{
    ShifterFixture fixture;
    auto signal = spectrum::sine (110.0, 48000.0, 6000);
    fixture.generator.process (signal.data(), 6000);
    const auto tap = fixture.generator.getShifter().getTapPosition (0);
    // Guards the checks below: had the tap not moved, a reset could not be told from no reset.
    ASSERT_NE (tap, 0.0f);

    EXPECT_FALSE (fixture.generator.setProcessingMode (PitchShifterProcessor::pitchTrackedMode));
    EXPECT_EQ (fixture.generator.getShifter().getTapPosition (0), tap);

    EXPECT_TRUE (fixture.generator.setProcessingMode (PitchShifterProcessor::zeroLatencyMode));
    EXPECT_EQ (fixture.generator.getShifter().getTapPosition (0), 0.0f);
    EXPECT_EQ (fixture.generator.getProcessingMode(), PitchShifterProcessor::zeroLatencyMode);
}

TEST (PitchShifterProcessor, followsTheTrackingOffsetAndTheOctaveChoice)
{
    constexpr double fs = 48000.0;
    struct Case { int mode; float trackingOffset; float octaveChoice; double subHz; };
    // Each mode gets a value for the other mode's parameter that would give a different result if
    // it were read. In pitch-tracked mode -5 semitones gives 120 * 2^(-5/12), about 89.9 Hz,
    // whatever the octave choice; in zero-latency mode the choice alone picks 60 or 30 Hz.
    const Case cases[] = {
        { PitchShifterProcessor::pitchTrackedMode, -12.0f, 0.0f, 60.0 },
        { PitchShifterProcessor::pitchTrackedMode, -5.0f, 1.0f, 120.0 * std::exp2 (-5.0 / 12.0) },
        { PitchShifterProcessor::zeroLatencyMode, -5.0f, 0.0f, 60.0 },
        { PitchShifterProcessor::zeroLatencyMode, -12.0f, 1.0f, 30.0 },
    };

    for (const auto& c : cases)
    {
        ShifterFixture fixture;
        fixture.parameters.set ("sub_tracking_offset", c.trackingOffset);
        fixture.parameters.set ("sub_zero_latency_offset", c.octaveChoice);
        fixture.generator.setProcessingMode (c.mode);

        auto signal = spectrum::sine (120.0, fs, (int) fs);
        for (int start = 0; start < (int) signal.size(); start += 512)
            fixture.generator.process (signal.data() + start, std::min (512, (int) signal.size() - start));

        // The first half second is dropped so that start-up and re-phasing do not blur the
        // spectrum.
        const std::vector<float> settled (signal.begin() + (long) fs / 2, signal.end());
        if (c.mode == PitchShifterProcessor::pitchTrackedMode)
        {
            EXPECT_NEAR (spectrum::strongestFrequency (settled, fs, 20.0, 300.0), c.subHz, 1.0) << c.trackingOffset;
        }
        else
        {
            // The divider's output keeps the input's waveform under a square wave: its sub partial
            // is strong, the input frequency itself is gone (the band-pass picks the sub later).
            EXPECT_GT (spectrum::amplitudeAt (settled, fs, c.subHz), 0.1) << c.octaveChoice;
            EXPECT_LT (spectrum::amplitudeAt (settled, fs, 120.0), 0.01) << c.octaveChoice;
        }
    }
}
