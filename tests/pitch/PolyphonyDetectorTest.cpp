#include "pitch/PolyphonyDetector.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using vandrelith::dsp::analysis::PolyphonyDetector;

namespace
{
/** Sawtooth notes (harmonics up to 4 kHz, amplitude 1/h), optionally with a 5 Hz vibrato. */
std::vector<float> sawtooths (double fs, double seconds, const std::vector<double>& notesHz, double vibratoCents = 0.0, float level = 0.3f)
{
    const auto n = (size_t) (seconds * fs);
    std::vector<float> out (n, 0.0f);

    for (const auto hz : notesHz)
    {
        double phase = 0.0;

        for (size_t i = 0; i < n; ++i)
        {
            const auto instantHz = hz * std::exp2 (vibratoCents / 1200.0 * std::sin (juce::MathConstants<double>::twoPi * 5.0 * (double) i / fs));
            double value = 0.0;

            for (int h = 1; h * instantHz < 4000.0; ++h)
                value += std::sin (h * phase) / h;

            out[i] += (float) (level * value);
            phase += juce::MathConstants<double>::twoPi * instantHz / fs;
        }
    }

    return out;
}

struct Trace
{
    std::vector<float> score;
    std::vector<bool> flag;
    double blockSeconds;

    /** Seconds from the start until the flag is first up, or -1. */
    double firstFlag() const
    {
        for (size_t b = 0; b < flag.size(); ++b)
            if (flag[b])
                return (double) (b + 1) * blockSeconds;
        return -1.0;
    }
};

Trace feed (PolyphonyDetector& detector, vandrelith::AudioDataBridge& bridge, const std::vector<float>& signal,
            double fs, float pitchHz = 0.0f, float confidence = 0.0f, int block = 512)
{
    Trace trace { {}, {}, block / fs };

    for (size_t start = 0; start + (size_t) block <= signal.size(); start += (size_t) block)
    {
        detector.process (signal.data() + start, block, pitchHz, confidence);
        trace.score.push_back (bridge.polyphonyScore.load());
        trace.flag.push_back (bridge.polyphonic.load());
    }

    return trace;
}
} // namespace

TEST (PolyphonyDetector, AnalysedBinsFollowTheSampleRate)
{
    struct Case
    {
        double sampleRate;
        int lo, hi;
    };

    for (const auto& test : { Case { 44100.0, 2, 41 }, Case { 48000.0, 2, 38 }, Case { 96000.0, 1, 19 }, Case { 22050.0, 4, 83 },
                              Case { 8000.0, 11, 230 }, Case { 1000.0, 82, 1023 } })
    {
        const auto [lo, hi] = PolyphonyDetector::binRange (test.sampleRate);
        EXPECT_EQ (lo, test.lo) << test.sampleRate;
        EXPECT_EQ (hi, test.hi) << test.sampleRate;
    }
}

TEST (PolyphonyDetector, ASingleHarmonicNoteNeverRaisesTheFlag)
{
    struct Case
    {
        double noteHz, vibratoCents;
        float confidence; // the pitch source's confidence in the true pitch
    };

    const Case cases[] {
        { 55.0, 0.0, 0.0f }, { 82.41, 0.0, 0.0f }, { 110.0, 0.0, 0.0f }, { 146.83, 0.0, 0.0f }, { 220.0, 0.0, 0.0f },
        { 329.63, 0.0, 0.0f }, { 440.0, 0.0, 0.0f }, { 55.0, 30.0, 0.0f }, { 110.0, 30.0, 0.0f }, { 220.0, 30.0, 0.0f },
        { 440.0, 30.0, 0.0f }, { 55.0, 0.0, 0.9f }, { 110.0, 30.0, 0.9f }, { 196.0, 0.0, 0.9f }, { 392.0, 30.0, 0.9f },
    };

    for (const auto fs : { 44100.0, 48000.0 })
    {
        for (const auto& test : cases)
        {
            SCOPED_TRACE (std::to_string (test.noteHz) + " Hz, vibrato " + std::to_string (test.vibratoCents)
                          + " cents, confidence " + std::to_string (test.confidence) + " at " + std::to_string (fs));
            vandrelith::AudioDataBridge bridge;
            PolyphonyDetector detector (bridge);
            detector.prepare (fs);

            const auto trace = feed (detector, bridge, sawtooths (fs, 2.5, { test.noteHz }, test.vibratoCents), fs,
                                     (float) test.noteHz, test.confidence);

            EXPECT_EQ (trace.firstFlag(), -1.0);
            EXPECT_LT (*std::max_element (trace.score.begin(), trace.score.end()), 0.55f);
        }
    }
}

TEST (PolyphonyDetector, ATwoNoteChordRaisesTheFlagAfterThreeQuartersOfASecond)
{
    struct Case
    {
        const char* name;
        double lowHz, highHz;
    };

    const Case cases[] {
        { "major third A2-C#3", 110.0, 138.59 },
        { "major third A3-C#4", 220.0, 277.18 },
        { "major third E2-G#2", 82.41, 103.83 },
        { "major third C3-E3", 130.81, 164.81 },
        { "minor third A2-C3", 110.0, 130.81 },
        { "fifth E2-B2", 82.41, 123.47 },
    };

    for (const auto fs : { 44100.0, 48000.0 })
    {
        for (const auto& test : cases)
        {
            SCOPED_TRACE (std::string (test.name) + " at " + std::to_string (fs));
            vandrelith::AudioDataBridge bridge;
            PolyphonyDetector detector (bridge);
            detector.prepare (fs);

            const auto trace = feed (detector, bridge, sawtooths (fs, 2.0, { test.lowHz, test.highHz }), fs);
            const auto rise = trace.firstFlag();

            EXPECT_GE (rise, 0.75);
            EXPECT_LE (rise, 1.5);
            EXPECT_TRUE (trace.flag.back());
            EXPECT_EQ (detector.isPolyphonic(), bridge.polyphonic.load());
            EXPECT_EQ (detector.getScore(), bridge.polyphonyScore.load());
        }
    }
}

TEST (PolyphonyDetector, SilenceAndNearSilenceDecayTheScoreAndDropTheFlag)
{
    struct Case
    {
        const char* name;
        float tailLevel; // of the chord that follows the loud one; 0 is silence
    };

    for (const auto& test : { Case { "silence", 0.0f }, Case { "a chord far below 0.004 RMS", 0.0005f } })
    {
        SCOPED_TRACE (test.name);
        const auto fs = 44100.0;
        vandrelith::AudioDataBridge bridge;
        PolyphonyDetector detector (bridge);
        detector.prepare (fs);

        feed (detector, bridge, sawtooths (fs, 2.0, { 110.0, 138.59 }), fs);
        ASSERT_TRUE (detector.isPolyphonic());

        const auto trace = feed (detector, bridge, sawtooths (fs, 2.0, { 110.0, 138.59 }, 0.0, test.tailLevel), fs);

        // Once the loud frames have left the 2048-sample window, every hop keeps 92 % of the score.
        for (size_t hop = 6; hop < 40; ++hop)
            ASSERT_NEAR (trace.score[hop], 0.92f * trace.score[hop - 1], 1.0e-6f) << hop;

        // The flag needs 0.75 s at or below 0.32 before it drops.
        const auto dropped = std::find (trace.flag.begin(), trace.flag.end(), false) - trace.flag.begin();
        const auto firstLow = std::find_if (trace.score.begin(), trace.score.end(), [] (float s) { return s <= 0.32f; }) - trace.score.begin();
        EXPECT_NEAR ((double) (dropped - firstLow) * 512.0 / fs, 0.75, 512.0 / fs);
        EXPECT_FALSE (trace.flag.back());
    }
}

TEST (PolyphonyDetector, ContentAbove900HzIsNotAnalysed)
{
    for (const auto fs : { 44100.0, 48000.0 })
    {
        vandrelith::AudioDataBridge bridge;
        PolyphonyDetector detector (bridge);
        detector.prepare (fs);

        // Two unrelated high tones with their overtones, all above the analysed band.
        std::vector<float> tones ((size_t) (2.0 * fs));
        for (size_t i = 0; i < tones.size(); ++i)
            for (const auto hz : { 1000.0, 1260.0, 2000.0, 2520.0 })
                tones[i] += (float) (0.2 * std::sin (juce::MathConstants<double>::twoPi * hz * (double) i / fs));

        const auto trace = feed (detector, bridge, tones, fs);
        EXPECT_EQ (*std::max_element (trace.score.begin(), trace.score.end()), 0.0f) << fs;
    }
}

TEST (PolyphonyDetector, PrepareAndResetStartFromNothing)
{
    vandrelith::AudioDataBridge bridge;
    PolyphonyDetector detector (bridge);
    detector.prepare (0.0); // a rate that is not positive falls back to 44.1 kHz
    EXPECT_EQ (PolyphonyDetector::binRange (44100.0), std::make_pair (2, 41));

    feed (detector, bridge, sawtooths (44100.0, 2.0, { 110.0, 138.59 }), 44100.0);
    ASSERT_TRUE (bridge.polyphonic.load());

    detector.reset();
    EXPECT_EQ (detector.getScore(), 0.0f);
    EXPECT_FALSE (detector.isPolyphonic());
    EXPECT_EQ (bridge.polyphonyScore.load(), 0.0f);
    EXPECT_FALSE (bridge.polyphonic.load());

    // Nothing of the chord survives: a single note afterwards starts from a clean window.
    const auto trace = feed (detector, bridge, sawtooths (44100.0, 1.0, { 110.0 }), 44100.0);
    EXPECT_LT (*std::max_element (trace.score.begin(), trace.score.end()), 0.3f);
}

TEST (PolyphonyDetector, AnalysisRunsWithoutAllocating)
{
    vandrelith::AudioDataBridge bridge;
    PolyphonyDetector detector (bridge);
    detector.prepare (44100.0);
    const auto chord = sawtooths (44100.0, 0.2, { 110.0, 138.59 });

    ScopedAllocationCounter allocations;
    for (size_t start = 0; start + 512 <= chord.size(); start += 512)
        detector.process (chord.data() + start, 512, 110.0f, 0.9f);
    EXPECT_EQ (allocations.count(), 0u);
    EXPECT_EQ (allocations.lockCount(), 0u);
}
