/*
 * Synthesised notes, chords and tones are pushed block by block through a PolyphonyDetector, and
 * the score and flag it publishes to an AudioDataBridge are checked over time. In most tests a
 * bridge is built first, a detector is bound to it and prepared for a sample rate, and feed then
 * calls process and reads the bridge after each block into a Trace. The detector keeps its window,
 * score and hold times between blocks, so tests that need a clean start build a new pair or call
 * reset, while others feed twice on purpose. Timing limits are counted in blocks of 512 samples,
 * about 11.6 ms at 44.1 kHz.
 */
#include "pitch/PolyphonyDetector.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <vector>

using vandrelith::dsp::analysis::PolyphonyDetector;

namespace
{
/** Sawtooth notes (harmonics up to 4 kHz, amplitude 1/h), optionally with a 5 Hz vibrato. */
std::vector<float> sawtooths (double fs, double seconds, const std::vector<double>& notesHz, double vibratoCents = 0.0, float level = 0.3f)
{
    // The count is truncated, so a duration computed as samples / fs can come back one sample
    // short; callers that need an exact length resize the result.
    const auto n = (size_t) (seconds * fs);
    std::vector<float> out (n, 0.0f);

    for (const auto hz : notesHz)
    {
        // The phase is accumulated instead of computed from i, because under vibrato the frequency
        // changes with each sample and hz * i / fs would no longer be its integral.
        double phase = 0.0;

        for (size_t i = 0; i < n; ++i)
        {
            // Vibrato is a ratio in cents: a depth of 30 gives at most 2^(30/1200) = 1.0175, so
            // 440 Hz swings up to about 447.7 Hz. A depth of 0 gives a ratio of exactly 1.
            const auto instantHz = hz * std::exp2 (vibratoCents / 1200.0 * std::sin (juce::MathConstants<double>::twoPi * 5.0 * (double) i / fs));
            double value = 0.0;

            // The harmonic limit follows the momentary frequency. A steady 110 Hz note gets 36
            // harmonics, the last at 3960 Hz.
            for (int h = 1; h * instantHz < 4000.0; ++h)
                value += std::sin (h * phase) / h;

            // Notes are summed without normalising, so each one keeps the full level and a chord
            // is louder than a single note.
            out[i] += (float) (level * value);
            phase += juce::MathConstants<double>::twoPi * instantHz / fs;
        }
    }

    return out;
}

/** A note of only its first four harmonics, amplitude 1/h: a clean single source with few overtones. */
std::vector<float> fourHarmonicNote (double fs, double seconds, double hz)
{
    std::vector<float> out ((size_t) (seconds * fs));

    for (size_t i = 0; i < out.size(); ++i)
        for (int h = 1; h <= 4; ++h)
            out[i] += (float) (0.3 / h * std::sin (juce::MathConstants<double>::twoPi * h * hz * (double) i / fs));

    return out;
}

// What the bridge showed after each processed block: score and flag hold one entry per block, in
// step with each other. Times are taken at the end of a block, since that is when its result can
// first be read; a hit in block 0 therefore counts as one blockSeconds, not zero.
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

    /** Seconds from the start until the score first exceeds a value, or -1. */
    double firstAbove (float value, size_t fromBlock = 0) const
    {
        // The returned time is measured from the start of fromBlock, not of the trace, so a test
        // can time the response to a change in mid-signal.
        for (size_t b = fromBlock; b < score.size(); ++b)
            if (score[b] > value)
                return (double) (b + 1 - fromBlock) * blockSeconds;
        return -1.0;
    }

    // Mean score from a block to the end. fromBlock must be below the number of blocks, or the
    // division is by zero.
    float meanFrom (size_t fromBlock) const
    {
        return std::accumulate (score.begin() + (long) fromBlock, score.end(), 0.0f) / (float) (score.size() - fromBlock);
    }
};

// Runs whole blocks only: 2 s at 44.1 kHz is 88200 samples, which makes 172 blocks and leaves the
// last 136 samples unused. The detector is neither prepared nor reset here, so a second call
// carries on from the state the first one left. The default confidence of 0 means that no pitch
// guides the analysis.
Trace feed (PolyphonyDetector& detector, vandrelith::AudioDataBridge& bridge, const std::vector<float>& signal,
            double fs, float pitchHz = 0.0f, float confidence = 0.0f, int block = 512)
{
    Trace trace { {}, {}, block / fs };

    for (size_t start = 0; start + (size_t) block <= signal.size(); start += (size_t) block)
    {
        // The bridge must be read after process, as this call is what updates the two values for
        // the block.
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

    // The expected bins fit a 2048-point transform and a band of 40 to 900 Hz. At 44.1 kHz a bin
    // is 21.53 Hz wide: 40 Hz rounds up to bin 2, and bin 41 (883 Hz) is the last one under 900
    // Hz. At 1 kHz the band reaches past half the sample rate, so the top bin stops at 1023, just
    // below the Nyquist bin.
    for (const auto& test : { Case { 44100.0, 2, 41 }, Case { 48000.0, 2, 38 }, Case { 96000.0, 1, 19 }, Case { 22050.0, 4, 83 },
                              Case { 8000.0, 11, 230 }, Case { 1000.0, 82, 1023 } })
    {
        const auto [lo, hi] = PolyphonyDetector::binRange (test.sampleRate);
        EXPECT_EQ (lo, test.lo) << test.sampleRate;
        EXPECT_EQ (hi, test.hi) << test.sampleRate;
    }
}

// Covers low and high notes, steady and with vibrato, with and without a confident pitch. A note's
// own overtones must not be taken for a second note.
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

            // The reported pitch stays at the note's centre while vibrato moves the sound by up to
            // 30 cents either way, so the guided cases also need some tolerance to mistuning.
            const auto trace = feed (detector, bridge, sawtooths (fs, 2.5, { test.noteHz }, test.vibratoCents), fs,
                                     (float) test.noteHz, test.confidence);

            EXPECT_EQ (trace.firstFlag(), -1.0);
            // The peak score is bounded as well as the flag, because a short spike could pass
            // unnoticed behind the flag's hold time.
            EXPECT_LT (*std::max_element (trace.score.begin(), trace.score.end()), 0.55f);
        }
    }
}

// The chord sounds from the first block, so the rise time includes filling the window and building
// the score on top of the 0.75 s hold.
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

            // This lower limit also rejects the -1 that firstFlag returns when the flag never
            // rises.
            EXPECT_GE (rise, 0.75);
            EXPECT_LE (rise, 1.5);
            EXPECT_TRUE (trace.flag.back());
            // The getters and the bridge are two views of the same result and must agree after the
            // last block.
            EXPECT_EQ (detector.isPolyphonic(), bridge.polyphonic.load());
            EXPECT_EQ (detector.getScore(), bridge.polyphonyScore.load());
        }
    }
}

// The first feed brings the flag up; the second continues on the same detector, so its trace
// starts with a high score and a raised flag.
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
        // Both positions are block indices. 0.75 s is 64.6 blocks of 512 at 44.1 kHz, so with a
        // tolerance of one block a distance of 64 or 65 passes.
        const auto firstLow = std::find_if (trace.score.begin(), trace.score.end(), [] (float s) { return s <= 0.32f; }) - trace.score.begin();
        EXPECT_NEAR ((double) (dropped - firstLow) * 512.0 / fs, 0.75, 512.0 / fs);
        EXPECT_FALSE (trace.flag.back());
    }
}

// The four tones add up to about 0.28 RMS, far above the 0.004 level that counts as quiet. A score
// of exactly zero must therefore come from the band limit and not from the level.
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

    // The reset has to clear the bridge too, without waiting for another process call, or readers
    // would go on seeing the old chord.
    detector.reset();
    EXPECT_EQ (detector.getScore(), 0.0f);
    EXPECT_FALSE (detector.isPolyphonic());
    EXPECT_EQ (bridge.polyphonyScore.load(), 0.0f);
    EXPECT_FALSE (bridge.polyphonic.load());

    // Nothing of the chord survives: a single note afterwards starts from a clean window.
    const auto trace = feed (detector, bridge, sawtooths (44100.0, 1.0, { 110.0 }), 44100.0);
    // This limit is tighter than the 0.55 allowed for single notes elsewhere, so a remnant of the
    // chord's score would show.
    EXPECT_LT (*std::max_element (trace.score.begin(), trace.score.end()), 0.3f);
}

// Each signal is a quiet lead-in followed by the same chord at a new level, and the test times how
// long the score takes to pass 0.2 after the change. The gentle swell is a step of 2.6 times in
// all, spread over four hops, while the moderate strike is 8.7 times. The step from 0.0005 is 600
// times, yet it is not damped because the level before it is too low to compare with.
TEST (PolyphonyDetector, AStrikeDampsTheScoreForAShortHold)
{
    struct Case
    {
        const char* name;
        float leadLevel, chordLevel; // sawtooth levels of the chord before and after the change
        bool damped;
    };

    // The 2048-sample window smears a step over four hops, so only a jump of well over 1.8 times
    // the level counts as a strike.
    const Case cases[] {
        { "a strike out of a quiet chord", 0.0023f, 0.3f, true },
        { "a strike to a moderate level", 0.0023f, 0.02f, true },
        { "an onset out of silence", 0.0f, 0.3f, false },
        { "an onset out of a level too low to count", 0.0005f, 0.3f, false },
        { "a swell too gentle to be a strike", 0.0023f, 0.006f, false },
    };

    for (const auto fs : { 44100.0, 48000.0 })
    {
        for (const auto& test : cases)
        {
            SCOPED_TRACE (std::string (test.name) + " at " + std::to_string (fs));
            vandrelith::AudioDataBridge bridge;
            PolyphonyDetector detector (bridge);
            detector.prepare (fs);

            constexpr size_t leadBlocks = 40;
            auto signal = sawtooths (fs, leadBlocks * 512 / fs, { 110.0, 138.59 }, 0.0, test.leadLevel);
            // Restores the exact length in case the duration rounded down, so that the chord
            // starts on a block boundary and leadBlocks is its first block.
            signal.resize (leadBlocks * 512);
            const auto chord = sawtooths (fs, 1.0, { 110.0, 138.59 }, 0.0, test.chordLevel);
            signal.insert (signal.end(), chord.begin(), chord.end());

            const auto trace = feed (detector, bridge, signal, fs);
            ASSERT_LT (trace.score[leadBlocks - 1], 0.01f); // the lead-in is too quiet to score
            const auto rise = trace.firstAbove (0.2f, leadBlocks);

            if (test.damped)
            {
                EXPECT_GE (rise, 0.18);
                EXPECT_LE (rise, 0.25);
            }
            else
            {
                // Rules out the -1 for a score that never passed 0.2, which would otherwise
                // satisfy the upper limit.
                EXPECT_GT (rise, 0.0);
                EXPECT_LT (rise, 0.1);
            }
        }
    }
}

TEST (PolyphonyDetector, AConfidentPitchExposesASecondNote)
{
    struct Case
    {
        const char* name;
        double trackedHz, otherHz;
    };

    const Case cases[] {
        { "E2 with D2 below", 82.41, 73.42 },
        { "E2 with F#2", 82.41, 92.5 },
        { "E2 with D#3", 82.41, 155.56 },
        { "A3 with F#2 below", 220.0, 92.5 },
        { "G3 with F#2 below", 196.0, 92.5 },
        { "A2 with A#3", 110.0, 233.08 },
        { "B3 with D2 below", 246.94, 73.42 },
    };

    for (const auto fs : { 44100.0, 48000.0 })
    {
        for (const auto& test : cases)
        {
            SCOPED_TRACE (std::string (test.name) + " at " + std::to_string (fs));
            const auto signal = sawtooths (fs, 2.5, { test.trackedHz, test.otherHz });
            // Each call builds a new bridge and detector, so the confidence is the only thing that
            // differs between runs and the scores can be compared exactly.
            const auto meanScore = [&] (float confidence)
            {
                vandrelith::AudioDataBridge bridge;
                PolyphonyDetector detector (bridge);
                detector.prepare (fs);
                const auto trace = feed (detector, bridge, signal, fs, (float) test.trackedHz, confidence);
                return trace.meanFrom (trace.score.size() / 2);
            };

            // Over the settled second half: the tracked pitch explains its own harmonics, and what
            // it leaves over forms a second series.
            const auto unguided = meanScore (0.0f);
            // The two confidences pin the threshold: 0.45 is already acted on, while 0.44 must
            // give the very same mean as no confidence at all.
            EXPECT_GT (meanScore (0.45f), unguided + 0.1f);
            EXPECT_EQ (meanScore (0.44f), unguided); // too unsure a pitch is ignored
        }
    }
}

TEST (PolyphonyDetector, AStrongHarmonicFitCapsTheScoreBelowTheFlag)
{
    // A clean note while the pitch source still reports an earlier, unrelated note: none of its
    // partials are explained by that pitch, yet one harmonic series explains them all.
    for (const auto fs : { 44100.0, 48000.0 })
    {
        for (const auto noteHz : { 98.0, 103.83 })
        {
            for (const auto staleHz : { 61.74f, 174.61f, 233.08f })
            {
                SCOPED_TRACE (std::to_string (noteHz) + " Hz reported as " + std::to_string (staleHz) + " at " + std::to_string (fs));
                vandrelith::AudioDataBridge bridge;
                PolyphonyDetector detector (bridge);
                detector.prepare (fs);

                // A confidence of 0.9 is well over the 0.45 at which a pitch is used, so the wrong
                // note really does steer the analysis.
                const auto trace = feed (detector, bridge, fourHarmonicNote (fs, 2.0, noteHz), fs, staleHz, 0.9f);
                EXPECT_LE (*std::max_element (trace.score.begin(), trace.score.end()), 0.48f + 1.0e-6f);
                EXPECT_GT (trace.score.back(), 0.45f); // the evidence is there, only the cap holds it
                EXPECT_EQ (trace.firstFlag(), -1.0);
            }
        }
    }
}

TEST (PolyphonyDetector, AnalysisRunsWithoutAllocating)
{
    vandrelith::AudioDataBridge bridge;
    PolyphonyDetector detector (bridge);
    detector.prepare (44100.0);
    const auto chord = sawtooths (44100.0, 0.2, { 110.0, 138.59 });

    // The counter starts after the detector is prepared and the chord is built, as both may
    // allocate. process is called directly because feed grows its trace vectors. The 17 blocks are
    // more than the four that fill the window, and the confident pitch brings the guided analysis
    // into the count.
    ScopedAllocationCounter allocations;
    for (size_t start = 0; start + 512 <= chord.size(); start += 512)
        detector.process (chord.data() + start, 512, 110.0f, 0.9f);
    EXPECT_EQ (allocations.count(), 0u);
    EXPECT_EQ (allocations.lockCount(), 0u);
}
