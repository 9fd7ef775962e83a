#include "dsp/analysis/AutoGainMatcher.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

using vandrelith::AutoGainMatcher;

namespace
{
constexpr double sampleRate = 44100.0;
constexpr int gainBlockSize = 512;

float gainFromDb (double db) { return (float) std::pow (10.0, db / 20.0); }

/** Plays stereo blocks through a matcher the way the processor does: dry feed, a "processed"
    output made from the dry input by a caller-given rule, then the measurement step. */
struct MatcherRig
{
    /** Plays blocks of `blockLength` samples into a matcher prepared for `preparedBlock` (0: the same). */
    explicit MatcherRig (double rate = sampleRate, int channels = 2, int blockLength = gainBlockSize, int preparedBlock = 0)
        : fs (rate), block (blockLength), dry (channels, blockLength), wet (channels, blockLength)
    {
        matcher.prepare (rate, channels, preparedBlock > 0 ? preparedBlock : blockLength);
    }

    /** dryAt gives the input sample at an absolute index; wetAt the output sample. Returns the
        number of samples played until a result was ready, or -1 when none came. */
    template <typename DryAt, typename WetAt>
    juce::int64 play (double seconds, DryAt&& dryAt, WetAt&& wetAt)
    {
        const auto total = (juce::int64) std::ceil (seconds * fs);
        for (juce::int64 start = 0; start < total; start += block)
        {
            for (int c = 0; c < dry.getNumChannels(); ++c)
                for (int i = 0; i < block; ++i)
                {
                    dry.setSample (c, i, dryAt (c, position + i));
                    wet.setSample (c, i, wetAt (c, position + i));
                }

            matcher.feedDry (dry, block);
            if (matcher.isActive())
                matcher.measure (wet, block);
            position += block;

            if (matcher.resultReady.load())
                return start + block;
        }
        return -1;
    }

    double fs;
    int block;
    juce::int64 position = 0;
    juce::AudioBuffer<float> dry, wet;
    AutoGainMatcher matcher;
};

/** Deterministic noise at about -20 dBFS, different per channel, fixed per index. */
float noiseAt (int channel, juce::int64 index)
{
    auto x = (juce::uint64) index * 0x9E3779B97F4A7C15ull + (juce::uint64) channel * 0xBF58476D1CE4E5B9ull;
    x ^= x >> 31;
    x *= 0x94D049BB133111EBull;
    x ^= x >> 29;
    return 0.2f * ((float) (x >> 40) / (float) (1ull << 24) - 0.5f);
}

const char* weightingName (int w)
{
    static const char* names[] { "RMS", "LUFS", "LUFS+", "LOUD" };
    return names[w];
}
} // namespace

TEST (AutoGainMatcher, offsetsPerWeightingAndLevelDifference)
{
    struct Case
    {
        int weighting;
        double wetDb;          // output level relative to the input
        bool silence;          // both sides silent instead
        bool valid;
        double expectedOffset;
        double maximumSeconds; // the result must be ready by then
    };

    // Equal, louder and quieter outputs end after the one-second minimum, their estimate being
    // stable at once; LOUD lifts the target by 1 dB and makes cuts a quarter smaller. Silence never
    // produces an estimate and runs the full ten seconds into an invalid result.
    const auto oneSecond = 1.0 + gainBlockSize / sampleRate;
    const Case cases[] = {
        { 0, 0.0, false, true, 0.0, oneSecond },   { 0, 6.0, false, true, -6.0, oneSecond },
        { 0, -6.0, false, true, 6.0, oneSecond },  { 0, 0.0, true, false, 0.0, 10.02 },
        { 1, 0.0, false, true, 0.0, oneSecond },   { 1, 6.0, false, true, -6.0, oneSecond },
        { 1, -6.0, false, true, 6.0, oneSecond },  { 1, 0.0, true, false, 0.0, 10.02 },
        { 2, 0.0, false, true, 0.0, oneSecond },   { 2, 6.0, false, true, -6.0, oneSecond },
        { 2, -6.0, false, true, 6.0, oneSecond },  { 2, 0.0, true, false, 0.0, 10.02 },
        { 3, 0.0, false, true, 1.0, oneSecond },   { 3, 6.0, false, true, -3.75, oneSecond },
        { 3, -6.0, false, true, 7.0, oneSecond },  { 3, 0.0, true, false, 0.0, 10.02 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << weightingName (c.weighting) << ", output " << c.wetDb << " dB"
                                         << (c.silence ? ", silence" : ""));
        MatcherRig rig;
        ASSERT_TRUE (rig.matcher.requestStart ((float) c.weighting));

        const auto gain = gainFromDb (c.wetDb);
        const auto silent = c.silence;
        const auto samples = rig.play (
            12.0,
            [silent] (int ch, juce::int64 i) { return silent ? 0.0f : noiseAt (ch, i); },
            [silent, gain] (int ch, juce::int64 i) { return silent ? 0.0f : gain * noiseAt (ch, i); });

        ASSERT_GT (samples, 0);
        EXPECT_LE ((double) samples / sampleRate, c.maximumSeconds);
        if (c.silence)
        {
            EXPECT_GE ((double) samples / sampleRate, 10.0);
        }

        const auto result = rig.matcher.takeResult();
        ASSERT_TRUE (result.has_value());
        EXPECT_EQ (result->valid, c.valid);
        EXPECT_NEAR (result->gainOffsetDb, c.expectedOffset, 1.0e-3);
        EXPECT_FALSE (rig.matcher.running.load());
    }
}

TEST (AutoGainMatcher, silentOutputAgainstLiveInputIsInvalid)
{
    for (int weighting = 0; weighting < 4; ++weighting)
    {
        SCOPED_TRACE (weightingName (weighting));
        MatcherRig rig;
        rig.matcher.requestStart ((float) weighting);
        ASSERT_GT (rig.play (11.0, noiseAt, [] (int, juce::int64) { return 0.0f; }), 0);

        const auto result = rig.matcher.takeResult();
        ASSERT_TRUE (result.has_value());
        EXPECT_FALSE (result->valid);
        EXPECT_EQ (result->gainOffsetDb, 0.0f);
    }
}

TEST (AutoGainMatcher, gatesListenToTheInputAndDropTheOutputWithIt)
{
    // The input is silent for its first five 100 ms quarters (quarters close on block boundaries);
    // the output carries loud noise of its own in the first two, then follows the input exactly.
    // Every 400 ms block that holds the extra noise has a silent input and is dropped whole, so the
    // gated weightings see equal levels; the ungated ones count the extra output energy.
    const auto quarter = (juce::int64) (std::ceil (0.1 * sampleRate / gainBlockSize) * gainBlockSize);
    const auto dryAt = [quarter] (int ch, juce::int64 i) { return i < 5 * quarter ? 0.0f : noiseAt (ch, i); };
    const auto wetAt = [quarter, dryAt] (int ch, juce::int64 i) { return i < 2 * quarter ? 2.0f * noiseAt (ch + 7, i) : dryAt (ch, i); };

    struct Case { int weighting; bool gated; };
    const Case cases[] = { { 0, false }, { 1, false }, { 2, true }, { 3, true } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (weightingName (c.weighting));
        MatcherRig rig;
        rig.matcher.requestStart ((float) c.weighting);
        ASSERT_GT (rig.play (11.0, dryAt, wetAt), 0);

        const auto result = rig.matcher.takeResult();
        ASSERT_TRUE (result && result->valid);
        const auto loudOffset = c.weighting == AutoGainMatcher::loud ? 1.0f : 0.0f;

        if (c.gated)
            EXPECT_NEAR (result->gainOffsetDb, loudOffset, 0.01f);
        else
            EXPECT_LT (result->gainOffsetDb, -0.5f);
    }
}

TEST (AutoGainMatcher, dryReadFollowsThePluginLatency)
{
    // A signal whose level rises steadily: any misalignment of dry against wet shows as a level
    // difference, an exact alignment gives 0 dB.
    constexpr int latency = 3000;
    const auto rising = [] (int ch, juce::int64 i) { return (float) (0.01 + 0.5 * (double) i / (2.0 * sampleRate)) * noiseAt (ch, i); };
    const auto delayed = [rising] (int ch, juce::int64 i) { return i >= latency ? rising (ch, i - latency) : 0.0f; };

    struct Case { int dryDelay; bool aligned; };
    for (const auto& c : { Case { latency, true }, Case { 0, false } })
    {
        SCOPED_TRACE (c.dryDelay);
        MatcherRig rig;
        rig.matcher.setDryDelay (c.dryDelay);
        ASSERT_EQ (rig.matcher.getDryDelay(), c.dryDelay);
        rig.matcher.requestStart (AutoGainMatcher::rms);
        ASSERT_GT (rig.play (11.0, rising, delayed), 0);

        const auto result = rig.matcher.takeResult();
        ASSERT_TRUE (result && result->valid);
        if (c.aligned)
            EXPECT_NEAR (result->gainOffsetDb, 0.0f, 1.0e-3f);
        else
            EXPECT_GT (result->gainOffsetDb, 0.05f); // the dry read runs ahead, on louder input
    }
}

TEST (AutoGainMatcher, aBlockLongerThanPreparedIsMeasuredAlignedAndInsideTheBuffers)
{
    // The processor never passes more than it prepared, but the matcher on its own must neither write
    // past its dry block nor compare misaligned samples. A rising level shows any misalignment.
    constexpr int latency = 3000;
    const auto rising = [] (int ch, juce::int64 i) { return (float) (0.01 + 0.5 * (double) i / (2.0 * sampleRate)) * noiseAt (ch, i); };

    struct Case { int prepared, played, dryDelay; double wetDb; };
    const Case cases[] = {
        { 512, 512, latency, 0.0 },
        { 64, 4096, 0, 6.0 },
        { 64, 4096, latency, 0.0 },
        { 64, 11025, latency, -6.0 }, // the oldest dry partners are already overwritten
        { 64, 20000, latency, 0.0 },  // longer than the whole dry ring
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.played << " samples into " << c.prepared << ", delay " << c.dryDelay << ", output " << c.wetDb << " dB");
        MatcherRig rig (sampleRate, 2, c.played, c.prepared);
        rig.matcher.setDryDelay (c.dryDelay);
        ASSERT_TRUE (rig.matcher.requestStart (AutoGainMatcher::rms));

        const auto gain = gainFromDb (c.wetDb);
        const auto delay = c.dryDelay;
        const auto wet = [=] (int ch, juce::int64 i) { return i >= delay ? gain * rising (ch, i - delay) : 0.0f; };
        ASSERT_GT (rig.play (40.0, rising, wet), 0);

        const auto result = rig.matcher.takeResult();
        ASSERT_TRUE (result && result->valid);
        EXPECT_NEAR (result->gainOffsetDb, -c.wetDb, 1.0e-3);
    }
}

TEST (AutoGainMatcher, dryDelayIsCappedAtAQuarterSecond)
{
    struct Case { double fs; int latency; int expected; };
    const Case cases[] = {
        { 44100.0, -5, 0 },
        { 44100.0, 11025, 11025 },
        { 44100.0, 20000, 11025 },
        { 48000.0, 100000, 12000 },
        { 0.0, 100000, 11025 }, // an unknown rate is taken as 44.1 kHz
    };

    for (const auto& c : cases)
    {
        AutoGainMatcher matcher;
        matcher.prepare (c.fs, 2, 512);
        matcher.setDryDelay (c.latency);
        EXPECT_EQ (matcher.getDryDelay(), c.expected) << c.fs << " Hz, latency " << c.latency;
        EXPECT_EQ (matcher.getMaximumDryDelay(), (int) std::ceil (0.25 * (c.fs > 0.0 ? c.fs : 44100.0)));
    }
}

TEST (AutoGainMatcher, clientProtocol)
{
    MatcherRig rig;
    auto& matcher = rig.matcher;

    EXPECT_FALSE (matcher.isActive());
    EXPECT_FALSE (matcher.takeResult().has_value());

    // The weighting is the parameter's nearest index, within range.
    const std::pair<float, int> weightings[] { { 2.6f, 3 }, { 1.4f, 1 }, { -1.0f, 0 }, { 7.0f, 3 } };
    for (const auto& [value, index] : weightings)
    {
        AutoGainMatcher fresh;
        fresh.prepare (sampleRate, 2, gainBlockSize);
        EXPECT_TRUE (fresh.requestStart (value));
        EXPECT_EQ (fresh.weighting.load(), index) << value;
    }

    // A pending request and a running measurement refuse another start.
    EXPECT_TRUE (matcher.requestStart (0.0f));
    EXPECT_TRUE (matcher.isActive());
    EXPECT_FALSE (matcher.requestStart (1.0f));
    EXPECT_EQ (matcher.weighting.load(), 0);

    rig.play (0.1, noiseAt, noiseAt);
    EXPECT_TRUE (matcher.running.load());
    EXPECT_FALSE (matcher.startRequested.load());
    EXPECT_FALSE (matcher.requestStart (1.0f));

    // The result is handed out once.
    ASSERT_GT (rig.play (11.0, noiseAt, noiseAt), 0);
    EXPECT_TRUE (matcher.takeResult().has_value());
    EXPECT_FALSE (matcher.takeResult().has_value());
    EXPECT_FALSE (matcher.isActive());
}

TEST (AutoGainMatcher, prepareDropsRequestsAndUntakenResultsButKeepsTheLastOffset)
{
    MatcherRig rig;
    rig.matcher.requestStart (0.0f);
    ASSERT_GT (rig.play (11.0, noiseAt, [] (int ch, juce::int64 i) { return 0.5f * noiseAt (ch, i); }), 0);
    const auto offset = rig.matcher.gainOffsetDb.load();

    // An untaken result and a request made before the next prepare are both gone afterwards.
    rig.matcher.requestStart (0.0f);
    rig.matcher.prepare (48000.0, 2, 256);
    EXPECT_FALSE (rig.matcher.resultReady.load());
    EXPECT_FALSE (rig.matcher.startRequested.load());
    EXPECT_FALSE (rig.matcher.running.load());
    EXPECT_FALSE (rig.matcher.isActive());
    EXPECT_TRUE (rig.matcher.resultValid.load());
    EXPECT_EQ (rig.matcher.gainOffsetDb.load(), offset);

    // A measurement cut off by prepare does not finish later with stale data.
    MatcherRig cut;
    cut.matcher.requestStart (0.0f);
    cut.play (0.5, noiseAt, noiseAt);
    ASSERT_TRUE (cut.matcher.running.load());
    cut.matcher.prepare (sampleRate, 2, gainBlockSize);
    EXPECT_EQ (cut.play (11.0, noiseAt, noiseAt), -1);
}

TEST (AutoGainMatcher, measuringAllocatesNothing)
{
    for (int weighting = 0; weighting < 4; ++weighting)
    {
        MatcherRig rig;
        rig.matcher.requestStart ((float) weighting);

        ScopedAllocationCounter allocations;
        rig.play (11.0, noiseAt, [] (int ch, juce::int64 i) { return 0.7f * noiseAt (ch, i); });
        EXPECT_EQ (allocations.count(), 0u) << weightingName (weighting);
        EXPECT_EQ (allocations.lockCount(), 0u) << weightingName (weighting);
    }
}

TEST (AutoGainMatcher, clientAndAudioThreadHandshake)
{
    // The editor's side on this thread, the audio side on another: a few short measurements in a
    // row, each started, run and collected through the atomic flags only.
    AutoGainMatcher matcher;
    matcher.prepare (sampleRate, 1, 64);

    std::atomic<bool> stop { false };
    std::thread audio ([&]
    {
        juce::AudioBuffer<float> block (1, 64);
        juce::int64 position = 0;
        while (! stop.load())
        {
            for (int i = 0; i < 64; ++i)
                block.setSample (0, i, noiseAt (0, position + i));
            position += 64;
            matcher.feedDry (block, 64);
            if (matcher.isActive())
                matcher.measure (block, 64);
        }
    });

    int collected = 0;
    const auto deadline = juce::Time::getMillisecondCounterHiRes() + 20000.0;
    while (collected < 3 && juce::Time::getMillisecondCounterHiRes() < deadline)
    {
        matcher.requestStart (0.0f);
        if (const auto result = matcher.takeResult())
        {
            EXPECT_TRUE (result->valid);
            EXPECT_NEAR (result->gainOffsetDb, 0.0f, 1.0e-3f);
            ++collected;
        }
        std::this_thread::yield();
    }

    stop = true;
    audio.join();
    EXPECT_EQ (collected, 3);
}
