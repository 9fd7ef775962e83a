/*
 * Sines and noise are resampled to a fixed target rate of 20 kHz, and the output is checked for
 * count, pitch, level, delay and repeatability. A Resampler is prepared with a source rate and a
 * largest block size, then given consecutive blocks; it carries its read position and history from
 * one to the next, so the number of outputs varies with what came before. A shared helper feeds
 * whole signals and also checks each block's predicted count and that processing neither allocates
 * nor locks. Tests that need a fresh start call prepare or reset.
 */
#include "pitch/Resampler.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace
{
constexpr double kTwoPi = 6.283185307179586;

// The sine has an amplitude of 1 and starts at phase 0, which gives the RMS of sqrt (0.5) that the
// level checks expect.
std::vector<float> sine (double frequency, double rate, int length)
{
    std::vector<float> samples ((std::size_t) length);
    for (int i = 0; i < length; ++i)
        samples[(std::size_t) i] = (float) std::sin (kTwoPi * frequency * i / rate);
    return samples;
}

/** Feeds input in blocks of samplesPerBlock (the last one shorter) and returns everything produced. */
std::vector<float> resampleInBlocks (Resampler& resampler, const std::vector<float>& input, int samplesPerBlock)
{
    std::vector<float> produced;
    // Room for one block's output plus slack, as the count can vary between blocks: 512 samples at
    // a step of 2.205 need 233 places, and 10 are added. The resampler must already be prepared,
    // since the step depends on the source rate.
    std::vector<float> scratch ((std::size_t) std::ceil (samplesPerBlock / resampler.getStep()) + 10);
    for (std::size_t start = 0; start < input.size(); start += (std::size_t) samplesPerBlock)
    {
        const int n = (int) std::min<std::size_t> ((std::size_t) samplesPerBlock, input.size() - start);
        const float* channel = input.data() + start;
        // Asked before processing, because processBlock moves the read position on which the
        // answer depends.
        const int expected = resampler.expectedOutputCount (n);
        // Created inside the loop and read before the insert below, so the growth of produced is
        // not counted.
        ScopedAllocationCounter allocations;
        const int written = resampler.processBlock (&channel, scratch.data(), n);
        EXPECT_EQ (allocations.count(), 0u);
        EXPECT_EQ (allocations.lockCount(), 0u);
        EXPECT_EQ (written, expected);
        produced.insert (produced.end(), scratch.begin(), scratch.begin() + written);
    }
    return produced;
}

/** Frequency from the first and last rising zero crossings (linearly interpolated), in Hz. */
double measuredFrequency (const std::vector<float>& samples, std::size_t skip, double rate)
{
    double first = -1.0, last = -1.0;
    int crossings = 0;
    for (std::size_t i = skip + 1; i < samples.size(); ++i)
    {
        if (samples[i - 1] < 0.0f && samples[i] >= 0.0f)
        {
            // The position between two samples where the line joining them meets zero. For -0.25
            // and 0.75 the offset is -0.25 / -1.0 = 0.25 of a sample.
            const double at = (double) (i - 1) + samples[i - 1] / (samples[i - 1] - samples[i]);
            if (first < 0.0)
                first = at;
            last = at;
            ++crossings;
        }
    }
    // N crossings enclose N - 1 periods. With fewer than two there is no period to measure and the
    // result is 0.
    return crossings > 1 ? rate * (crossings - 1) / (last - first) : 0.0;
}

// skip must be below the number of samples, or the division is by zero.
double rms (const std::vector<float>& samples, std::size_t skip)
{
    double sum = 0.0;
    for (std::size_t i = skip; i < samples.size(); ++i)
        sum += (double) samples[i] * samples[i];
    return std::sqrt (sum / (double) (samples.size() - skip));
}
} // namespace

TEST (Resampler, KeepsTheFrequencyAndLevelOfASineAtEveryRate)
{
    struct Case
    {
        double rate;
        int blockSize;
        double frequency;
        int antiAliasSections;
    };

    // The filter is expected only for source rates above the 20 kHz target; at or below it,
    // nothing lies over the target's band and the section count is 0.
    const Case cases[] = {
        { 8000.0, 64, 440.0, 0 },     { 16000.0, 512, 220.0, 0 },  { 16000.0, 100, 1500.0, 0 },
        { 20000.0, 480, 330.0, 0 },   { 22050.0, 441, 82.41, 2 },  { 44100.0, 512, 220.0, 2 },
        { 44100.0, 33, 3000.0, 2 },   { 48000.0, 1024, 110.0, 2 }, { 88200.0, 256, 440.0, 2 },
        { 96000.0, 4096, 55.0, 2 },   { 192000.0, 128, 880.0, 2 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.rate << " Hz, blocks of " << c.blockSize << ", " << c.frequency << " Hz");
        Resampler resampler;
        resampler.prepare (c.rate, c.blockSize);
        EXPECT_EQ (resampler.getNumAntiAliasSections(), c.antiAliasSections);

        // One second of input at each rate, so the output should be close to 20000 samples
        // whatever the source rate.
        const auto output = resampleInBlocks (resampler, sine (c.frequency, c.rate, (int) c.rate), c.blockSize);
        EXPECT_NEAR ((double) output.size(), Resampler::kTargetRate, 3.0);

        const std::size_t settled = 2000; // past the filters' start-up
        EXPECT_NEAR (measuredFrequency (output, settled, Resampler::kTargetRate), c.frequency, c.frequency * 1e-4);
        EXPECT_NEAR (rms (output, settled), std::sqrt (0.5), 0.01);
    }
}

TEST (Resampler, OutputLagsTheInputByTheStatedLatency)
{
    // Rates without the anti-alias filter, so the interpolator and the reserve are the whole delay.
    for (const double rate : { 8000.0, 12000.0, 16000.0, 20000.0 })
    {
        SCOPED_TRACE (rate);
        const double frequency = 100.0;
        Resampler resampler;
        resampler.prepare (rate, 256);
        const auto output = resampleInBlocks (resampler, sine (frequency, rate, 4096), 256);

        // Skip the outputs whose interpolation points reach back before the sine started.
        const auto firstFull = (std::size_t) std::ceil ((Resampler::kLatencyInSourceSamples + 3) / resampler.getStep());
        float worst = 0.0f;
        for (std::size_t i = firstFull; i < output.size(); ++i)
        {
            // Maps output i back to the moment of the input it represents. At 8 kHz the step is
            // 8000 / 20000 = 0.4, so output i lies i * 0.4 input samples in, less the latency.
            const double sourceTime = ((double) i * resampler.getStep() - Resampler::kLatencyInSourceSamples) / rate;
            worst = std::max (worst, std::fabs (output[i] - (float) std::sin (kTwoPi * frequency * sourceTime)));
        }
        EXPECT_LT (worst, 1e-4f);
    }

    // At the model rate itself the interpolator lands on input samples exactly: a pure delay.
    Resampler resampler;
    resampler.prepare (Resampler::kTargetRate, 128);
    // Noise differs from sample to sample, so a shift of even one position would fail the exact
    // comparison, and the fixed seed repeats the same input on each run.
    std::mt19937 random (7);
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
    std::vector<float> input (1000);
    for (auto& x : input)
        x = noise (random);

    const auto output = resampleInBlocks (resampler, input, 128);
    ASSERT_GE (output.size(), input.size() - 4);
    for (std::size_t i = 0; i < output.size(); ++i)
        ASSERT_EQ (output[i], i < 4 ? 0.0f : input[i - 4]) << i;
}

// The same noise goes through one resampler in full blocks and another in random ones. The samples
// must be identical, not just close, so no state may depend on where a block ends.
TEST (Resampler, BlockSizesDoNotChangeTheSamples)
{
    std::mt19937 random (11);
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
    std::vector<float> input (20000);
    for (auto& x : input)
        x = noise (random);

    for (const double rate : { 16000.0, 44100.0, 48000.0 })
    {
        SCOPED_TRACE (rate);
        constexpr int maxBlock = 512;
        Resampler whole;
        whole.prepare (rate, maxBlock);
        const auto reference = resampleInBlocks (whole, input, maxBlock);

        Resampler chunked;
        chunked.prepare (rate, maxBlock);
        std::vector<float> produced;
        std::vector<float> scratch ((std::size_t) std::ceil (maxBlock / chunked.getStep()) + 10);
        // The range includes 0, so empty blocks occur between full ones; they leave start where it
        // is and the loop draws again.
        std::uniform_int_distribution<int> blockSize (0, maxBlock);
        for (std::size_t start = 0; start < input.size();)
        {
            const int n = (int) std::min<std::size_t> ((std::size_t) blockSize (random), input.size() - start);
            const float* channel = input.data() + start;
            const int written = chunked.processBlock (&channel, scratch.data(), n);
            produced.insert (produced.end(), scratch.begin(), scratch.begin() + written);
            start += (std::size_t) n;
        }

        const auto common = std::min (produced.size(), reference.size());
        // The totals may differ slightly, so only the common part is compared, but it must not
        // fall more than two samples short of the reference.
        ASSERT_GT (common, reference.size() - 3);
        for (std::size_t i = 0; i < common; ++i)
            ASSERT_EQ (produced[i], reference[i]) << i;
    }
}

TEST (Resampler, CountsOversizedBlocksAndResets)
{
    constexpr int blockSize = 512;
    Resampler resampler;
    resampler.prepare (44100.0, blockSize);
    EXPECT_EQ (resampler.expectedOutputCount (blockSize), 232); // floor (512 / 2.205) from a reset

    // 1552 samples, well over the 512 the resampler was prepared for.
    const auto input = sine (440.0, 44100.0, 3 * blockSize + 16);
    std::vector<float> first (300), second (300), afterReset (300);
    const float* channel = input.data();

    // A block too large for the buffer is skipped whole and leaves no trace.
    EXPECT_EQ (resampler.expectedOutputCount ((int) input.size()), 0);
    EXPECT_EQ (resampler.processBlock (&channel, first.data(), (int) input.size()), 0);
    EXPECT_EQ (resampler.getHeldCount(), Resampler::kReserve);

    // The same 232 as predicted straight after prepare, which shows that the skipped block did not
    // move the read position.
    EXPECT_EQ (resampler.processBlock (&channel, first.data(), blockSize), 232);
    resampler.reset();
    EXPECT_EQ (resampler.processBlock (&channel, afterReset.data(), blockSize), 232);
    // Compares all 300 places. Those past the 232 written are still zero in both buffers, so a
    // difference can only come from state that survived the reset.
    EXPECT_EQ (first, afterReset);

    // Upsampling from 16 kHz writes more samples than it reads.
    resampler.prepare (16000.0, blockSize);
    // The step is 16000 / 20000 = 0.8, and 200 / 0.8 = 250.
    EXPECT_EQ (resampler.processBlock (&channel, second.data(), 200), 250);

    // An empty block after the reserve alone produces nothing; nothing is read from a null input.
    resampler.reset();
    EXPECT_EQ (resampler.processBlock (nullptr, second.data(), 0), 0);
    EXPECT_EQ (resampler.getHeldCount(), Resampler::kReserve);
}

TEST (Resampler, AntiAliasFilterDampsContentAboveTheModelBand)
{
    Resampler resampler;
    resampler.prepare (44100.0, 512);
    // 15 kHz is above half the target rate and would fold to 5 kHz. The RMS counts whatever comes
    // out, folded or not, and must stay below a fifth of the input's, about 14 dB down.
    const auto output = resampleInBlocks (resampler, sine (15000.0, 44100.0, 44100), 512);
    EXPECT_LT (rms (output, 2000), 0.2 * std::sqrt (0.5));
}
