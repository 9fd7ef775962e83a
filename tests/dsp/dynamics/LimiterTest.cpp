/*
 * Drives the limiter with signals far above its threshold and checks the output ceiling, the
 * lookahead delay, the shape of the gain curve and that processing does not allocate. Settings
 * reach the stage through two parameter trees, one of them for the lookahead alone. The tests
 * write settings and call prepare, then either run whole blocks and inspect the output or step
 * single samples and read the gain after each one. Some settings also change after prepare, so
 * process has to take them up while running.
 */
#include "dsp/dynamics/Limiter.h"

#include "tests/support/AllocationCounter.h"
#include "tests/support/StageParameters.h"
#include "tests/support/TestSignals.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <random>

using vandrelith::dsp::mix::Limiter;
namespace ts = test_signals;

namespace
{
// Both parameter sets are declared before the stage because members are built in declaration order
// and the stage is constructed from their trees. It is also destroyed before them.
struct LimiterFixture : ::testing::Test
{
    StageParameters parameters { "out_limiter", "out_limiter_threshold", "out_limiter_release", "out_limiter_hold" };
    StageParameters hidden { "out_limiter_lookahead" };
    Limiter stage { parameters.tree(), hidden.tree() };
    double fs = 48000.0;

    void prepare (double sampleRate, int numChannels, int maxBlock = 512)
    {
        fs = sampleRate;
        stage.prepare ({ sampleRate, (juce::uint32) maxBlock, (juce::uint32) numChannels });
    }

    std::vector<std::vector<float>> run (const std::vector<std::vector<float>>& input, int samplesPerBlock = 512)
    {
        return ts::runInBlocks (input, samplesPerBlock, [this] (juce::AudioBuffer<float>& b, int n) { stage.process (b, n); });
    }

    // For example, -0.1 dB gives 0.98855 and -6 dB gives 0.501.
    static float ceilingFor (float thresholdDb) { return std::pow (10.0f, thresholdDb / 20.0f); }

    /** Runs a mono signal one sample at a time and returns the gain applied to each output sample. */
    std::vector<double> gainTrace (const std::vector<float>& in, std::vector<float>* out = nullptr)
    {
        std::vector<double> gain;
        // With a block of one sample, the gain read after each process call belongs to exactly
        // that sample. A longer block would yield a single reading for all its samples.
        juce::AudioBuffer<float> buffer (1, 1);
        for (const auto x : in)
        {
            buffer.setSample (0, 0, x);
            stage.process (buffer, 1);
            gain.push_back ((double) stage.getCurrentGain());
            if (out != nullptr)
                out->push_back (buffer.getSample (0, 0));
        }
        return gain;
    }
};


TEST_F (LimiterFixture, OutputNeverExceedsTheThresholdForAnySignalUpToPlus24Decibels)
{
    // The fixed seed gives the same draws on each run. Adding, removing or reordering a draw
    // changes the settings of the passes after it.
    std::mt19937 rng (20240607);
    std::uniform_real_distribution<float> unit (0.0f, 1.0f);
    const double rates[] = { 44100.0, 48000.0, 96000.0 };

    for (int seed = 0; seed < 150; ++seed)
    {
        // seed % 3 also selects the signal below, so the bursts run at 44.1 kHz, the sines at 48
        // kHz and the clipped noise at 96 kHz.
        const auto rate = rates[(size_t) seed % 3];
        const auto thresholdDb = -6.0f + 5.9f * unit (rng);
        parameters.set ("out_limiter_threshold", thresholdDb);
        parameters.set ("out_limiter_release", 1.0f + 499.0f * unit (rng));
        parameters.set ("out_limiter_hold", 10.0f * unit (rng));
        // Rounded to tenths between 0.0 and 3.0 ms: a draw of 0.52 gives 15.6, rounds to 16 and
        // becomes 1.6 ms. The ceiling must hold at zero lookahead too.
        hidden.set ("out_limiter_lookahead", std::round (30.0f * unit (rng)) / 10.0f);
        prepare (rate, 2);

        const auto numSamples = (int) (0.15 * rate);
        const auto peakGain = std::pow (10.0f, 24.0f * unit (rng) / 20.0f);
        std::vector<std::vector<float>> input (2, std::vector<float> ((size_t) numSamples));

        switch (seed % 3)
        {
            case 0: // random bursts of noise with gaps
            {
                std::uniform_int_distribution<int> length (1, 2000);
                for (int c = 0; c < 2; ++c)
                {
                    auto noise = ts::noise (numSamples, peakGain, (unsigned) (seed * 2 + c));
                    for (int i = 0; i < numSamples;)
                    {
                        const auto n = std::min (length (rng), numSamples - i);
                        // About 60 % of the stretches get a random level and the rest are silent,
                        // so the gain has to recover and then come down again at the next burst.
                        const auto burst = unit (rng) < 0.6f ? unit (rng) : 0.0f;
                        for (int j = 0; j < n; ++j)
                            input[(size_t) c][(size_t) (i + j)] = noise[(size_t) (i + j)] * burst;
                        i += n;
                    }
                }
                break;
            }
            case 1: // sines anywhere in the band
            {
                // Spreads the draws evenly on a logarithmic scale from 20 Hz to 20 kHz: 0.5 gives
                // 20 * sqrt (1000), about 632 Hz.
                const auto frequency = 20.0 * std::pow (1000.0, (double) unit (rng));
                input[0] = ts::sine (frequency, rate, numSamples, peakGain);
                // Detuned by 1 % and quieter, so the peaks of the two channels drift against each
                // other.
                input[1] = ts::sine (frequency * 1.01, rate, numSamples, peakGain * 0.7f);
                break;
            }
            default: // noise driven into a hard clip
            {
                const auto clip = peakGain * (0.2f + 0.8f * unit (rng));
                for (int c = 0; c < 2; ++c)
                {
                    input[(size_t) c] = ts::noise (numSamples, peakGain * 3.0f, (unsigned) (seed * 2 + c + 1000));
                    for (auto& v : input[(size_t) c])
                        v = std::clamp (v, -clip, clip);
                }
                break;
            }
        }

        std::uniform_int_distribution<int> blockSizes (1, 512);
        const auto output = run (input, blockSizes (rng));
        const auto ceiling = ceilingFor (thresholdDb);

        // Compared without tolerance: a sample one rounding step above the ceiling already fails.
        for (const auto& channel : output)
            for (size_t i = 0; i < channel.size(); ++i)
                ASSERT_LE (std::abs (channel[i]), ceiling) << "seed " << seed << ", sample " << i;
    }
}

TEST_F (LimiterFixture, NoValueOfItsSettingsOpensItsCeiling)
{
    // Values the parameters themselves never take, written straight into what the stage reads.
    constexpr auto inf = std::numeric_limits<float>::infinity();
    const float values[] { std::numeric_limits<float>::quiet_NaN(), inf, -inf, 1.0e30f, -1.0e30f };
    const char* settings[] { "out_limiter_threshold", "out_limiter_release", "out_limiter_hold", "out_limiter_lookahead", "out_limiter" };

    for (const auto* id : settings)
        for (const auto value : values)
        {
            // Of the listed values only -1e30 is a plain off for the switch. NaN and both
            // infinities go on to the ceiling check, so the stage must keep limiting with them in
            // its switch.
            const auto isSwitch = std::strcmp (id, "out_limiter") == 0;
            if (isSwitch && std::isfinite (value) && value < 0.5f)
                continue; // a plain "off"

            SCOPED_TRACE (::testing::Message() << id << " at " << value);
            // Each setting is written anew, since the previous pass left one of them holding an
            // unusable value.
            parameters.set ("out_limiter", 1.0f);
            parameters.set ("out_limiter_threshold", -0.1f);
            parameters.set ("out_limiter_release", 100.0f);
            parameters.set ("out_limiter_hold", 2.0f);
            hidden.set ("out_limiter_lookahead", 1.0f);
            prepare (48000.0, 2);

            auto& tree = std::strcmp (id, "out_limiter_lookahead") == 0 ? hidden.tree() : parameters.tree();
            // Stored after prepare, so process itself has to cope with the value.
            tree.getRawParameterValue (id)->store (value);

            // A threshold above full scale is held at full scale.
            const auto thresholdRow = std::strcmp (id, "out_limiter_threshold") == 0;
            // In the other rows the threshold stays at -0.1 dB, which makes the limit 0.989.
            const auto ceiling = thresholdRow ? 1.0f : ceilingFor (-0.1f);

            const auto out = run ({ ts::noise (4800, 100.0f, 3), ts::sine (80.0, fs, 4800, 100.0f) }, 256);
            for (const auto& channel : out)
                for (size_t i = 0; i < channel.size(); ++i)
                {
                    ASSERT_TRUE (std::isfinite (channel[i])) << i;
                    ASSERT_LE (std::abs (channel[i]), ceiling) << i;
                }
        }
}

TEST_F (LimiterFixture, OffPassesTheInputDelayedByTheLookahead)
{
    struct Case
    {
        double rate;
        float lookaheadMs;
        int expectedDelay;
    };

    const auto noiseLength = 20000;
    // The delay is rate times milliseconds, rounded to a whole sample: 44100 * 0.0025 = 110.25
    // gives 110, and 44100 * 0.003 = 132.3 gives 132.
    for (const auto c : { Case { 48000.0, 1.0f, 48 }, Case { 44100.0, 3.0f, 132 }, Case { 96000.0, 0.0f, 0 }, Case { 44100.0, 2.5f, 110 } })
    {
        SCOPED_TRACE (::testing::Message() << c.lookaheadMs << " ms at " << c.rate);
        parameters.set ("out_limiter", 0.0f);
        hidden.set ("out_limiter_lookahead", c.lookaheadMs);
        prepare (c.rate, 2);
        EXPECT_EQ (stage.lookaheadSamplesFor (c.lookaheadMs), c.expectedDelay);

        // Amplitude 8 is far over the threshold, so the exact equality below shows that neither
        // gain nor clipping is applied while the limiter is off.
        const auto left = ts::noise (noiseLength, 8.0f, 1);
        const auto right = ts::noise (noiseLength, 8.0f, 2);
        const auto out = run ({ left, right }, 300);

        for (int i = 0; i < noiseLength; ++i)
        {
            // A negative index lies before the start of the input, where the delay must put out
            // zeros.
            const auto source = i - c.expectedDelay;
            ASSERT_EQ (out[0][(size_t) i], source >= 0 ? left[(size_t) source] : 0.0f) << i;
            ASSERT_EQ (out[1][(size_t) i], source >= 0 ? right[(size_t) source] : 0.0f) << i;
        }
    }
}

TEST_F (LimiterFixture, GainGlidesDownAheadOfAPeakAndHoldsBeforeReleasing)
{
    // One loud sample in a steady signal below the threshold.
    constexpr float thresholdDb = -0.1f;
    constexpr float holdMs = 4.0f;
    parameters.set ("out_limiter_threshold", thresholdDb);
    parameters.set ("out_limiter_hold", holdMs);
    hidden.set ("out_limiter_lookahead", 1.0f);
    prepare (48000.0, 1);

    const auto delay = 48;
    const auto hold = 192;
    const auto peakAt = 1000;
    // A level of 0.25 needs no reduction, so each change of gain in this test stems from the
    // single peak.
    std::vector<float> in (4000, 0.25f);
    in[peakAt] = 10.0f;

    std::vector<float> out;
    const auto gain = gainTrace (in, &out);
    const auto ceiling = (double) ceilingFor (thresholdDb);
    const auto needed = ceiling / 10.0;

    // Untouched until the peak enters the lookahead window, D samples before it leaves.
    for (int i = 0; i < peakAt; ++i)
        ASSERT_EQ (gain[(size_t) i], 1.0) << i;

    // Then a linear glide by 1/D per sample down to the needed gain, reached before the peak leaves.
    for (int j = 0; j <= delay; ++j)
        ASSERT_NEAR (gain[(size_t) (peakAt + j)], std::max (1.0 - (j + 1) / (double) delay, needed), 1.0e-5) << j;
    EXPECT_LE (std::abs (out[(size_t) (peakAt + delay)]), (float) ceiling);
    EXPECT_NEAR (std::abs (out[(size_t) (peakAt + delay)]), ceiling, 1.0e-5);

    // The gain stays for the hold time after the last attack step, then rises.
    const auto lastAttack = peakAt + (int) std::ceil ((1.0 - needed) * delay) - 1;
    // The needed gain is 0.0989, so the glide takes ceil (0.9011 * 48) = 44 steps and ends at
    // sample 1043, five samples before the peak leaves at 1048. The gain must then stay exactly
    // equal through sample 1235 and rise at 1236.
    for (int i = lastAttack; i <= lastAttack + hold; ++i)
        ASSERT_EQ (gain[(size_t) i], gain[(size_t) lastAttack]) << i;
    EXPECT_GT (gain[(size_t) (lastAttack + hold + 1)], gain[(size_t) lastAttack]);
}

TEST_F (LimiterFixture, ReleaseIsFastAfterLightReductionAndSlowAfterHeavy)
{
    constexpr float releaseMs = 100.0f;
    parameters.set ("out_limiter_release", releaseMs);
    parameters.set ("out_limiter_hold", 0.0f);
    hidden.set ("out_limiter_lookahead", 1.0f);

    // Release speed in dB per second at the first sample the gain rises.
    const auto initialReleaseRate = [&] (const std::vector<float>& in)
    {
        prepare (48000.0, 1);
        const auto gain = gainTrace (in);
        // The scan starts where the sustained burst begins, so the first rise it finds comes after
        // the reduction. If the gain never rises, the 0.0 returned below makes the caller's check
        // fail.
        for (size_t i = 2000; i + 1 < gain.size(); ++i)
            if (gain[i + 1] > gain[i])
                return 20.0 * std::log10 (gain[i + 1] / gain[i]) * fs;
        return 0.0;
    };

    std::vector<float> sustained (48000, 0.25f);
    std::fill (sustained.begin() + 2000, sustained.begin() + 26000, 4.0f); // 12 dB over for half a second
    // After heavy reduction the release covers 12 dB per release time: 12 / 0.1 s = 120 dB per
    // second, give or take 12.
    EXPECT_NEAR (initialReleaseRate (sustained), 12.0 / (releaseMs * 0.001), 12.0);

    std::vector<float> click (48000, 0.25f);
    // Only about 0.8 dB above full scale, so the reduction is light. The expected speed is 48 /
    // 0.1 s = 480 dB per second, four times that of the sustained case.
    click[20000] = 1.1f;
    EXPECT_NEAR (initialReleaseRate (click), 48.0 / (releaseMs * 0.001), 24.0);
}

TEST_F (LimiterFixture, OnlyTheFirstEightChannelsAreLimited)
{
    prepare (48000.0, 10);
    std::vector<std::vector<float>> input (10, std::vector<float> (4800, 0.0f));
    for (auto& channel : input)
        channel = ts::sine (100.0, fs, 4800, 4.0f);

    const auto out = run (input);
    // This test sets no threshold, so the bound relies on the default being no higher than -0.1
    // dB.
    const auto ceiling = ceilingFor (-0.1f);
    for (int c = 0; c < 8; ++c)
        for (const auto v : out[(size_t) c])
            ASSERT_LE (std::abs (v), ceiling) << c;

    EXPECT_GT (*std::max_element (out[8].begin(), out[8].end()), 3.9f);
    EXPECT_GT (*std::max_element (out[9].begin(), out[9].end()), 3.9f);
}

TEST_F (LimiterFixture, ProcessingNeverAllocates)
{
    prepare (44100.0, 2);
    juce::AudioBuffer<float> buffer (2, 512);
    const auto loud = ts::noise (512, 6.0f, 9);

    // Created after prepare and after the buffers are built, so that their allocations are not
    // counted.
    ScopedAllocationCounter allocations;
    for (int block = 0; block < 100; ++block)
    {
        // The changes fall inside the counted stretch on purpose: a new lookahead and the switch
        // going off and on again must neither allocate nor lock.
        if (block == 10)
            hidden.set ("out_limiter_lookahead", 3.0f);
        if (block == 20)
            parameters.set ("out_limiter", 0.0f);
        if (block == 40)
            parameters.set ("out_limiter", 1.0f);
        // process overwrites the buffer, so without this refill the later blocks would start from
        // audio that is already limited.
        for (int c = 0; c < 2; ++c)
            buffer.copyFrom (c, 0, loud.data(), 512);
        stage.process (buffer, 512);
    }
    EXPECT_EQ (allocations.count(), 0u);
    EXPECT_EQ (allocations.lockCount(), 0u);
}
} // namespace
