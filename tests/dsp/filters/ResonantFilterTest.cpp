/*
 * Tests a filter that adds a resonant part, tuned to a pitch supplied from outside, to the input
 * signal. Subtracting the input from the output isolates that added part, which is then checked
 * for silence, fade shape and spectrum. The tracked pitch is given once before prepare as the
 * starting frequency. After that, a per-sample pitch curve can be handed over before each process
 * call.
 */
#include "dsp/filters/ResonantFilter.h"

#include "tests/support/AllocationCounter.h"
#include "tests/support/SignalHelpers.h"
#include "tests/support/StageParameters.h"

#include <gtest/gtest.h>

#include <random>

namespace vandrelith::dsp::resonance
{
namespace
{
constexpr int resonantBlockSize = 256;

struct ResonantFilterFixture : ::testing::Test
{
    StageParameters parameters { "reso_amount", "reso_drive", "reso_mix", "reso_slope", "pitch_freq_smooth" };

    // The fixed seed makes the noise repeat from call to call. Both channels draw from one
    // generator in turn, so they carry different samples.
    static juce::AudioBuffer<float> noise (int numSamples, unsigned seed = 7)
    {
        std::mt19937 generator (seed);
        std::uniform_real_distribution<float> distribution (-0.5f, 0.5f);
        juce::AudioBuffer<float> buffer (2, numSamples);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < numSamples; ++i)
                buffer.setSample (c, i, distribution (generator));
        return buffer;
    }

    /** Processes the whole buffer in blocks, following pitchHz per sample. */
    static void runInBlocks (ResonantFilter& filter, juce::AudioBuffer<float>& buffer, const std::vector<float>& pitchHz)
    {
        // The last block may be shorter: 48000 samples make 187 full blocks and one of 128.
        for (int start = 0; start < buffer.getNumSamples(); start += resonantBlockSize)
        {
            const auto n = std::min (resonantBlockSize, buffer.getNumSamples() - start);
            // Refers to the caller's memory instead of copying it, so process writes its result
            // straight into buffer.
            juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), 2, start, n);
            // Has to come before process, since it supplies the pitch for this very block. The
            // span is cut to the block's samples, so pitchHz must be at least as long as the
            // buffer.
            filter.setTrackedPitch (pitchHz[(size_t) start], std::span (pitchHz).subspan ((size_t) start, (size_t) n));
            filter.process (block, n);
        }
    }
};

TEST_F (ResonantFilterFixture, amountOrMixAtZeroLeavesTheSignalUntouched)
{
    struct Case
    {
        const char* what;
        float amount, mix, drive;
        int slope;
    };

    // Slope 1 is the ladder the filter is prepared with, while slope 0 makes the first block
    // switch ladders. The slope 0 rows therefore check that the fade and the switch leave no trace
    // either.
    const Case cases[] = {
        { "amount 0", 0.0f, 1.0f, 0.5f, 1 },
        { "amount 0 through a slope switch", 0.0f, 1.0f, 1.0f, 0 },
        { "mix 0 at full amount", 1.0f, 0.0f, 0.3f, 1 },
        { "mix 0 through a slope switch", 0.8f, 0.0f, 0.0f, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        parameters.set ("reso_amount", c.amount);
        parameters.set ("reso_mix", c.mix);
        parameters.set ("reso_drive", c.drive);
        parameters.set ("reso_slope", (float) c.slope);

        ResonantFilter filter (parameters.tree());
        filter.setTrackedPitch (80.0f);
        filter.prepare ({ 48000.0, (juce::uint32) resonantBlockSize, 2 });

        const auto input = noise (8192);
        auto output = input;
        // The pitch climbs from 60 to about 224 Hz, so the ladder is retuned throughout although
        // nothing of it may reach the output.
        std::vector<float> glide (8192);
        for (size_t i = 0; i < glide.size(); ++i)
            glide[i] = 60.0f + 0.02f * (float) i;
        runInBlocks (filter, output, glide);

        // Exact equality is intended: even a rescaling of the input by a factor very close to 1
        // has to fail.
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < input.getNumSamples(); ++i)
                ASSERT_EQ (output.getSample (ch, i), input.getSample (ch, i)) << "channel " << ch << ", sample " << i;
    }
}

TEST_F (ResonantFilterFixture, slopeChangeFadesOutAndInOverSixMillisecondsEach)
{
    const double rates[] = { 48000.0, 44100.0, 96000.0 };

    // The 12 dB choice makes the first block switch away from the prepared 24 dB ladder; a twin on
    // its own parameters, left at 24 dB, shows what the added part would have been.
    StageParameters twinParameters { "reso_amount", "reso_drive", "reso_mix", "reso_slope", "pitch_freq_smooth" };
    // Both sets share amount and mix, so the slope is what tells the two filters apart.
    for (auto* p : { &parameters, &twinParameters })
    {
        p->set ("reso_amount", 0.8f);
        p->set ("reso_mix", 1.0f);
    }
    twinParameters.set ("reso_slope", 1.0f);
    parameters.set ("reso_slope", 0.0f);

    for (const auto rate : rates)
    {
        SCOPED_TRACE (rate);
        // The fraction is cut off: 48 kHz gives 288 samples, 96 kHz gives 576, and 44.1 kHz gives
        // 264 from 264.6. The filter has to round the same way to pass the length check below.
        const auto fade = (int) ((float) rate * 0.006);

        ResonantFilter twin (twinParameters.tree());
        twin.setTrackedPitch (110.0f);
        // Four fade lengths in one block hold the fade-out, the ladder switch, the fade-in and
        // some steady signal within a single process call.
        twin.prepare ({ rate, (juce::uint32) (4 * fade), 2 });
        ResonantFilter switching (parameters.tree());
        switching.setTrackedPitch (110.0f);
        switching.prepare ({ rate, (juce::uint32) (4 * fade), 2 });
        ASSERT_EQ (switching.getSlopeFadeLength(), fade);

        const auto input = noise (4 * fade, 3);
        auto reference = input, output = input;
        twin.process (reference, 4 * fade);
        switching.process (output, 4 * fade);

        // The subtraction of two floats carries rounding error, which is why the fade-out is
        // compared with a tolerance of 1.0e-6.
        auto added = [&] (const juce::AudioBuffer<float>& b, int i) { return b.getSample (0, i) - input.getSample (0, i); };

        // Stops one sample early because the last fade-out sample is fully silent, not the small
        // cosine value. The gain is 1 at i = 0 and about 0.707 halfway, at i = 144 for a fade of
        // 288.
        for (int i = 0; i < fade - 1; ++i)
        {
            const auto gain = std::cos ((float) i / (float) fade * juce::MathConstants<float>::halfPi);
            ASSERT_NEAR (added (output, i), gain * added (reference, i), 1.0e-6f) << "fade-out sample " << i;
        }

        EXPECT_EQ (added (output, fade - 1), 0.0f) << "silent when the ladder switches";
        EXPECT_EQ (added (output, fade), 0.0f) << "the fade-in starts from silence";
        // From here the other ladder is sounding, so the twin no longer predicts the values; the
        // checks just ask that something is added again.
        EXPECT_NE (added (output, fade + 1), 0.0f);
        EXPECT_NE (added (output, 2 * fade + 1), 0.0f);
    }
}

TEST_F (ResonantFilterFixture, ringingFollowsTheTrackedPitch)
{
    parameters.set ("reso_amount", 1.0f);
    parameters.set ("reso_mix", 1.0f);
    // Without smoothing the ladder follows the jump from 100 to 200 Hz at once, so each half rings
    // at its own pitch.
    parameters.set ("pitch_freq_smooth", 0.0f);

    constexpr double rate = 48000.0;
    constexpr int length = 48000;

    // Pitch at 100 Hz for the first half, 200 Hz for the second.
    std::vector<float> pitch (length, 100.0f);
    std::fill (pitch.begin() + length / 2, pitch.end(), 200.0f);

    ResonantFilter filter (parameters.tree());
    filter.setTrackedPitch (100.0f);
    filter.prepare ({ rate, (juce::uint32) resonantBlockSize, 2 });

    const auto input = noise (length, 11);
    auto output = input;
    runInBlocks (filter, output, pitch);

    std::vector<float> added ((size_t) length);
    for (int i = 0; i < length; ++i)
        added[(size_t) i] = output.getSample (0, i) - input.getSample (0, i);

    // Compares the level around 200 Hz with that around 100 Hz. Each is a sum over five tones from
    // 6 Hz below to 6 Hz above, because a single frequency of a noise-driven signal varies too
    // much by chance.
    auto ratio = [&] (size_t from, size_t to) {
        double at100 = 0.0, at200 = 0.0;
        for (auto hz = -6.0; hz <= 6.0; hz += 3.0)
        {
            at100 += signal_helpers::toneAmplitude (added, from, to, 100.0 + hz, rate);
            at200 += signal_helpers::toneAmplitude (added, from, to, 200.0 + hz, rate);
        }
        return at200 / at100;
    };

    // Each half skips its first 4800 samples, 0.1 s, so that the start-up and the ringing at the
    // old pitch do not count.
    const auto firstHalf = ratio (4800, length / 2);
    const auto secondHalf = ratio (length / 2 + 4800, length);
    // The first check asks that the balance moves with the pitch, the second that 200 Hz is really
    // the stronger of the two in the second half.
    EXPECT_GT (secondHalf, 4.0 * firstHalf) << "100 Hz: " << firstHalf << ", 200 Hz: " << secondHalf;
    EXPECT_GT (secondHalf, 1.0);
}

TEST_F (ResonantFilterFixture, pitchSmoothingIsAOnePoleWithTheGivenTimeConstant)
{
    struct Case
    {
        float milliseconds;
        int samples;
        // 3 ms is 144 samples at 48 kHz, one time constant, so the pitch reaches about 163.2 Hz. 5
        // ms is 240 samples, so 480 samples are two time constants and give about 186.5 Hz. 0.001
        // ms is far less than one sample, so a single step arrives.
        float expectedHz;
    };

    // From 100 Hz towards 200 Hz at 48 kHz: one time constant covers 1 - 1/e of the way.
    const Case cases[] = {
        { 0.0f, 1, 200.0f },
        { 0.001f, 1, 200.0f },
        { 3.0f, 144, 200.0f - 100.0f / std::exp (1.0f) },
        { 5.0f, 480, 200.0f - 100.0f / std::exp (2.0f) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.milliseconds);
        parameters.set ("pitch_freq_smooth", c.milliseconds);
        ResonantFilter filter (parameters.tree());
        // Given before prepare so that smoothing starts from 100 Hz, which the expected values
        // count from.
        filter.setTrackedPitch (100.0f);
        filter.prepare ({ 48000.0, 512, 2 });

        // The smoother advances once per sample, so the block length sets the number of steps. The
        // input can be silent because just the frequency is read back.
        juce::AudioBuffer<float> silence (2, c.samples);
        silence.clear();
        const std::vector<float> pitch ((size_t) c.samples, 200.0f);
        filter.setTrackedPitch (200.0f, pitch);
        filter.process (silence, c.samples);
        EXPECT_NEAR (filter.getSmoothedFrequency(), c.expectedHz, 0.05f);
    }
}

TEST_F (ResonantFilterFixture, processingAndResetDoNotAllocate)
{
    parameters.set ("reso_amount", 0.6f);
    ResonantFilter filter (parameters.tree());
    filter.setTrackedPitch (90.0f);
    filter.prepare ({ 44100.0, (juce::uint32) resonantBlockSize, 2 });

    auto buffer = noise (resonantBlockSize);
    std::vector<float> pitch (resonantBlockSize, 130.0f);

    // Starts after the set-up, so construction and prepare may allocate, while parameter changes,
    // process and reset may not.
    ScopedAllocationCounter allocations;
    for (int block = 0; block < 60; ++block)
    {
        if (block == 5)
            parameters.set ("reso_slope", 1.0f);
        if (block == 20)
            parameters.set ("reso_drive", 0.7f);
        filter.setTrackedPitch (130.0f, pitch);
        // Works in place on the same buffer, so each block filters the previous block's output.
        // That is fine here because the sound itself is not judged.
        filter.process (buffer, resonantBlockSize);
    }
    filter.reset();
    filter.process (buffer, resonantBlockSize);

    EXPECT_EQ (allocations.count(), 0u);
    EXPECT_EQ (allocations.lockCount(), 0u);
}
} // namespace
} // namespace vandrelith::dsp::resonance
