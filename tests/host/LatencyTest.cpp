#include "HostTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <regex>
#include <cmath>
#include <thread>

namespace
{
constexpr double sampleRate = 44100.0;
constexpr int blockSize = 512;

/** The state chunk with one hidden parameter changed: the chunk is the framework's binary-wrapped
    XML (magic, length, text), and hidden parameters reach the plug-in only this way. */
std::vector<char> withHiddenValue (const std::vector<char>& chunk, const std::string& id, const std::string& value)
{
    std::string xml (chunk.data() + 8, chunk.size() - 8);
    xml = xml.substr (0, xml.find ('\0'));
    xml = std::regex_replace (xml, std::regex ("id=\"" + id + "\" value=\"[^\"]*\""), "id=\"" + id + "\" value=\"" + value + "\"");

    std::vector<char> out (8 + xml.size() + 1, 0);
    const unsigned magic = 0x21324356;
    const auto length = (unsigned) xml.size() + 1;
    std::memcpy (out.data(), &magic, 4);
    std::memcpy (out.data() + 4, &length, 4);
    std::memcpy (out.data() + 8, xml.data(), xml.size());
    return out;
}

/** The plug-in applies latency changes on its own message thread; the host hears of them later. */
int awaitLatencyChange (VstHost& host, int from)
{
    for (int tries = 0; tries < 300 && host.latency() == from; ++tries)
        std::this_thread::sleep_for (std::chrono::milliseconds (10));
    return host.latency();
}

void setChoice (VstHost& host, const std::string& name, float normalised)
{
    const auto index = parameterIndex (host, name);
    ASSERT_GE (index, 0) << name;
    host.setParameter (index, normalised);
}
} // namespace

TEST (Latency, theHostSeesEveryLatencyChangeInTheInitialDelay)
{
    VstHost host (pluginPath());
    host.start (sampleRate, blockSize);

    // Pitch-Tracked with 5 ms of lookahead: 220 + 1764 samples of pitch path ahead of the saturation
    // oversampling and the 1 ms limiter lookahead (44 samples).
    const auto pitchTracked = host.latency();
    EXPECT_GE (pitchTracked, 220 + 1764 + 44);

    const auto changes = VstHost::ioChangedCount();
    const auto zeroLatencyChunk = withHiddenValue (host.getChunk(), "processing_mode", "0.0");
    host.setChunk (zeroLatencyChunk.data(), zeroLatencyChunk.size());
    const auto zeroLatency = awaitLatencyChange (host, pitchTracked);
    EXPECT_EQ (pitchTracked - zeroLatency, 220 + 1764);
    EXPECT_GT (VstHost::ioChangedCount(), changes);

    // "Eco" has no oversampling: only the limiter's lookahead is left.
    setChoice (host, "Saturation Quality", 0.0f);
    EXPECT_EQ (awaitLatencyChange (host, zeroLatency), 44);

    setChoice (host, "Saturation Quality", 1.0f);
    EXPECT_GT (awaitLatencyChange (host, 44), 44);
}

TEST (Latency, afterAModeChangeTheBypassedOutputMeetsTheNewLatency)
{
    VstHost host (pluginPath());
    host.start (sampleRate, blockSize);
    const auto before = host.latency();

    const auto chunk = withHiddenValue (host.getChunk(), "processing_mode", "0.0");
    host.setChunk (chunk.data(), chunk.size());
    const auto latency = awaitLatencyChange (host, before);
    ASSERT_NE (latency, before);

    host.setParameter (parameterIndex (host, "Output Bypass"), 1.0f);
    std::vector<float> history;
    for (int block = 0; block < 24; ++block)
    {
        auto input = noiseBlock (2, blockSize, 300u + (unsigned) block);
        auto output = input;
        host.process (output);
        history.insert (history.end(), input[0].begin(), input[0].end());
        if (block < 20) // the 100 ms bypass crossfade
            continue;

        for (int i = 0; i < blockSize; ++i)
        {
            const auto source = (int) history.size() - blockSize + i - latency;
            ASSERT_EQ (output[0][(size_t) i], history[(size_t) source]) << "block " << block << " sample " << i;
        }
    }
}

TEST (Latency, changesWhileAudioRunsLeaveTheOutputFiniteAndEndInTheLastSetting)
{
    VstHost host (pluginPath());
    host.start (sampleRate, blockSize);
    const auto startChunk = host.getChunk();

    // A host's audio thread keeps calling while its other thread restores states and moves a
    // parameter; the plug-in reconfigures between blocks (cleared blocks meanwhile), never inside one.
    std::atomic<bool> running { true };
    std::atomic<bool> nonFinite { false };
    std::atomic<int> blocks { 0 };
    std::thread audio ([&]
    {
        for (unsigned seed = 0; running.load(); ++seed)
        {
            auto block = noiseBlock (2, blockSize, seed);
            host.process (block);
            for (const auto& channel : block)
                for (auto sample : channel)
                    if (! std::isfinite (sample))
                        nonFinite = true;
            ++blocks;
        }
    });

    const auto quality = parameterIndex (host, "Saturation Quality");
    for (int round = 0; round < 6; ++round)
    {
        const auto chunk = withHiddenValue (startChunk, "processing_mode", round % 2 == 0 ? "0.0" : "1.0");
        host.setChunk (chunk.data(), chunk.size());
        host.setParameter (quality, (float) (round % 3) / 2.0f);
        std::this_thread::sleep_for (std::chrono::milliseconds (30));
    }

    // Zero-Latency and "Eco" last: only the limiter's 44 samples are left.
    const auto last = withHiddenValue (startChunk, "processing_mode", "0.0");
    host.setChunk (last.data(), last.size());
    host.setParameter (quality, 0.0f);
    for (int tries = 0; tries < 300 && host.latency() != 44; ++tries)
        std::this_thread::sleep_for (std::chrono::milliseconds (10));
    running = false;
    audio.join();

    EXPECT_FALSE (nonFinite.load());
    EXPECT_GT (blocks.load(), 0);
    EXPECT_EQ (host.latency(), 44);
}
