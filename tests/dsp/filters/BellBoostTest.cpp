/*
 * Tests a bell-shaped boost whose centre follows a tracked pitch. For each block the pitch is
 * handed over first, as one value and a per-sample curve, and process follows. The tests compare
 * output samples, tone levels or the current filter design with the settings written through the
 * parameter tree. A single-sample step in the fixture lets them run for an exact number of
 * samples.
 */
#include "dsp/filters/BellBoost.h"

#include "tests/support/AllocationCounter.h"
#include "tests/support/SignalHelpers.h"
#include "tests/support/StageParameters.h"

#include <gtest/gtest.h>

namespace vandrelith::dsp::bellboost
{
namespace
{
using signal_helpers::Tone;

constexpr double sampleRate = 44100.0;

struct BellBoostFixture : ::testing::Test
{
    StageParameters parameters { "root_gain", "root_q", "pitch_freq_smooth" };
    BellBoost bell { parameters.tree() };
    juce::AudioBuffer<float> one { 2, 1 };

    void prepare (float pitchHz)
    {
        // The pitch is set before prepare so that the filter can start there. The threshold test
        // relies on this, as its first design must sit at 100 Hz.
        bell.setTrackedPitch (pitchHz);
        bell.prepare ({ sampleRate, 512, 2 });
    }

    /** One sample, following the given pitch. */
    void step (float pitchHz, float x = 0.1f)
    {
        one.setSample (0, 0, x);
        one.setSample (1, 0, -x);
        const float pitch[] = { pitchHz };
        bell.setTrackedPitch (pitchHz, pitch);
        bell.process (one, 1);
    }
};

TEST_F (BellBoostFixture, zeroGainPassesTheSignalUnchangedWhileThePitchMoves)
{
    parameters.set ("root_gain", 0.0f);
    parameters.set ("root_q", 3.0f);
    parameters.set ("pitch_freq_smooth", 0.0f);
    prepare (55.0f);

    const Tone tone { { { 55.0, 0.5, 0.0 }, { 3000.0, 0.2, 0.0 } }, sampleRate };
    juce::AudioBuffer<float> buffer (2, 512), input (2, 512);
    std::vector<float> pitch (512);

    for (int block = 0; block < 20; ++block)
    {
        signal_helpers::fill (input, tone, block * 512, 512);
        buffer.makeCopyOf (input);
        // The pitch sweeps from 55 Hz to about 3843 Hz over the 20 blocks and crosses the 3000 Hz
        // tone on the way. At 0 dB even a tiny trace of the filter would break the exact
        // comparison.
        for (int i = 0; i < 512; ++i)
            pitch[(size_t) i] = 55.0f + 0.37f * (float) (block * 512 + i);
        bell.setTrackedPitch (pitch[0], pitch);
        bell.process (buffer, 512);

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 512; ++i)
                ASSERT_EQ (buffer.getSample (c, i), input.getSample (c, i));
    }
}

TEST_F (BellBoostFixture, coefficientsAreRedesignedOnlyBeyondTheThresholds)
{
    parameters.set ("root_gain", 6.0f);
    parameters.set ("root_q", 1.0f);
    parameters.set ("pitch_freq_smooth", 0.0f);
    prepare (100.0f);

    // The rows run on one filter without a reset, so their order matters: a new value is weighed
    // against the last design, not the previous row. 101.0 Hz is ignored, 101.2 Hz lies 1.2 Hz
    // from the design at 100 and replaces it, and 102.0 Hz is then only 0.8 Hz away.
    struct Step
    {
        const char* what;
        float pitch;
        float gain, q;
        float expectedFrequency, expectedGain, expectedQ;
    };

    // Gain changes ramp over 20 ms; each row runs long enough for the ramp to end.
    const Step steps[] = {
        { "0.5 Hz is within the frequency threshold", 100.5f, 6.0f, 1.0f, 100.0f, 6.0f, 1.0f },
        { "1.0 Hz is still within it", 101.0f, 6.0f, 1.0f, 100.0f, 6.0f, 1.0f },
        { "the accumulated move beyond 1 Hz redesigns", 101.2f, 6.0f, 1.0f, 101.2f, 6.0f, 1.0f },
        { "and the new design is the reference", 102.0f, 6.0f, 1.0f, 101.2f, 6.0f, 1.0f },
        { "0.0005 dB of gain is ignored", 101.2f, 6.0005f, 1.0f, 101.2f, 6.0f, 1.0f },
        { "0.002 dB of gain redesigns", 101.2f, 6.002f, 1.0f, 101.2f, 6.002f, 1.0f },
        { "5e-5 of Q is ignored", 101.2f, 6.002f, 1.00005f, 101.2f, 6.002f, 1.0f },
        { "2e-4 of Q redesigns", 101.2f, 6.002f, 1.0002f, 101.2f, 6.002f, 1.0002f },
    };

    for (const auto& s : steps)
    {
        SCOPED_TRACE (s.what);
        parameters.set ("root_gain", s.gain);
        parameters.set ("root_q", s.q);
        // The 20 ms ramp takes 882 samples at 44.1 kHz, so 900 steps cover it.
        for (int i = 0; i < 900; ++i)
            step (s.pitch);

        const auto design = bell.getCurrentDesign();
        EXPECT_FLOAT_EQ (design.frequencyHz, s.expectedFrequency);
        EXPECT_NEAR (design.gainDb, s.expectedGain, 1.0e-4f);
        EXPECT_FLOAT_EQ (design.q, s.expectedQ);
    }
}

TEST_F (BellBoostFixture, boostFollowsTheTrackedRoot)
{
    parameters.set ("root_gain", 12.0f);
    parameters.set ("root_q", 2.0f);
    parameters.set ("pitch_freq_smooth", 1.0f);

    struct Case
    {
        float pitchHz, toneHz;
        double expectedGainDb;
        double toleranceDb;
    };

    // Two tones sit on the root. The other two lie three octaves off, at 8 * 80 = 640 Hz and 160 /
    // 8 = 20 Hz, where the boost must have faded to within 0.5 dB.
    const Case cases[] = {
        { 80.0f, 80.0, 12.0, 0.3 },
        { 160.0f, 160.0, 12.0, 0.3 },
        { 80.0f, 640.0, 0.0, 0.5 },
        { 160.0f, 20.0, 0.0, 0.5 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::to_string (c.pitchHz) + " Hz root, " + std::to_string (c.toneHz) + " Hz tone");
        prepare (40.0f); // starts elsewhere; the smoothed pitch glides over
        const Tone tone { { { c.toneHz, 0.1, 0.0 } }, sampleRate };
        std::vector<float> pitch (512, c.pitchHz), output;
        juce::AudioBuffer<float> buffer (2, 512);
        for (int block = 0; block < 64; ++block)
        {
            signal_helpers::fill (buffer, tone, block * 512, 512, 0.0);
            bell.setTrackedPitch (c.pitchHz, pitch);
            bell.process (buffer, 512);
            output.insert (output.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + 512);
        }

        // Measures the second half of the 32768 samples, after the glide from 40 Hz. A boost of 12
        // dB turns the tone's amplitude of 0.1 into about 0.398.
        const auto amplitude = signal_helpers::toneAmplitude (output, 16384, output.size(), c.toneHz, sampleRate);
        EXPECT_NEAR (20.0 * std::log10 (amplitude / 0.1), c.expectedGainDb, c.toleranceDb);
    }
}

TEST_F (BellBoostFixture, processingAndResetDoNotAllocate)
{
    parameters.set ("root_gain", 9.0f);
    prepare (120.0f);

    ScopedAllocationCounter allocations;
    // The pitch climbs from 120 to 169 Hz and drops back every 50 samples, so the filter has to
    // follow it while allocations are counted. The gain changes halfway through.
    for (int i = 0; i < 2000; ++i)
    {
        if (i == 1000)
            parameters.set ("root_gain", -6.0f);
        step (120.0f + (float) (i % 50));
    }
    // reset and the first sample after it fall inside the counted stretch as well.
    bell.reset();
    step (100.0f);

    EXPECT_EQ (allocations.count(), 0u);
    EXPECT_EQ (allocations.lockCount(), 0u);
}
} // namespace
} // namespace vandrelith::dsp::bellboost
