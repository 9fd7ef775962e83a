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

/** The plug-in applies latency changes on its own message thread and then tells the host through
    audioMasterIOChanged; like a real host, the test takes the delay read in such a call that came
    after changesBefore (the count taken before the change was asked for). */
int awaitLatencyChange (int from, int changesBefore)
{
    for (int tries = 0; tries < 300; ++tries)
    {
        if (VstHost::ioChangedCount() > changesBefore && VstHost::latencyAtLastIoChange() != from)
            return VstHost::latencyAtLastIoChange();
        std::this_thread::sleep_for (std::chrono::milliseconds (10));
    }
    return from;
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

    auto changes = VstHost::ioChangedCount();
    const auto zeroLatencyChunk = withHiddenValue (host.getChunk(), "processing_mode", "0.0");
    host.setChunk (zeroLatencyChunk.data(), zeroLatencyChunk.size());
    const auto zeroLatency = awaitLatencyChange (pitchTracked, changes);
    EXPECT_EQ (pitchTracked - zeroLatency, 220 + 1764);
    EXPECT_GT (VstHost::ioChangedCount(), changes);

    // "Eco" has no oversampling: only the limiter's lookahead is left.
    changes = VstHost::ioChangedCount();
    setChoice (host, "Saturation Quality", 0.0f);
    EXPECT_EQ (awaitLatencyChange (zeroLatency, changes), 44);

    changes = VstHost::ioChangedCount();
    setChoice (host, "Saturation Quality", 1.0f);
    EXPECT_GT (awaitLatencyChange (44, changes), 44);
}

TEST (Latency, afterAModeChangeTheBypassedOutputMeetsTheNewLatency)
{
    VstHost host (pluginPath());
    host.start (sampleRate, blockSize);
    const auto before = host.latency();

    const auto changes = VstHost::ioChangedCount();
    const auto chunk = withHiddenValue (host.getChunk(), "processing_mode", "0.0");
    host.setChunk (chunk.data(), chunk.size());
    const auto latency = awaitLatencyChange (before, changes);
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

    running = false;
    audio.join();
    EXPECT_FALSE (nonFinite.load());
    EXPECT_GT (blocks.load(), 0);

    // Zero-Latency and "Eco" last: only the limiter's 44 samples are left.
    const auto changes = VstHost::ioChangedCount();
    const auto last = withHiddenValue (startChunk, "processing_mode", "0.0");
    host.setChunk (last.data(), last.size());
    host.setParameter (quality, 0.0f);
    int latency = -1;
    for (int tries = 0; tries < 30 && latency != 44; ++tries)
        latency = awaitLatencyChange (latency, changes);
    EXPECT_EQ (latency, 44);
}

TEST (Latency, suspendAndResumeMeanwhileALatencyUpdateTakeTurns)
{
    VstHost host (pluginPath());
    host.start (sampleRate, blockSize);
    const auto startChunk = host.getChunk();

    // The host turns the plug-in off and on from one thread while another restores states that
    // change the latency; the update runs on the plug-in's own message thread in between.
    std::atomic<bool> running { true };
    std::thread mains ([&]
    {
        while (running.load())
        {
            host.stop();
            host.start (sampleRate, blockSize);
        }
    });

    for (int round = 0; round < 20; ++round)
    {
        const auto chunk = withHiddenValue (startChunk, "pitch_lookahead", std::to_string (round % 10) + ".0");
        host.setChunk (chunk.data(), chunk.size());
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    }
    running = false;
    mains.join();

    // Settled, 9 ms of lookahead (396 samples at 44.1 kHz) more than none, whoever ran last.
    const auto settledAfter = [&] (const std::string& lookahead)
    {
        const auto chunk = withHiddenValue (startChunk, "pitch_lookahead", lookahead);
        const auto changes = VstHost::ioChangedCount();
        host.setChunk (chunk.data(), chunk.size());
        for (int tries = 0; tries < 20; ++tries)
        {
            const auto seen = VstHost::ioChangedCount();
            std::this_thread::sleep_for (std::chrono::milliseconds (150));
            if (seen > changes && VstHost::ioChangedCount() == seen)
                return VstHost::latencyAtLastIoChange();
        }
        return -1;
    };
    const auto withoutLookahead = settledAfter ("0.0");
    const auto withLookahead = settledAfter ("9.0");
    ASSERT_GT (withoutLookahead, 0);
    EXPECT_EQ (withLookahead - withoutLookahead, 396);
}
