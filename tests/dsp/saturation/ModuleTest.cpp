/*
 * Runs generated tones through the saturation module and checks its latency, pre-gain, band
 * limiting, fades and allocation behaviour. Tests set parameters and then prepare, so that a run
 * starts settled; a value set after prepare is a live change. Audio is processed in place, block
 * by block, and the tests read either the collected channel 0 or the state of the chain that
 * belongs to one quality. Expected samples come from the same tone evaluated at an earlier,
 * possibly fractional position, which is how the delay is checked.
 */
#include "dsp/saturation/Module.h"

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

constexpr double moduleSampleRate = 44100.0;
constexpr int moduleBlockSize = 512;

const Tone bassTone { { { 60.0, 0.3, 0.0 }, { 220.0, 0.15, 1.0 } }, moduleSampleRate };

struct ModuleFixture : ::testing::Test
{
    StageParameters parameters { StageParameters::saturationIds() };
    // Must stay below parameters: members are built in declaration order and the module takes its
    // tree from them. Destruction runs the other way round, so the module goes first.
    Module module { parameters.tree() };
    juce::AudioBuffer<float> buffer { 2, moduleBlockSize };

    void prepare() { module.prepare ({ moduleSampleRate, (juce::uint32) moduleBlockSize, 2 }); }

    /** Runs the tone through the module in blocks; beforeBlock sees the index of the block's first sample. */
    std::vector<float> run (const Tone& tone, long numSamples, const std::function<void (long)>& beforeBlock = {})
    {
        std::vector<float> output;
        output.reserve ((size_t) numSamples);
        for (long start = 0; start < numSamples; start += moduleBlockSize)
        {
            // Runs before the block is filled and processed, so a parameter set in the callback is
            // in place from sample start on.
            if (beforeBlock)
                beforeBlock (start);
            // The last block may be short: 1000 samples are split into 512 and 488. Just n samples
            // are processed and copied out, so what an earlier block left behind them stays out of
            // the result.
            const auto n = (int) std::min<long> (moduleBlockSize, numSamples - start);
            signal_helpers::fill (buffer, tone, start, n);
            module.process (buffer, n);
            output.insert (output.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + n);
        }
        return output;
    }
};

TEST_F (ModuleFixture, zeroMixGivesTheInputDelayedByTheChainLatencyAtEveryQuality)
{
    parameters.set ("sat_mix", 0.0f);
    // With a high drive, a leak of the saturated signal at zero mix would stand out against the
    // clean tone.
    parameters.set ("sat_drive", 80.0f);

    for (int quality = 0; quality < Module::numQualities; ++quality)
    {
        SCOPED_TRACE (quality);
        parameters.set ("sat_quality", (float) quality);
        prepare();

        const auto latency = module.getLatencyInSamples();
        EXPECT_EQ (latency, module.getChain (quality).getLatencyInSamples());
        if (quality == 0)
            EXPECT_EQ (latency, 0.0f);
        else
            EXPECT_GT (latency, 0.5f);

        const auto output = run (bassTone, 16384);

        auto largestError = 0.0, largestErrorOneSampleOff = 0.0;
        // Output before the latency has passed would be compared with tone positions that were not
        // fed in, so the start is left out.
        for (size_t i = 2048; i < output.size(); ++i)
        {
            largestError = std::max (largestError, (double) std::abs (output[i] - bassTone.at ((double) i - latency)));
            largestErrorOneSampleOff = std::max (largestErrorOneSampleOff,
                                                 (double) std::abs (output[i] - bassTone.at ((double) i - latency - 1.0)));
        }

        if (quality == 0)
            EXPECT_EQ (largestError, 0.0);
        else
            EXPECT_LT (largestError, 1.0e-5);

        // The bound is tight enough to tell a one-sample misalignment.
        EXPECT_GT (largestErrorOneSampleOff, 1.0e-3);
    }
}

TEST_F (ModuleFixture, shapeDrivesTheSoftClipTowardsASteadyPeakAtABoundedRate)
{
    struct Case
    {
        const char* what;
        float shape;
        float level;
        int samples;
        float expectedGain;
    };

    // The gain settles at 0.8 / level. At level 0.1 that is 8, and the climb from 1 takes (8 - 1)
    // / 0.01 = 700 samples: 100 samples reach 2, and 1000 have settled. Half shape lands midway
    // between 1 and 8, at 4.5. Downwards there is no such slow ramp: at level 1 a single sample
    // reaches 0.8.
    const Case cases[] = {
        { "shape 0 keeps the pre-gain at 1", 0.0f, 0.1f, 1000, 1.0f },
        { "shape 1 rises by 0.01 per sample", 1.0f, 0.1f, 100, 2.0f },
        { "shape 1 settles at 0.8 / peak", 1.0f, 0.1f, 1000, 8.0f },
        { "half shape goes half way", 0.5f, 0.1f, 1000, 4.5f },
        { "a silent input keeps the pre-gain at 1", 1.0f, 0.0f, 1000, 1.0f },
        { "a loud input lowers the gain at once, down to 0.5", 1.0f, 1.0f, 1, 0.8f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        parameters.set ("sat_shape", c.shape);
        parameters.set ("sat_quality", 1.0f);
        // Preparing for each case also restarts the pre-gain at 1. The silent case depends on it,
        // as it expects 1 right after a case that ended at 4.5.
        prepare();

        juce::AudioBuffer<float> steady (2, moduleBlockSize);
        for (int done = 0; done < c.samples; done += moduleBlockSize)
        {
            const auto n = std::min (moduleBlockSize, c.samples - done);
            for (int ch = 0; ch < 2; ++ch)
                juce::FloatVectorOperations::fill (steady.getWritePointer (ch), c.level, n);
            module.process (steady, n);
        }

        EXPECT_NEAR (module.getChain (1).getCurrentPreGain(), c.expectedGain, 1.0e-3f);
    }
}

TEST_F (ModuleFixture, onlyTheAddedContentIsBandLimited)
{
    const Tone tone { { { 100.0, 0.5, 0.0 } }, moduleSampleRate };
    parameters.set ("sat_mix", 1.0f);
    parameters.set ("sat_drive", 70.0f);
    parameters.set ("sat_quality", 0.0f);

    struct Levels
    {
        double fundamental, harmonic;
    };

    // Prepares anew on each call, so the measurements do not influence each other, and reads the
    // second half of the run, past the start-up. 1100 Hz is the eleventh harmonic of the 100 Hz
    // tone and absent from the input, so its level is purely added content.
    auto measure = [&] (float narrowLow, float narrowHigh)
    {
        parameters.set ("sat_narrow_low", narrowLow);
        parameters.set ("sat_narrow_high", narrowHigh);
        prepare();
        const auto output = run (tone, 32768);
        auto level = [&] (double hz) { return signal_helpers::toneAmplitude (output, 16384, 32768, hz, moduleSampleRate); };
        return Levels { level (100.0), level (1100.0) };
    };

    const auto fullBand = measure (20.0f, 20000.0f);
    // The bound for this band, 0.05, is about -26 dB, which leaves some 9 dB of margin to the
    // expected reduction.
    const auto belowHarmonic = measure (20.0f, 150.0f);
    const auto aboveFundamental = measure (2000.0f, 20000.0f);

    // Saturation changes the fundamental and adds harmonics over the full band.
    EXPECT_GT (std::abs (fullBand.fundamental - 0.5), 0.05);
    // Gives the ratio check below its meaning: without a clear harmonic at full band there would
    // be nothing for the band edge to reduce.
    EXPECT_GT (fullBand.harmonic, 1.0e-3);
    // A 12 dB/oct band edge at 150 Hz takes the added 1.1 kHz down by about 35 dB.
    EXPECT_LT (belowHarmonic.harmonic, 0.05 * fullBand.harmonic);
    // A band above the fundamental keeps the input's fundamental as it was.
    EXPECT_NEAR (aboveFundamental.fundamental, 0.5, 0.01);
}

/** Largest step during a change against the steady steps before and after it. */
struct ChangeSteps
{
    float before, during, after;
};

// changeAt must be at least settleLength, or the unsigned subtraction wraps, and output must reach
// changeAt + 2 * settleLength. The fade has to end within one settleLength; a remainder would
// count as steady signal in after and loosen the bound.
ChangeSteps stepsAroundChange (const std::vector<float>& output, size_t changeAt, size_t settleLength)
{
    return { signal_helpers::largestStep (output, changeAt - settleLength, changeAt),
             signal_helpers::largestStep (output, changeAt, changeAt + settleLength),
             signal_helpers::largestStep (output, changeAt + settleLength, changeAt + 2 * settleLength) };
}

TEST_F (ModuleFixture, changingQualityOrModelWhilePlayingDoesNotClick)
{
    struct Change
    {
        const char* what;
        const char* id;
        float from, to;
    };

    const Change changes[] = {
        { "Pro to Ultra", "sat_quality", 1.0f, 2.0f },
        { "Ultra to Eco", "sat_quality", 2.0f, 0.0f },
        { "Eco to Pro", "sat_quality", 0.0f, 1.0f },
        { "Tube to Crystal", "sat_model", 0.0f, 4.0f },
        { "Diode to Tape", "sat_model", 2.0f, 1.0f },
    };

    const Tone tone { { { 110.0, 0.6, 0.0 } }, moduleSampleRate };
    parameters.set ("sat_mix", 1.0f);
    parameters.set ("sat_drive", 90.0f);
    parameters.set ("sat_bias", 20.0f);

    // Has to be a multiple of the block size, because the callback compares it with block starts:
    // 8 * 512 = 4096 is hit exactly, while a value in between would leave the change unset.
    constexpr long changeAt = 8 * moduleBlockSize;
    constexpr size_t settle = 4 * moduleBlockSize;

    for (const auto& change : changes)
    {
        SCOPED_TRACE (change.what);
        // Both parameters go back to a common base before the case overrides one of them, so the
        // previous case leaves nothing behind.
        parameters.set ("sat_quality", 1.0f);
        parameters.set ("sat_model", 2.0f);
        parameters.set (change.id, change.from);
        prepare();

        const auto latencyBefore = module.getLatencyInSamples();
        const auto output = run (tone, changeAt + 2 * (long) settle, [&] (long start) {
            if (start == changeAt)
                parameters.set (change.id, change.to);
        });
        const auto latencyShift = std::abs (module.getLatencyInSamples() - latencyBefore);

        const auto steps = stepsAroundChange (output, (size_t) changeAt, settle);
        // A fade between two steady signals steps no more than the steeper of them, plus the jump
        // of the aligned input by the change of latency.
        const auto bound = 1.1f * std::max (steps.before, steps.after) + latencyShift * (float) tone.maxStep();
        EXPECT_LE (steps.during, bound) << "before " << steps.before << ", after " << steps.after;
    }
}

TEST_F (ModuleFixture, twoModelChangesWithinTheFadeEndAtTheLastModel)
{
    parameters.set ("sat_model", 2.0f); // model 4
    parameters.set ("sat_quality", 0.0f);
    prepare();

    juce::AudioBuffer<float> block (2, 220);
    auto runFor = [&] (int samples) {
        // Every call starts the tone at position 0 again and rounds the length up to whole blocks
        // of 220. The jump this makes in the input is harmless here, as the test reads fade state
        // and not sound.
        for (int done = 0; done < samples; done += 220)
        {
            signal_helpers::fill (block, bassTone, done, 220);
            module.process (block, 220);
        }
    };

    parameters.set ("sat_model", 0.0f); // model 1
    runFor (220);
    EXPECT_TRUE (module.getChain (0).isModelFading());
    // The first fade is 220 samples in, so this change has to wait. After 660 more the count is
    // 880, two short of the fade's 882, and model 4 is still current. The next block ends at 1100,
    // where model 1 is current and the fade to model 5 is running; 1100 further samples are more
    // than that one needs.
    parameters.set ("sat_model", 4.0f); // model 5, queued
    runFor (660);
    EXPECT_EQ (module.getChain (0).getCurrentModel(), 4) << "the first fade takes 882 samples";
    runFor (220);
    EXPECT_EQ (module.getChain (0).getCurrentModel(), 1);
    EXPECT_TRUE (module.getChain (0).isModelFading());
    runFor (1100);
    EXPECT_EQ (module.getChain (0).getCurrentModel(), 5);
    EXPECT_FALSE (module.getChain (0).isModelFading());
}

TEST_F (ModuleFixture, qualityChangeFadesOutSwitchesAndFadesIn)
{
    parameters.set ("sat_quality", 1.0f);
    prepare();
    const auto fadeLength = (int) std::floor (0.02 * moduleSampleRate);

    // One-sample blocks make the count below exact, since a switch is made per block.
    juce::AudioBuffer<float> block (2, 1);
    parameters.set ("sat_quality", 2.0f);
    int samplesUntilSwitch = 0;
    // The cap of ten fade lengths, 8820 samples, ends the loop if the switch does not come; the
    // count check then fails instead of the test hanging.
    while (module.getCurrentQuality() != 2 && samplesUntilSwitch < 10 * fadeLength)
    {
        signal_helpers::fill (block, bassTone, samplesUntilSwitch, 1);
        module.process (block, 1);
        ++samplesUntilSwitch;
    }

    // The switch happens in the block after the fade has reached silence.
    EXPECT_EQ (samplesUntilSwitch, fadeLength + 1);
    EXPECT_FALSE (module.isQualityChangePending());
}

TEST_F (ModuleFixture, engineQualityUpdateSwitchesAtOnce)
{
    parameters.set ("sat_quality", 0.0f);
    prepare();
    EXPECT_EQ (module.getLatencyInSamples(), 0.0f);

    parameters.set ("sat_quality", 2.0f);
    // The reported latency follows the parameter straight away, before a block has run and before
    // the switch is applied.
    EXPECT_EQ (module.getLatencyInSamples(), module.getChain (2).getLatencyInSamples());
    module.applyQualityChangeNow();
    EXPECT_EQ (module.getCurrentQuality(), 2);
    EXPECT_FALSE (module.isQualityChangePending());
}

TEST_F (ModuleFixture, processingAndResetDoNotAllocate)
{
    parameters.set ("sat_mix", 0.7f);
    parameters.set ("sat_odd", 0.5f);
    parameters.set ("sat_even", 0.3f);
    parameters.set ("sat_shape", 0.6f);
    prepare();

    const char* const changedIds[] = { "sat_quality", "sat_model", "sat_drive", "sat_bias", "sat_mix", "sat_narrow_low" };
    const float changedValues[] = { 2.0f, 4.0f, 90.0f, -30.0f, 1.0f, 300.0f };

    // Counting starts after prepare, which may allocate. The parameter changes and the tone
    // generator lie inside the counted range, so they have to do without allocations and locks as
    // well.
    ScopedAllocationCounter allocations;
    for (int block = 0; block < 40; ++block)
    {
        // Changes fall on blocks 3, 9, 15, 21, 27 and 33, one array entry each; block 39 wraps
        // round to entry 0 and repeats its value. The six blocks between them are 3072 samples, so
        // an 882-sample model fade is over before the next change.
        if (block % 6 == 3)
            parameters.set (changedIds[block / 6 % 6], changedValues[block / 6 % 6]);
        signal_helpers::fill (buffer, bassTone, block * moduleBlockSize, moduleBlockSize);
        module.process (buffer, moduleBlockSize);
    }
    module.applyQualityChangeNow();
    module.reset();
    module.process (buffer, moduleBlockSize);

    EXPECT_EQ (allocations.count(), 0u);
    EXPECT_EQ (allocations.lockCount(), 0u);
}
} // namespace
} // namespace vandrelith::dsp::saturation
