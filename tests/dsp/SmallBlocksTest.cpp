/*
 * Drives the gain, linear ramp, DC filter and level meter with signals simple enough to work out
 * the expected output by hand. Each object is set up first, by prepare() or its constructor, and
 * then fed block after block, since what is tested is mostly the state carried from one block to
 * the next: ramp position, filter memory, peak hold and RMS window.
 */
#include "dsp/analysis/LevelSource.h"
#include "dsp/mix/Gain.h"
#include "dsp/stm/DCFilter.h"
#include "dsp/stm/RamperLinear.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
juce::AudioBuffer<float> constant (int channels, int samples, float value)
{
    juce::AudioBuffer<float> buffer (channels, samples);
    for (int c = 0; c < channels; ++c)
        juce::FloatVectorOperations::fill (buffer.getWritePointer (c), value, samples);
    return buffer;
}
} // namespace

TEST (Gain, aChangeReachesItsTargetLinearlyAfterTenMillisecondsWhateverTheBlockSize)
{
    // At 48 kHz ten milliseconds are 480 samples, so these sizes split the ramp into 480, 30, 5
    // and 1 blocks. The result must not depend on the split, nor on the 1024 samples given to
    // prepare.
    for (const auto blockSize : { 1, 16, 96, 480 })
    {
        std::atomic<float> decibels { 0.0f };
        vandrelith::dsp::mix::Gain gain (&decibels, -100.0f);
        gain.prepare ({ 48000.0, (juce::uint32) 1024, 1 });

        // Changed only after prepare, which has already taken up 0 dB; the gain therefore starts
        // at 1 and has to ramp.
        decibels = -6.0f;
        const auto target = std::pow (10.0f, -6.0f / 20.0f);
        std::vector<float> out;
        while (out.size() < 1000)
        {
            auto block = constant (1, blockSize, 1.0f);
            gain.process (block, blockSize);
            out.insert (out.end(), block.getReadPointer (0), block.getReadPointer (0) + blockSize);
        }

        // The target is about 0.501, so the midpoint is about 0.751. One ramp step is about 0.001,
        // and the tolerance leaves room for an offset of one sample.
        EXPECT_NEAR (out[240], 1.0f + (target - 1.0f) * 0.5f, 2.0e-3f) << blockSize; // halfway
        EXPECT_NEAR (out[480], target, 1.0e-5f) << blockSize;
        EXPECT_NEAR (out[999], target, 1.0e-6f) << blockSize;
    }

    // A block longer than the ramp ramps across itself and holds the target from the next block on.
    std::atomic<float> decibels { 0.0f };
    vandrelith::dsp::mix::Gain gain (&decibels, -100.0f);
    gain.prepare ({ 48000.0, 1024, 1 });
    decibels = -6.0f;
    auto first = constant (1, 1024, 1.0f);
    gain.process (first, 1024);
    EXPECT_LT (first.getSample (0, 1023), 1.0f);
    auto second = constant (1, 1024, 1.0f);
    gain.process (second, 1024);
    EXPECT_FLOAT_EQ (second.getSample (0, 0), std::pow (10.0f, -6.0f / 20.0f));
}

TEST (Gain, floorsAndPrepareBehaveAsStated)
{
    // The floor decides whether a value mutes: -24 dB gives 0 with a floor of -24, but about 0.063
    // with a floor of -100. At -100 the result is exactly 0, not 0.00001.
    struct Case { float floorDb, valueDb, expectedGain; };
    const Case cases[] = {
        { -24.0f, -24.0f, 0.0f },                           // output gain at its floor is silence
        { -100.0f, -24.0f, std::pow (10.0f, -24.0f / 20.0f) }, // input gain never mutes in its range
        { -100.0f, 12.0f, std::pow (10.0f, 12.0f / 20.0f) },
        { -100.0f, -100.0f, 0.0f },
    };

    for (const auto& c : cases)
    {
        std::atomic<float> decibels { c.valueDb };
        vandrelith::dsp::mix::Gain gain (&decibels, c.floorDb);
        gain.prepare ({ 44100.0, 64, 2 });
        auto block = constant (2, 64, 1.0f);
        gain.process (block, 64);
        // After prepare the first block applies the value at once, with no ramp.
        EXPECT_FLOAT_EQ (block.getSample (0, 0), c.expectedGain);
        // The last sample of the other channel shows that the value holds across the block and on
        // both channels.
        EXPECT_FLOAT_EQ (block.getSample (1, 63), c.expectedGain);
    }
}

TEST (RamperLinear, stepsAndStopsExactlyOnTheTarget)
{
    // The step is 0.1 and the start 1.0. From 1.2 only 0.05 is left to 1.25, less than a step, so
    // the ramper lands on the target instead of overshooting, then stays there. The way down uses
    // the same step, from 1.25 to 1.15.
    stm::RamperLinear ramper (0.1f, 1.0f);
    ramper.setTarget (1.25f);
    const float expected[] = { 1.1f, 1.2f, 1.25f, 1.25f };
    for (auto value : expected)
        EXPECT_FLOAT_EQ (ramper.getNext(), value);

    ramper.setTarget (1.0f);
    EXPECT_FLOAT_EQ (ramper.getNext(), 1.15f);
}

TEST (DCFilter, removesAnOffsetAndSnapsTinyStateToZero)
{
    stm::DCFilter filter;
    filter.prepare ({ 44100.0, 4096, 2 });

    auto block = constant (2, 4096, 0.5f);
    for (int pass = 0; pass < 20; ++pass)
    {
        // The filter overwrites its input, so the offset is filled in again for each pass;
        // otherwise later passes would filter their own output. Twenty passes are 81920 samples,
        // nearly two seconds.
        block = constant (2, 4096, 0.5f);
        juce::dsp::AudioBlock<float> audio (block);
        filter.process (juce::dsp::ProcessContextReplacing<float> (audio));
    }
    EXPECT_LT (std::abs (block.getSample (0, 4095)), 1.0e-4f);

    // After silence the state decays below the snap threshold and the output is exactly zero.
    for (int pass = 0; pass < 200; ++pass)
    {
        block.clear();
        juce::dsp::AudioBlock<float> audio (block);
        filter.process (juce::dsp::ProcessContextReplacing<float> (audio));
    }
    EXPECT_EQ (block.getSample (1, 4095), 0.0f);
}

TEST (LevelSource, holdsAPeakForItsHoldTimeThenDropsToTheBlockPeak)
{
    vandrelith::LevelSource meter;
    meter.prepare (1, 44100.0, 0.1);

    // A single full-scale sample in a block of 441, a hundredth of a second.
    auto click = constant (1, 441, 0.0f);
    click.setSample (0, 0, 1.0f);
    meter.measureBlock (click);
    EXPECT_EQ (meter.getPeak (0), 1.0f);

    auto quiet = constant (1, 441, 0.25f);
    int blocks = 0;
    // The limit of 1000 blocks ends the loop if the peak is never released, and the count below
    // then fails.
    while (meter.getPeak (0) == 1.0f && blocks < 1000)
    {
        meter.measureBlock (quiet);
        ++blocks;
    }
    // After k quiet blocks the total is 441 * (k + 1). At k = 50 it is 22491, exactly the limit
    // and still held; k = 51 passes it.
    EXPECT_EQ (blocks, 51); // held while total <= 441 + 22050, dropped in the first block past it
    EXPECT_FLOAT_EQ (meter.getPeak (0), 0.25f);
}

TEST (LevelSource, rmsOfASineApproachesItsValueWithTheWindowTimeConstant)
{
    for (const auto blockSize : { 32, 512 })
    {
        vandrelith::LevelSource meter;
        meter.prepare (2, 44100.0, 0.1);
        juce::AudioBuffer<float> block (2, blockSize);
        int position = 0;
        // Two seconds are twenty time constants of 0.1 s, enough for the RMS to settle at 0.5 /
        // sqrt(2), about 0.3536. The position runs on across blocks to keep the sine continuous,
        // as 32 samples cover only a third of its 100-sample period.
        for (int b = 0; b < 44100 * 2 / blockSize; ++b)
        {
            for (int i = 0; i < blockSize; ++i, ++position)
            {
                const auto s = 0.5f * std::sin (2.0f * juce::MathConstants<float>::pi * 441.0f * (float) position / 44100.0f);
                block.setSample (0, i, s);
                block.setSample (1, i, 3.0f); // above full scale
            }
            meter.measureBlock (block);
        }
        EXPECT_NEAR (meter.getRms (0), 0.3536f, 2.0e-3f) << blockSize;
        // The constant 3.0 must read as 1 in both values, which are capped at full scale.
        EXPECT_EQ (meter.getPeak (1), 1.0f);
        EXPECT_EQ (meter.getRms (1), 1.0f);
    }
}

TEST (LevelSource, measuresOnlyThePreparedChannels)
{
    vandrelith::LevelSource meter;
    meter.prepare (1, 44100.0, 0.1);
    auto block = constant (3, 64, 0.5f);
    meter.measureBlock (block);
    EXPECT_EQ (meter.getNumChannels(), 1);
    EXPECT_EQ (meter.getPeak (0), 0.5f);
    // Asking for a channel beyond the prepared one gives 0, although the block carried 0.5 there.
    EXPECT_EQ (meter.getPeak (2), 0.0f);
}
