/*
 * Checks how a shaper with one balance setting and one low-pass setting changes noise, tones and
 * steps in place. A rig writes both settings and then prepares the shaper, so a test can call
 * process at once. The helpers make repeatable signals, cut long ones into blocks and measure
 * their level. At balance 0.5 with the low-pass at 20000 Hz no sample may change, and further
 * tests move one or both settings away from that point.
 */
#include "dsp/dynamics/TransientShaper.h"
#include "tests/pitch/PitchTestParameters.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>

using vandrelith::dsp::transient::TransientShaper;

namespace
{
struct ShaperRig
{
    // Settings are written before prepare so that it already sees them. The parameters are
    // declared ahead of the shaper because it is built from their tree.
    ShaperRig (float balance, float lowPassHz, double sampleRate = 44100.0, int channels = 2, int block = 512)
    {
        parameters.set ("pitch_transient_shaper", balance);
        parameters.set ("pitch_transient_lp", lowPassHz);
        shaper.prepare ({ sampleRate, (juce::uint32) block, (juce::uint32) channels });
    }

    PitchTestParameters parameters;
    TransientShaper shaper { parameters.tree };
};

juce::AudioBuffer<float> noise (int channels, int samples, int seed)
{
    juce::Random random (seed);
    juce::AudioBuffer<float> buffer (channels, samples);
    // One generator fills the channels in turn, so they carry different noise, while the same seed
    // gives the same buffer again.
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < samples; ++i)
            buffer.setSample (c, i, random.nextFloat() * 2.0f - 1.0f);
    return buffer;
}

juce::AudioBuffer<float> sine (int channels, int samples, float hz, double rate)
{
    juce::AudioBuffer<float> buffer (channels, samples);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < samples; ++i)
            buffer.setSample (c, i, std::sin (juce::MathConstants<float>::twoPi * hz * (float) i / (float) rate));
    return buffer;
}

/** Runs a long buffer through the shaper in 512-sample blocks. */
void processInBlocks (TransientShaper& shaper, juce::AudioBuffer<float>& buffer, int block = 512)
{
    for (int start = 0; start < buffer.getNumSamples(); start += block)
    {
        const auto n = std::min (block, buffer.getNumSamples() - start);
        // The view refers to the buffer's own memory, so results land straight back in it. The
        // last view may be shorter: 44100 samples in blocks of 512 end with one of 68.
        juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start, n);
        shaper.process (view, n);
    }
}

// Covers the samples from "from" up to but not including "to", which must be the greater of the
// two because the sum is divided by their distance.
float rms (const juce::AudioBuffer<float>& buffer, int channel, int from, int to)
{
    double sum = 0.0;
    for (int i = from; i < to; ++i)
        sum += (double) buffer.getSample (channel, i) * buffer.getSample (channel, i);
    return (float) std::sqrt (sum / (to - from));
}
} // namespace

TEST (TransientShaper, DefaultSettingsAreAnExactIdentity)
{
    for (const auto channels : { 1, 2 })
    {
        ShaperRig rig (0.5f, 20000.0f, 44100.0, channels);
        const auto input = noise (channels, 44100, 7);
        auto output = input;
        processInBlocks (rig.shaper, output, 441);

        // Compared exactly, so the neutral setting may not even round a sample differently.
        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < input.getNumSamples(); ++i)
                ASSERT_EQ (output.getSample (c, i), input.getSample (c, i)) << "channel " << c << " sample " << i;
    }
}

TEST (TransientShaper, BalanceWeighsTheAttackAgainstTheSustain)
{
    // A step from silence: its first sample is all transient (gain = attack gain); a second later the
    // high-passed key has died away and the steady level is all sustain (gain = sustain gain).
    struct Case
    {
        float balance;
        float attackGain, sustainGain;
    };

    // The rows follow attack = min (1, 2 * (1 - balance)) and sustain = min (1, 2 * balance): 0.75
    // gives 0.5 and 1. One side is turned down while the other stays at 1.
    const Case cases[] {
        { 0.0f, 1.0f, 0.0f },
        { 0.25f, 1.0f, 0.5f },
        { 0.5f, 1.0f, 1.0f },
        { 0.75f, 0.5f, 1.0f },
        { 1.0f, 0.0f, 1.0f },
    };

    for (const auto& test : cases)
    {
        SCOPED_TRACE (test.balance);
        ShaperRig rig (test.balance, 20000.0f);

        juce::AudioBuffer<float> step (2, 2 * 44100);
        for (int c = 0; c < 2; ++c)
            juce::FloatVectorOperations::fill (step.getWritePointer (c), 0.5f, step.getNumSamples());

        processInBlocks (rig.shaper, step);

        EXPECT_NEAR (step.getSample (0, 0) / 0.5f, test.attackGain, 1.0e-3f);
        EXPECT_NEAR (step.getSample (1, 0) / 0.5f, test.attackGain, 1.0e-3f);
        EXPECT_NEAR (step.getSample (0, step.getNumSamples() - 1) / 0.5f, test.sustainGain, 1.0e-3f);
    }
}

TEST (TransientShaper, SilenceStaysSilent)
{
    for (const auto balance : { 0.0f, 0.5f, 1.0f })
    {
        // A corner of 3400 Hz keeps the low-pass in the path, so the filter runs on silence too.
        ShaperRig rig (balance, 3400.0f);
        juce::AudioBuffer<float> buffer (2, 4096);
        buffer.clear();
        processInBlocks (rig.shaper, buffer);
        EXPECT_EQ (buffer.getMagnitude (0, buffer.getNumSamples()), 0.0f);
    }
}

TEST (TransientShaper, LowPassRollsOffTheDetectionSignal)
{
    struct Case
    {
        const char* name;
        double sampleRate;
        float lowPassHz, toneHz;
        float minGain, maxGain;
    };

    // Each of the two sections is 3 dB down at the corner, so the gain there is 0.707 * 0.707 =
    // 0.5. The cap of 0.45 fs turns 19999 Hz into 19845 Hz at 44.1 kHz, and 15000 Hz into 9922.5
    // Hz at 22.05 kHz.
    const Case cases[] {
        { "3400 Hz passes a bass tone", 44100.0, 3400.0f, 200.0f, 0.98f, 1.02f },
        { "3400 Hz is about 6 dB down at its corner (two Butterworth sections)", 44100.0, 3400.0f, 3400.0f, 0.48f, 0.52f },
        { "3400 Hz takes a 12 kHz tone down by more than 40 dB", 44100.0, 3400.0f, 12000.0f, 0.0f, 0.01f },
        { "19999 Hz is limited to 0.45 fs and stays stable", 44100.0, 19999.0f, 1000.0f, 0.98f, 1.02f },
        { "a corner above 0.45 fs at 22.05 kHz is limited too", 22050.0, 15000.0f, 1000.0f, 0.98f, 1.02f },
        { "20000 Hz switches the low-pass off", 44100.0, 20000.0f, 18000.0f, 0.999f, 1.001f },
    };

    for (const auto& test : cases)
    {
        SCOPED_TRACE (test.name);
        // Balance 0.5 makes both the attack and the sustain gain 1, so the output level shows the
        // effect of the low-pass by itself.
        ShaperRig rig (0.5f, test.lowPassHz, test.sampleRate);
        const auto input = sine (2, (int) test.sampleRate, test.toneHz, test.sampleRate);
        auto output = input;
        processInBlocks (rig.shaper, output);

        // Only the second half second is measured, which leaves out the settling of the filter.
        const auto half = output.getNumSamples() / 2;
        const auto gain = rms (output, 0, half, output.getNumSamples()) / rms (input, 0, half, input.getNumSamples());
        EXPECT_GE (gain, test.minGain);
        EXPECT_LE (gain, test.maxGain);
        EXPECT_TRUE (std::isfinite (output.getMagnitude (0, output.getNumSamples())));
    }
}

TEST (TransientShaper, ALowPassChangeTakesEffectAtTheNextBlock)
{
    ShaperRig rig (0.5f, 20000.0f);
    auto first = sine (1, 4096, 12000.0f, 44100.0);
    const auto reference = first;
    rig.shaper.process (first, 4096);
    EXPECT_EQ (rms (first, 0, 0, 4096), rms (reference, 0, 0, 4096));

    // Written between two process calls with no prepare or reset, so process has to notice the
    // change itself. The level is then taken from the second half of the block, after the filter
    // has settled.
    rig.parameters.set ("pitch_transient_lp", 1000.0f);
    auto second = sine (1, 4096, 12000.0f, 44100.0);
    rig.shaper.process (second, 4096);
    EXPECT_LT (rms (second, 0, 2048, 4096), 0.01f * rms (reference, 0, 2048, 4096));
}

TEST (TransientShaper, ShapesOnlyTheFirstTwoChannels)
{
    ShaperRig rig (1.0f, 1000.0f, 44100.0, 3);
    auto buffer = noise (3, 2048, 3);
    const auto input = buffer;
    rig.shaper.process (buffer, 2048);

    // The third channel must come through bit for bit, although prepare was told of three
    // channels.
    for (int i = 0; i < 2048; ++i)
        ASSERT_EQ (buffer.getSample (2, i), input.getSample (2, i));

    EXPECT_NE (buffer.getSample (0, 100), input.getSample (0, 100));
    EXPECT_NE (buffer.getSample (1, 100), input.getSample (1, 100));
}

TEST (TransientShaper, ResetForgetsTheEnvelopeAndFilterState)
{
    ShaperRig rig (1.0f, 3400.0f);
    auto once = noise (2, 4096, 11);
    // Copied before processing because process overwrites its buffer. Equality with the first run
    // shows that reset brings back the state the shaper had right after prepare, with no trace of
    // the warm-up.
    auto again = once;
    auto warmUp = noise (2, 4096, 12);

    rig.shaper.process (once, 4096);
    rig.shaper.process (warmUp, 4096);
    rig.shaper.reset();
    rig.shaper.process (again, 4096);

    for (int i = 0; i < 4096; ++i)
        ASSERT_EQ (again.getSample (0, i), once.getSample (0, i)) << i;
}

TEST (TransientShaper, ProcessesWithoutAllocating)
{
    ShaperRig rig (0.2f, 3400.0f);
    auto buffer = noise (2, 512, 5);
    // Changed after the rig's prepare, so the new corner is taken up inside the counted call.
    rig.parameters.set ("pitch_transient_lp", 2000.0f);

    ScopedAllocationCounter allocations;
    rig.shaper.process (buffer, 512);
    EXPECT_EQ (allocations.count(), 0u);
    EXPECT_EQ (allocations.lockCount(), 0u);
}
