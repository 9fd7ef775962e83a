/*
 * Feeds seeded noise blocks through a freshly started plug-in instance per test or poison case and
 * checks what comes back. Processing happens in place, so the tests that compare with the input
 * keep a copy of it first. The two bypass tests append each input block to a history and look up
 * every output sample there, shifted back by the latency the host reports. The others check
 * recovery from non-finite input and blocks longer than the announced 512 samples.
 */
#include "AudioChecks.h"
#include "HostTestSupport.h"

#include <gtest/gtest.h>

namespace
{
constexpr double sampleRate = 44100.0;
constexpr int blockSize = 512;

struct RunningHost
{
    VstHost host { pluginPath() };
    RunningHost() { host.start (sampleRate, blockSize); }
};

// The comparison is exact: -0.0f passes as zero, while a NaN differs from zero and so counts as
// sound.
bool allZero (const Channels& block)
{
    for (const auto& channel : block)
        for (auto sample : channel)
            if (sample != 0.0f)
                return false;
    return true;
}
} // namespace

TEST (BlockPath, outputBypassEndsInTheInputDelayedByTheReportedLatency)
{
    RunningHost running;
    auto& host = running.host;
    const auto bypass = parameterIndex (host, "Output Bypass");
    ASSERT_GE (bypass, 0);

    host.setParameter (bypass, 1.0f);

    // 100 ms of crossfade plus the mixer's own smoothing, then compare sample for sample.
    for (int block = 0; block < 20; ++block)
    {
        // 20 blocks of 512 samples are 10240, about 232 ms at 44.1 kHz, well past the crossfade.
        auto audio = noiseBlock (2, blockSize, (unsigned) block);
        host.process (audio);
    }

    const auto latency = host.latency();
    std::vector<float> history;
    for (int block = 0; block < 4; ++block)
    {
        auto input = noiseBlock (2, blockSize, 100u + (unsigned) block);
        auto output = input;
        host.process (output);
        history.insert (history.end(), input[0].begin(), input[0].end());

        for (int i = 0; i < blockSize; ++i)
        {
            // With a latency of 100, sample 0 of the second block maps to 1024 - 512 + 0 - 100 =
            // 412. A negative index points at warm-up input that the history lacks, so it is
            // skipped.
            const auto source = (int) history.size() - blockSize + i - latency;
            if (source >= 0)
                ASSERT_EQ (output[0][(size_t) i], history[(size_t) source]) << "block " << block << " sample " << i;
        }
    }
}

TEST (BlockPath, hostBypassReturnsTheInputDelayedByTheReportedLatency)
{
    RunningHost running;
    auto& host = running.host;
    host.dispatch (effSetBypass, 0, 1);

    std::vector<float> history;
    for (int block = 0; block < 4; ++block)
    {
        auto input = noiseBlock (2, blockSize, 7u + (unsigned) block);
        auto output = input;
        host.process (output);
        history.insert (history.end(), input[1].begin(), input[1].end());

        for (int i = 0; i < blockSize; ++i)
        {
            const auto source = (int) history.size() - blockSize + i - host.latency();
            // Nothing was processed before the bypass here, so the first latency samples must be
            // exact silence instead of being skipped.
            ASSERT_EQ (output[1][(size_t) i], source >= 0 ? history[(size_t) source] : 0.0f);
        }
    }
}

TEST (BlockPath, aNonFiniteBlockIsSilencedAndTheNextBlocksAreClean)
{
    struct Case { float poison; const char* name; };
    const Case cases[] = {
        { std::numeric_limits<float>::quiet_NaN(), "NaN" },
        { std::numeric_limits<float>::infinity(), "+inf" },
        { -std::numeric_limits<float>::infinity(), "-inf" },
    };

    for (const auto& c : cases)
    {
        RunningHost running;
        auto& host = running.host;

        auto warmUp = noiseBlock (2, blockSize, 1);
        host.process (warmUp);

        auto poisoned = noiseBlock (2, blockSize, 2);
        // One bad sample in one channel must silence the whole block in both channels.
        poisoned[0][100] = c.poison;
        host.process (poisoned);
        EXPECT_TRUE (allZero (poisoned)) << c.name;

        // The reset empties the delay lines: sound returns once the reported latency has passed.
        const auto latency = host.latency();
        // Eight blocks get the sound check whatever the latency: at 1000 samples the loop runs 9
        // times and block 0, ending at 512, is exempt.
        for (int block = 0; block < 8 + latency / blockSize; ++block)
        {
            auto after = noiseBlock (2, blockSize, 3u + (unsigned) block);
            host.process (after);
            EXPECT_TRUE (allFinite (after)) << c.name << " block " << block;
            if ((block + 1) * blockSize > latency)
                EXPECT_FALSE (allZero (after)) << c.name << " block " << block;
        }
    }
}

TEST (BlockPath, aHostBlockLargerThanAnnouncedIsProcessedWhole)
{
    RunningHost running;
    auto& host = running.host;

    for (const auto size : { blockSize * 3 + 17, blockSize + 1, 4096 })
    {
        auto input = noiseBlock (2, size, (unsigned) size);
        auto output = input;
        host.process (output);
        ASSERT_TRUE (allFinite (output));
        // With a delay the output cannot equal its own input block, so only finiteness is checked
        // then.
        if (host.latency() == 0)
            EXPECT_EQ (output, input) << size;
    }
}
