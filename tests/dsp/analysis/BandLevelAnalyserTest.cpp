/*
 * Checks a stage that treats stereo audio as three bands, applies a gain to each and meters each
 * in dB. A shared fixture owns the parameters, the stage and one stereo block. Its helpers
 * overwrite that block with tone or silence and have the stage process it in place, so afterwards
 * it holds the output. Tests either set parameters and then prepare the stage, for a settled
 * start, or change them between blocks to exercise the glide.
 */
#include "dsp/analysis/BandLevelAnalyser.h"

#include "tests/support/AllocationCounter.h"
#include "tests/support/StageParameters.h"
#include "tests/support/TestSignals.h"

#include <gtest/gtest.h>

using vandrelith::BandLevelAnalyser;
namespace ts = test_signals;

namespace
{
constexpr double fs = 44100.0;
constexpr int blockSize = 441; // ten periods of 1 kHz, so a steady tone reads the same every block

struct BandLevelAnalyserFixture : ::testing::Test
{
    // Declared before the stage, which is built from its tree, so it is constructed first and
    // destroyed last.
    StageParameters parameters { "sat_band_sub", "sat_band_low", "sat_band_high", "sat_sub_lo_xover", "sat_lo_hi_xover" };
    BandLevelAnalyser stage { parameters.tree() };
    juce::AudioBuffer<float> buffer { 2, blockSize };
    // Running sample offset of the tone, so consecutive blocks join without a phase jump. Neither
    // prepare() nor silence moves it.
    juce::int64 position = 0;

    void prepare() { stage.prepare ({ fs, (juce::uint32) blockSize, 2 }); }

    void processTone (double frequency, float amplitude)
    {
        const auto tone = ts::sine (frequency, fs, blockSize, amplitude, position);
        position += blockSize;
        for (int c = 0; c < 2; ++c)
            buffer.copyFrom (c, 0, tone.data(), blockSize);
        stage.process (buffer, blockSize);
    }

    void processSilence()
    {
        buffer.clear();
        stage.process (buffer, blockSize);
    }
};

TEST_F (BandLevelAnalyserFixture, MetersRiseByAQuarterAndFallByEightPercentPerBlock)
{
    prepare();
    for (int i = 0; i < 40; ++i)
        processTone (1000.0, 0.5f);

    // Forty blocks shrink the 87 dB climb from the floor by 0.75 each, leaving under 0.001 dB, so
    // this can serve as the end value below.
    const auto steady = stage.getHighLevelDb();
    EXPECT_NEAR (steady, -9.1f, 0.2f); // a 0.5 sine, slightly shaped by the upper crossover's high-pass

    // Falling: once the filter tail has gone, every silent block keeps 92 % of the distance to -96.
    processSilence();
    processSilence();
    for (int i = 0; i < 5; ++i)
    {
        const auto before = stage.getHighLevelDb();
        processSilence();
        // For example, a reading of -16 dB is 80 dB above the floor; the next must be 73.6 dB
        // above it, or -22.4.
        EXPECT_NEAR (stage.getHighLevelDb() + 96.0f, 0.92f * (before + 96.0f), 1.0e-3f);
    }

    // Rising: with the tone steady, every block closes a quarter of the gap.
    processTone (1000.0, 0.5f);
    // Two blocks let the filters settle on the tone again, as the quarter rule holds exactly only
    // against a constant target.
    processTone (1000.0, 0.5f);
    for (int i = 0; i < 5; ++i)
    {
        const auto before = stage.getHighLevelDb();
        processTone (1000.0, 0.5f);
        EXPECT_NEAR (steady - stage.getHighLevelDb(), 0.75f * (steady - before), 1.0e-3f);
    }
}

TEST_F (BandLevelAnalyserFixture, MetersShowEachBandAndNeverGoBelowTheFloor)
{
    prepare();
    for (const auto band : { BandLevelAnalyser::sub, BandLevelAnalyser::low, BandLevelAnalyser::high })
        EXPECT_EQ (stage.getLevelDb (band), BandLevelAnalyser::floorDb);

    for (int i = 0; i < 200; ++i)
        processSilence();
    for (const auto band : { BandLevelAnalyser::sub, BandLevelAnalyser::low, BandLevelAnalyser::high })
        EXPECT_EQ (stage.getLevelDb (band), BandLevelAnalyser::floorDb);

    // A -140 dB tone is below the floor: the meter stays on it.
    for (int i = 0; i < 50; ++i)
        processTone (1000.0, 1.0e-7f);
    EXPECT_EQ (stage.getHighLevelDb(), BandLevelAnalyser::floorDb);

    // Each tone lands in its own band, and the band gain acts on the meter.
    struct Case
    {
        double frequency;
        BandLevelAnalyser::Band band;
    };

    for (const auto c : { Case { 30.0, BandLevelAnalyser::sub }, Case { 150.0, BandLevelAnalyser::low }, Case { 2000.0, BandLevelAnalyser::high } })
    {
        SCOPED_TRACE (c.frequency);
        parameters.set ("sat_band_sub", 0.0f);
        prepare();
        for (int i = 0; i < 60; ++i)
            processTone (c.frequency, 0.5f);

        const auto own = stage.getLevelDb (c.band);
        for (const auto other : { BandLevelAnalyser::sub, BandLevelAnalyser::low, BandLevelAnalyser::high })
        {
            if (other != c.band)
            {
                EXPECT_LT (stage.getLevelDb (other), own - 10.0f);
            }
        }
    }

    parameters.set ("sat_band_sub", -12.0f);
    prepare();
    for (int i = 0; i < 60; ++i)
        processTone (30.0, 0.5f);
    const auto cut = stage.getSubLevelDb();
    parameters.set ("sat_band_sub", 0.0f);
    prepare();
    for (int i = 0; i < 60; ++i)
        processTone (30.0, 0.5f);
    // Sixty blocks are 0.6 s, or 18 whole periods of 30 Hz, so both runs end at the same phase.
    // The ripple from blocks shorter than a period then affects both readings alike, and the gain
    // difference remains.
    EXPECT_NEAR (stage.getSubLevelDb() - cut, 12.0f, 0.3f);
}

TEST_F (BandLevelAnalyserFixture, FlatGainsPassTheSignalUnchangedFromTheFirstBlock)
{
    struct Case
    {
        float f1, f2;
    };

    const auto left = ts::noise (blockSize * 20, 0.9f, 5);
    const auto right = ts::noise (blockSize * 20, 0.9f, 6);

    for (const auto c : { Case { 55.0f, 240.0f }, Case { 70.0f, 300.0f }, Case { 90.0f, 380.0f }, Case { 63.3f, 351.9f } })
    {
        SCOPED_TRACE (c.f1);
        parameters.set ("sat_sub_lo_xover", c.f1);
        parameters.set ("sat_lo_hi_xover", c.f2);
        prepare();

        const auto out = ts::runInBlocks ({ left, right }, blockSize, [this] (juce::AudioBuffer<float>& b, int n) { stage.process (b, n); });
        float largestError = 0.0f;
        // Starts at sample 0, with no settling time allowed: prepare() has to put the new
        // crossovers in force at once. The limit leaves room for rounding only.
        for (size_t i = 0; i < left.size(); ++i)
            largestError = std::max ({ largestError, std::abs (out[0][i] - left[i]), std::abs (out[1][i] - right[i]) });
        EXPECT_LE (largestError, 1.0e-6f);
    }
}

TEST_F (BandLevelAnalyserFixture, GainChangesGlideWithoutStepsToTheNewShape)
{
    prepare();
    EXPECT_NEAR (stage.getEqualiser().getMagnitude (0.0), 1.0, 1.0e-9);

    // A 40 Hz tone while the sub gain jumps to +6 dB and the lower crossover moves: the output may
    // only change as fast as a sine of the larger level does, plus the ramp's share per sample.
    constexpr float amplitude = 0.4f;
    std::vector<float> out;
    for (int block = 0; block < 40; ++block)
    {
        if (block == 10)
        {
            parameters.set ("sat_band_sub", 6.0f);
            parameters.set ("sat_sub_lo_xover", 85.0f);
        }
        processTone (40.0, amplitude);
        // Joining the blocks lets the step check below cover block borders too.
        out.insert (out.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + blockSize);
    }

    const auto largerAmplitude = amplitude * std::pow (10.0f, 6.0f / 20.0f);
    // About 0.0055 for the sine's slope, with 20 % to spare, plus 0.798 / 441 = 0.0018 for a 10 ms
    // ramp, so 0.0073 in total.
    const auto bound = 2.0 * std::numbers::pi * 40.0 / fs * largerAmplitude * 1.2 + largerAmplitude / std::floor (0.01 * fs);
    double largestStep = 0.0;
    for (size_t i = 1; i < out.size(); ++i)
        largestStep = std::max (largestStep, (double) std::abs (out[i] - out[i - 1]));
    EXPECT_LE (largestStep, bound);

    // At 0 Hz only the sub gain counts, about 1.995 for +6 dB; the 30 blocks since the change must
    // have finished the ramp.
    EXPECT_NEAR (stage.getEqualiser().getMagnitude (0.0), std::pow (10.0, 6.0 / 20.0), 1.0e-6);
    EXPECT_NEAR (stage.getEqualiser().getMagnitude (20000.0), 1.0, 1.0e-3);
}

TEST_F (BandLevelAnalyserFixture, ProcessingNeverAllocates)
{
    prepare();
    // Made before counting starts, since building the vector allocates. The 10 ms block holds two
    // whole periods of 200 Hz, so repeating it gives a continuous tone.
    const auto tone = ts::sine (200.0, fs, blockSize, 0.3f);

    ScopedAllocationCounter allocations;
    for (int block = 0; block < 100; ++block)
    {
        // Changes arrive without a new prepare(), so setting a parameter and taking up its new
        // value both count towards the totals below.
        if (block == 10)
            parameters.set ("sat_band_low", -7.5f);
        if (block == 30)
            parameters.set ("sat_lo_hi_xover", 250.0f);
        for (int c = 0; c < 2; ++c)
            buffer.copyFrom (c, 0, tone.data(), blockSize);
        stage.process (buffer, blockSize);
    }
    EXPECT_EQ (allocations.count(), 0u);
    EXPECT_EQ (allocations.lockCount(), 0u);
}
} // namespace
