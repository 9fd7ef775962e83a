#include "dsp/dynamics/Compressor.h"

#include "tests/support/AllocationCounter.h"
#include "tests/support/StageParameters.h"
#include "tests/support/TestSignals.h"

#include <gtest/gtest.h>

#include <cstring>

using vandrelith::dsp::compression::Compressor;
using vandrelith::dsp::compression::Detector;
namespace ts = test_signals;

namespace
{
constexpr double fs = 44100.0;
constexpr int blockSize = 512;

struct CompressorFixture : ::testing::Test
{
    StageParameters parameters { "comp_threshold", "comp_ratio", "comp_amount", "comp_makeup", "comp_auto_makeup",
                                    "comp_detection", "comp_attack", "comp_release" };
    Compressor stage { parameters.tree() };

    void prepare (int numChannels = 2, int maxBlock = blockSize)
    {
        stage.prepare ({ fs, (juce::uint32) maxBlock, (juce::uint32) numChannels });
    }

    std::vector<std::vector<float>> run (const std::vector<std::vector<float>>& input, int block = blockSize)
    {
        return ts::runInBlocks (input, block, [this] (juce::AudioBuffer<float>& b, int n) { stage.process (b, n); });
    }

    /** Gain reduction after a second of a 1 kHz sine. */
    float steadyReduction (float amplitude)
    {
        prepare (1);
        run ({ ts::sine (1000.0, fs, (int) fs, amplitude) });
        return stage.getGainReductionDb();
    }
};

TEST (CompressorCurve, StaticCurveFollowsThresholdRatioAndTheSixDecibelKnee)
{
    struct Case
    {
        float inputDb, thresholdDb, ratio, expectedOutputDb;
    };

    const Case cases[] = {
        { -30.0f, -20.0f, 4.0f, -30.0f },       // below the knee
        { -23.0f, -20.0f, 4.0f, -23.0f },       // knee start
        { -21.0f, -20.0f, 4.0f, -21.25f },      // inside the knee: (e + 3)² · P / 12
        { -20.0f, -20.0f, 4.0f, -20.5625f },    // at the threshold: 0.75 · P
        { -17.0f, -20.0f, 4.0f, -19.25f },      // knee end
        { -10.0f, -20.0f, 4.0f, -17.5f },       // above: the ratio
        { 0.0f, -20.0f, 4.0f, -15.0f },
        { 0.0f, -40.0f, 10.0f, -36.0f },
        { -41.0f, -40.0f, 10.0f, -41.3f },
        { 2.0f, 0.0f, 2.0f, 2.0f - 25.0f / 24.0f },
        { 20.0f, -60.0f, 10.0f, -40.0f },       // reduction capped at 60 dB
        { 12.0f, -60.0f, 1.0f, 12.0f },         // ratio 1: no reduction anywhere
        { -50.0f, -60.0f, 1.0f, -50.0f },
        { -10.0f, -10.0f, 1.5f, -10.0f - 0.75f / 3.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (::testing::Message() << c.inputDb << " dB in, threshold " << c.thresholdDb << ", ratio " << c.ratio);
        EXPECT_NEAR (Detector::staticCurveOutputDb (c.inputDb, c.thresholdDb, c.ratio), c.expectedOutputDb, 1.0e-4f);
    }
}

TEST_F (CompressorFixture, SteadyReductionFollowsTheCurveInEachDetectionMode)
{
    parameters.set ("comp_threshold", -30.0f);
    parameters.set ("comp_ratio", 4.0f);

    // A 0.5 sine: RMS -9.03 dBFS, peaks -6.02 dBFS; the 100 Hz side-chain high-pass leaves 1 kHz alone.
    const auto rmsCurve = Detector::kneeReduction ((float) ts::decibels (0.5 / std::sqrt (2.0)) + 30.0f, 0.75f);
    const auto peakCurve = Detector::kneeReduction ((float) ts::decibels (0.5) + 30.0f, 0.75f);

    // The RMS averager speeds up on loud samples, so within a cycle it leans towards the peaks:
    // its reading lies between the true RMS and the peak.
    parameters.set ("comp_detection", 0.0f);
    const auto rms = steadyReduction (0.5f);
    EXPECT_GT (rms, rmsCurve - 0.1f);
    EXPECT_LT (rms, peakCurve);

    // Peak detection reaches the peak's reduction only as far as the attack catches each crest.
    parameters.set ("comp_detection", 2.0f);
    const auto peak = steadyReduction (0.5f);
    EXPECT_GT (peak, 1.0f);
    EXPECT_LE (peak, peakCurve + 0.01f);

    parameters.set ("comp_detection", 1.0f);
    const auto combo = steadyReduction (0.5f);
    EXPECT_GE (combo, std::max (rms, peak) - 0.01f);
}

TEST_F (CompressorFixture, AutomaticMakeupFollowsThresholdAndRatioUntilFullScale)
{
    EXPECT_NEAR (Compressor::automaticMakeupDb (-20.0f, 4.0f), 6.45f, 1.0e-5f);
    EXPECT_EQ (Compressor::automaticMakeupDb (-45.0f, 1.0f), 0.0f);

    parameters.set ("comp_threshold", -20.0f);
    parameters.set ("comp_ratio", 4.0f);
    parameters.set ("comp_auto_makeup", 1.0f);
    prepare (1);

    // Far below the threshold nothing is compressed: after the 50 ms make-up ramp the gain is +6.45 dB.
    const auto quiet = ts::sine (1000.0, fs, (int) (0.5 * fs), 0.01f);
    const auto out = run ({ quiet })[0];
    const auto tail = (int) (0.2 * fs);
    const auto measured = ts::decibels (ts::rms (out.data() + out.size() - (size_t) tail, tail) / ts::rms (quiet.data() + quiet.size() - (size_t) tail, tail));
    EXPECT_NEAR (measured, 6.45, 0.01);

    // Blocks that reach full scale get no make-up at all; just below full scale they get all of it.
    const auto loudLevel = [&] (float peak)
    {
        prepare (1);
        const auto loud = ts::sine (fs / 4.0, fs, (int) fs, peak); // samples 0, peak, 0, -peak
        const auto result = run ({ loud })[0];
        return ts::decibels (ts::rms (result.data() + result.size() - (size_t) tail, tail));
    };
    EXPECT_NEAR (loudLevel (0.9999f) - loudLevel (1.0f), 6.45, 0.05);
}

TEST_F (CompressorFixture, RatioOneOrStrengthZeroLeavesTheSignalUntouched)
{
    const auto left = ts::noise ((int) (0.5 * fs), 2.0f, 21);
    const auto right = ts::noise ((int) (0.5 * fs), 2.0f, 22);

    struct Case
    {
        float ratio, amount, detection;
    };

    for (const auto c : { Case { 1.0f, 1.0f, 0.0f }, Case { 1.0f, 1.0f, 1.0f }, Case { 1.0f, 1.0f, 2.0f }, Case { 8.0f, 0.0f, 2.0f } })
    {
        SCOPED_TRACE (::testing::Message() << "ratio " << c.ratio << ", amount " << c.amount << ", detection " << c.detection);
        parameters.set ("comp_threshold", -50.0f);
        parameters.set ("comp_ratio", c.ratio);
        parameters.set ("comp_amount", c.amount);
        parameters.set ("comp_detection", c.detection);
        parameters.set ("comp_auto_makeup", 1.0f);
        prepare();

        const auto out = run ({ left, right });
        EXPECT_EQ (std::memcmp (out[0].data(), left.data(), left.size() * sizeof (float)), 0);
        EXPECT_EQ (std::memcmp (out[1].data(), right.data(), right.size() * sizeof (float)), 0);
        if (c.ratio > 1.0f)
        {
            EXPECT_GT (stage.getGainReductionDb(), 0.0f); // the meter still shows what the blend hides
        }
        else
        {
            EXPECT_EQ (stage.getGainReductionDb(), 0.0f);
        }
    }
}

TEST_F (CompressorFixture, ReductionIsCappedAndReleasesAtThirtySixDecibelsPerReleaseTime)
{
    parameters.set ("comp_threshold", -60.0f);
    parameters.set ("comp_ratio", 10.0f);
    parameters.set ("comp_detection", 2.0f);
    parameters.set ("comp_attack", 0.001f);
    parameters.set ("comp_release", 0.1f);
    parameters.set ("comp_auto_makeup", 0.0f);
    prepare (1, 32);

    run ({ ts::sine (1000.0, fs, (int) (0.5 * fs), 10.0f) }, 32);
    const auto capped = stage.getGainReductionDb();
    EXPECT_LE (capped, Detector::maxReductionDb + 1.0e-3f);
    EXPECT_GT (capped, Detector::maxReductionDb - 1.0f);

    // Silence: with 32-sample blocks, each block's reading is the gain at its first sample.
    const auto silentBlocks = (int) (0.05 * fs) / 32;
    run ({ std::vector<float> ((size_t) (silentBlocks * 32), 0.0f) }, 32);
    const auto elapsed = (double) ((silentBlocks - 1) * 32) / fs;
    EXPECT_NEAR (stage.getGainReductionDb(), capped - 36.0 * elapsed / 0.1, 0.5);
}

TEST_F (CompressorFixture, ProcessingNeverAllocates)
{
    parameters.set ("comp_threshold", -30.0f);
    prepare();
    juce::AudioBuffer<float> buffer (2, blockSize);
    const auto tone = ts::sine (300.0, fs, blockSize, 0.8f);

    ScopedAllocationCounter allocations;
    for (int block = 0; block < 100; ++block)
    {
        if (block == 10)
            parameters.set ("comp_detection", 1.0f);
        if (block == 20)
            parameters.set ("comp_auto_makeup", 0.0f);
        if (block == 30)
            parameters.set ("comp_amount", 0.5f);
        for (int c = 0; c < 2; ++c)
            buffer.copyFrom (c, 0, tone.data(), blockSize);
        stage.process (buffer, blockSize);
    }
    EXPECT_EQ (allocations.count(), 0u);
    EXPECT_EQ (allocations.lockCount(), 0u);
}
} // namespace
