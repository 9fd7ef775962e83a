/*
 * Runs a dry and a sub signal through the saturation stage, which processes each leg in place and
 * leaves their sum in the sub buffer. The tests check that both legs stay aligned at each quality
 * and target, that solo and target changes follow their timing, and that changes do not click. As
 * in the module's tests, values set before prepare are the starting state and values set during a
 * run are live changes. Click checks compare the largest sample step around a change with the
 * steady steps on either side.
 */
#include "dsp/saturation/Saturation.h"

#include "tests/support/AllocationCounter.h"
#include "tests/support/SignalHelpers.h"
#include "tests/support/StageParameters.h"

#include <gtest/gtest.h>

#include <functional>

namespace vandrelith::dsp::saturation
{
namespace
{
using signal_helpers::Tone;

constexpr double sampleRate = 44100.0;
constexpr int blockSize = 256;

const Tone dryTone { { { 90.0, 0.35, 0.0 }, { 270.0, 0.1, 0.4 } }, sampleRate };
const Tone subTone { { { 45.0, 0.4, 1.3 } }, sampleRate };

const char* const targetNames[] = { "Dry", "Sub", "Both" };

struct SaturationFixture : ::testing::Test
{
    StageParameters parameters { StageParameters::saturationIds() };
    // Takes its tree from parameters, which therefore has to be declared first.
    Saturation stage { parameters.tree() };
    juce::AudioBuffer<float> dry { 2, blockSize }, sub { 2, blockSize };

    void prepare() { stage.prepare ({ sampleRate, (juce::uint32) blockSize, 2 }); }

    /** Runs both tones through the stage; returns channel 0 of the summed output. */
    std::vector<float> run (long numSamples, const std::function<void (long)>& beforeBlock = {})
    {
        std::vector<float> output;
        output.reserve ((size_t) numSamples);
        // Positions count from 0 in each call, so a second run restarts the tones while the stage
        // keeps its state. Tests that compare samples after a run have to continue the position
        // themselves.
        for (long start = 0; start < numSamples; start += blockSize)
        {
            if (beforeBlock)
                beforeBlock (start);
            const auto n = (int) std::min<long> (blockSize, numSamples - start);
            signal_helpers::fill (dry, dryTone, start, n);
            signal_helpers::fill (sub, subTone, start, n);
            stage.process (dry, sub, n);
            output.insert (output.end(), sub.getReadPointer (0), sub.getReadPointer (0) + n);
        }
        return output;
    }
};

TEST_F (SaturationFixture, zeroMixKeepsBothLegsAlignedAtEveryQualityAndTarget)
{
    parameters.set ("sat_mix", 0.0f);
    parameters.set ("sat_drive", 100.0f);

    for (int quality = 0; quality < 3; ++quality)
    {
        for (int target = 0; target < 3; ++target)
        {
            SCOPED_TRACE (std::string ("quality ") + std::to_string (quality) + ", target " + targetNames[target]);
            parameters.set ("sat_quality", (float) quality);
            parameters.set ("sat_target", (float) target);
            prepare();

            const auto latency = stage.getLatencyInSamples();
            // Module 0 is asked whatever the target is: the stage has to report the same delay
            // even when one leg is not saturated, because that leg is delayed to match.
            EXPECT_EQ (latency, stage.getModule (0).getChain (quality).getLatencyInSamples());

            const auto output = run (8192);
            auto largestError = 0.0f;
            // Skips the start, where the expected value would lie at tone positions before 0 that
            // the stage was not given.
            for (size_t i = 2048; i < output.size(); ++i)
            {
                const auto expected = dryTone.at ((double) i - latency) + subTone.at ((double) i - latency);
                largestError = std::max (largestError, std::abs (output[i] - expected));
            }

            if (quality == 0)
                EXPECT_EQ (largestError, 0.0f) << "Eco adds no delay to either leg";
            else
                EXPECT_LT (largestError, 1.0e-5f);
        }
    }
}

TEST_F (SaturationFixture, soloFadesTheDryLegOutOverTenMilliseconds)
{
    parameters.set ("sat_mix", 0.0f);
    parameters.set ("sat_quality", 0.0f);
    prepare();
    // Plays until the stage is settled with solo off. Its 2048 samples are also the position from
    // which the one-sample blocks below go on, so that the tones continue without a jump.
    run (2048);

    parameters.set ("sub_solo", 1.0f);
    const auto rampLength = (int) std::floor (0.01 * sampleRate);

    juce::AudioBuffer<float> oneDry (2, 1), oneSub (2, 1);
    // The ramp is 441 samples long: the dry weight is 1 at i = 0, 2/3 at i = 147 and 0 at i = 441.
    // The ten extra samples check that it stays at 0. Quality 0 adds no delay, so position can be
    // used for the expected value as it is.
    for (int i = 0; i <= rampLength + 10; ++i)
    {
        const auto position = 2048 + i;
        signal_helpers::fill (oneDry, dryTone, position, 1);
        signal_helpers::fill (oneSub, subTone, position, 1);
        stage.process (oneDry, oneSub, 1);

        // A one-sample block takes the ramp value at its start.
        const auto dryWeight = std::max (0.0f, 1.0f - (float) i / (float) rampLength);
        const auto expected = subTone.at (position) + dryWeight * dryTone.at (position);
        ASSERT_NEAR (oneSub.getSample (0, 0), expected, 1.0e-5f) << "sample " << i;
    }
}

TEST_F (SaturationFixture, bothTargetSaturatesTheDryLegLikeTheSub)
{
    parameters.set ("sat_mix", 1.0f);
    parameters.set ("sat_drive", 80.0f);
    parameters.set ("sat_target", 2.0f);
    parameters.set ("sat_quality", 1.0f);
    prepare();

    // Identical legs through identical modules come out identical.
    for (int block = 0; block < 8; ++block)
    {
        signal_helpers::fill (dry, dryTone, block * blockSize, blockSize);
        signal_helpers::fill (sub, dryTone, block * blockSize, blockSize);
        stage.process (dry, sub, blockSize);
        // process leaves the saturated dry leg in dry and the sum in sub. With equal legs the sum
        // is twice the dry one, for example 0.3 and 0.6. An unsaturated dry leg would break this,
        // because the sum would then mix a clean and a saturated signal.
        for (int i = 0; i < blockSize; ++i)
            ASSERT_FLOAT_EQ (sub.getSample (0, i), 2.0f * dry.getSample (0, i));
    }
}

TEST_F (SaturationFixture, changingTargetFadesHoldsAndFadesBackWithoutClicks)
{
    struct Change
    {
        int from, to;
        int quality;
    };

    // Covers the six ordered pairs of targets, with Both to Dry a second time at quality 0. from
    // and to must differ, or the callback would see the switch as done before the change.
    const Change changes[] = {
        { 0, 1, 1 }, { 1, 0, 2 }, { 0, 2, 1 }, { 2, 0, 2 }, { 1, 2, 1 }, { 2, 1, 2 }, { 2, 0, 0 },
    };

    parameters.set ("sat_mix", 1.0f);
    parameters.set ("sat_drive", 90.0f);
    parameters.set ("sat_bias", 25.0f);

    constexpr long changeAt = 32 * blockSize;
    // 6144 samples. The fade out of 882 and the hold of 1323 take 2205 of them, which leaves room
    // for the fade in.
    constexpr size_t window = 24 * blockSize; // fade out, hold and fade in all fit

    for (const auto& change : changes)
    {
        SCOPED_TRACE (std::string (targetNames[change.from]) + " to " + targetNames[change.to] + " at quality "
                      + std::to_string (change.quality));
        parameters.set ("sat_target", (float) change.from);
        parameters.set ("sat_quality", (float) change.quality);
        prepare();

        // Start of the first block at which each event is visible, so both are multiples of 256:
        // an 882-sample fade can show at changeAt + 1024 at the earliest. If an event does not
        // come, -1 stays and makes the difference below negative, so the check fails.
        long switchedAt = -1, fadeInFrom = -1;
        const auto output = run (changeAt + 2 * (long) window, [&] (long start) {
            if (start == changeAt)
                parameters.set ("sat_target", (float) change.to);
            if (switchedAt < 0 && stage.getActiveTarget() == change.to)
                switchedAt = start;
            // Looked at after the switch has been seen, since the stage is also idle before the
            // change and would match at once.
            if (switchedAt >= 0 && fadeInFrom < 0 && ! stage.isSwitchingTarget())
                fadeInFrom = start;
        });

        const auto before = signal_helpers::largestStep (output, (size_t) changeAt - window, (size_t) changeAt);
        const auto during = signal_helpers::largestStep (output, (size_t) changeAt, (size_t) changeAt + window);
        const auto after = signal_helpers::largestStep (output, (size_t) changeAt + window, output.size());
        // A fade between steady signals steps no more than the steeper of them.
        EXPECT_LE (during, 1.1f * std::max (before, after)) << "before " << before << ", after " << after;

        // 20 ms out, then at least 30 ms of hold before the fade back in.
        EXPECT_GE (switchedAt - changeAt, (long) (0.02 * sampleRate));
        EXPECT_GE (fadeInFrom - switchedAt, (long) (0.03 * sampleRate));
        EXPECT_EQ (stage.getActiveTarget(), change.to);
    }
}

TEST_F (SaturationFixture, changingQualityKeepsTheUnsaturatedLegAlignedWithoutClicks)
{
    struct Change
    {
        int target;
        int from, to;
    };

    // Target first, then the two qualities. With targets 0 and 1 one leg is left unsaturated and
    // has to follow the new latency by its delay alone; target 2 saturates both.
    const Change changes[] = { { 0, 1, 2 }, { 1, 2, 0 }, { 0, 0, 1 }, { 1, 1, 2 }, { 2, 2, 1 } };

    parameters.set ("sat_mix", 1.0f);
    parameters.set ("sat_drive", 90.0f);

    constexpr long changeAt = 32 * blockSize;
    constexpr size_t window = 16 * blockSize;

    for (const auto& change : changes)
    {
        SCOPED_TRACE (std::string ("target ") + targetNames[change.target] + ", quality " + std::to_string (change.from)
                      + " to " + std::to_string (change.to));
        parameters.set ("sat_target", (float) change.target);
        parameters.set ("sat_quality", (float) change.from);
        prepare();

        // Read before the run and again after it, as the quality changes inside the callback.
        const auto latencyBefore = stage.getLatencyInSamples();
        const auto output = run (changeAt + 2 * (long) window, [&] (long start) {
            if (start == changeAt)
                parameters.set ("sat_quality", (float) change.to);
        });
        const auto latencyShift = std::abs (stage.getLatencyInSamples() - latencyBefore);

        const auto before = signal_helpers::largestStep (output, (size_t) changeAt - window, (size_t) changeAt);
        const auto during = signal_helpers::largestStep (output, (size_t) changeAt, (size_t) changeAt + window);
        const auto after = signal_helpers::largestStep (output, (size_t) changeAt + window, output.size());
        // Besides the fade, both legs move together by the change of latency once.
        const auto bound = 1.1f * std::max (before, after) + latencyShift * (float) (dryTone.maxStep() + subTone.maxStep());
        EXPECT_LE (during, bound) << "before " << before << ", after " << after;
        EXPECT_EQ (stage.getModule (0).getCurrentQuality(), change.to);
    }
}

TEST_F (SaturationFixture, aTargetChangeDuringTheHoldWaitsForTheFadeIn)
{
    parameters.set ("sat_target", 0.0f);
    prepare();

    parameters.set ("sat_target", 1.0f);
    long elapsed = 0;
    // Stops in the first block that shows the new target, which is early in the hold. The hold
    // lasts at least 1323 samples, more than five blocks, so the change below still falls inside
    // it.
    while (stage.getActiveTarget() != 1)
    {
        run (blockSize);
        elapsed += blockSize;
        // Ends the test if the switch does not come, instead of looping on.
        ASSERT_LT (elapsed, 10000);
    }
    ASSERT_TRUE (stage.isSwitchingTarget());

    parameters.set ("sat_target", 2.0f);
    run (blockSize);
    EXPECT_EQ (stage.getActiveTarget(), 1) << "the hold runs to its end first";

    while (stage.isSwitchingTarget())
        run (blockSize);
    // Still 1, although the parameter has been 2 for several blocks: the stage does not take up a
    // new target until it is idle.
    EXPECT_EQ (stage.getActiveTarget(), 1);

    run (blockSize);
    EXPECT_TRUE (stage.isSwitchingTarget()) << "the waiting change starts once idle";
    // Well beyond the 2205 samples of fade out and hold, so the second switch has been made by
    // then.
    run (8192);
    EXPECT_EQ (stage.getActiveTarget(), 2);
}

TEST_F (SaturationFixture, processingAndResetDoNotAllocate)
{
    parameters.set ("sat_mix", 0.8f);
    prepare();

    // prepare stays outside the counted range. Everything after it counts, including the parameter
    // changes, the direct quality switch and the reset.
    ScopedAllocationCounter allocations;
    // The changes are at least 20 blocks, or 5120 samples, apart, so the fade out and hold of a
    // target switch are over before the next one. Blocks 10 and 60 set different targets, which
    // makes sure that at least one switch is run.
    for (int block = 0; block < 120; ++block)
    {
        if (block == 10)
            parameters.set ("sat_target", 0.0f);
        if (block == 40)
            parameters.set ("sat_quality", 2.0f);
        if (block == 60)
            parameters.set ("sat_target", 1.0f);
        if (block == 90)
            parameters.set ("sub_solo", 1.0f);
        signal_helpers::fill (dry, dryTone, block * blockSize, blockSize);
        signal_helpers::fill (sub, subTone, block * blockSize, blockSize);
        stage.process (dry, sub, blockSize);
    }
    stage.applyQualityChangeNow();
    stage.reset();
    stage.process (dry, sub, blockSize);

    EXPECT_EQ (allocations.count(), 0u);
    EXPECT_EQ (allocations.lockCount(), 0u);
}
} // namespace
} // namespace vandrelith::dsp::saturation
