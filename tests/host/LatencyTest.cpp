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
constexpr double latencySampleRate = 44100.0;
constexpr int latencyBlockSize = 512;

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
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes (2); // a bound for a busy machine
    while (std::chrono::steady_clock::now() < deadline)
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

/** A host running the plug-in, watching the delays it reports from now on. */
struct WatchingHost
{
    VstHost host { pluginPath() };

    WatchingHost()
    {
        host.start (latencySampleRate, latencyBlockSize);
        VstHost::watchLatency (true);
    }

    ~WatchingHost() { VstHost::watchLatency (false); }

    /** Restores the current state with one hidden value changed; the chunk is read right before,
        so the restore sees every value the plug-in has written itself. */
    void setHidden (const std::string& id, const std::string& value)
    {
        const auto chunk = withHiddenValue (host.getChunk(), id, value);
        host.setChunk (chunk.data(), chunk.size());
    }
};

/** A new instance may still be settling its first preset's latency on a slow machine: the delay
    once no report has come for a while. */
int settledInitialDelay (const VstHost& host)
{
    for (int tries = 0; tries < 20; ++tries)
    {
        const auto seen = VstHost::ioChangedCount();
        std::this_thread::sleep_for (std::chrono::milliseconds (150));
        if (VstHost::ioChangedCount() == seen)
            break;
    }
    return host.latency();
}

/** Waits, within a bound generous for a busy machine, for a report after changesBefore that gives
    the expected delay; returns the delay of the last report (or -1 when none came). */
int awaitReportedLatency (int expected, int changesBefore)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes (2);
    while (! (VstHost::ioChangedCount() > changesBefore && VstHost::latencyAtLastIoChange() == expected)
           && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for (std::chrono::milliseconds (10));
    return VstHost::ioChangedCount() > changesBefore ? VstHost::latencyAtLastIoChange() : -1;
}
} // namespace

TEST (Latency, theHostSeesEveryLatencyChangeInTheInitialDelay)
{
    WatchingHost running;
    auto& host = running.host;

    // Pitch-Tracked with 5 ms of lookahead: 220 + 1764 samples of pitch path ahead of the saturation
    // oversampling and the 1 ms limiter lookahead (44 samples).
    const auto pitchTracked = settledInitialDelay (host);
    EXPECT_GE (pitchTracked, 220 + 1764 + 44);

    auto changes = VstHost::ioChangedCount();
    running.setHidden ("processing_mode", "0.0");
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
    WatchingHost running;
    auto& host = running.host;
    const auto before = settledInitialDelay (host);

    // Zero-Latency drops the first preset's pitch path (220 + 1764 samples). Reports of earlier
    // delays may still come in before its own on a busy machine: the test waits for that delay.
    const auto changes = VstHost::ioChangedCount();
    running.setHidden ("processing_mode", "0.0");
    const auto latency = awaitReportedLatency (before - (220 + 1764), changes);
    ASSERT_EQ (latency, before - (220 + 1764));

    host.setParameter (parameterIndex (host, "Output Bypass"), 1.0f);
    std::vector<float> history;
    for (int block = 0; block < 24; ++block)
    {
        auto input = noiseBlock (2, latencyBlockSize, 300u + (unsigned) block);
        auto output = input;
        host.process (output);
        history.insert (history.end(), input[0].begin(), input[0].end());
        if (block < 20) // the 100 ms bypass crossfade
            continue;

        for (int i = 0; i < latencyBlockSize; ++i)
        {
            const auto source = (int) history.size() - latencyBlockSize + i - latency;
            ASSERT_EQ (output[0][(size_t) i], history[(size_t) source]) << "block " << block << " sample " << i;
        }
    }
}

TEST (Latency, changesWhileAudioRunsLeaveTheOutputFiniteAndEndInTheLastSetting)
{
    WatchingHost running;
    auto& host = running.host;
    const auto quality = parameterIndex (host, "Saturation Quality");
    const auto midiInput = parameterIndex (host, "Auto Pitch MIDI Input");
    ASSERT_GE (quality, 0);
    ASSERT_GE (midiInput, 0);

    // A host's audio thread keeps calling while its other thread moves latency-affecting
    // parameters; the plug-in reconfigures between blocks (cleared blocks meanwhile), never inside one.
    std::atomic<bool> going { true };
    std::atomic<bool> nonFinite { false };
    std::atomic<int> blocks { 0 };
    std::thread audio ([&]
    {
        for (unsigned seed = 0; going.load(); ++seed)
        {
            auto block = noiseBlock (2, latencyBlockSize, seed);
            host.process (block);
            for (const auto& channel : block)
                for (auto sample : channel)
                    if (! std::isfinite (sample))
                        nonFinite = true;
            ++blocks;
        }
    });

    running.setHidden ("processing_mode", "0.0");
    for (int round = 0; round < 12; ++round)
    {
        host.setParameter (quality, (float) (round % 3) / 2.0f);
        host.setParameter (midiInput, (float) (round % 2));
        std::this_thread::sleep_for (std::chrono::milliseconds (20));
    }

    // Zero-Latency and "Eco" last: only the limiter's 44 samples are left. The plug-in reports a
    // delay only when it differs from the one it reported last; on a busy machine it may not have
    // reported the last rounds yet, and the last report can still be an earlier round's "Eco". Its
    // report of "Pro" or "Ultra" comes first, so that the change to "Eco" has something to report.
    for (const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes (2);
         VstHost::latencyAtLastIoChange() == 44 && std::chrono::steady_clock::now() < deadline;)
        std::this_thread::sleep_for (std::chrono::milliseconds (10));
    const auto changes = VstHost::ioChangedCount();
    host.setParameter (quality, 0.0f);
    const auto latency = awaitReportedLatency (44, changes); // the last round left "Ultra" on
    going = false;
    audio.join();

    EXPECT_FALSE (nonFinite.load());
    EXPECT_GT (blocks.load(), 0);
    EXPECT_EQ (latency, 44);
    EXPECT_EQ (host.latency(), 44);
}

TEST (Latency, suspendAndResumeMeanwhileALatencyUpdateTakeTurns)
{
    VstHost host (pluginPath());
    host.start (latencySampleRate, latencyBlockSize);
    const auto quality = parameterIndex (host, "Saturation Quality");
    ASSERT_GE (quality, 0);

    // The host turns the plug-in off and on from one thread while another moves a parameter that
    // changes the latency; the update runs on the plug-in's own message thread in between.
    std::atomic<bool> going { true };
    std::thread mains ([&]
    {
        while (going.load())
        {
            host.stop();
            host.start (latencySampleRate, latencyBlockSize);
        }
    });

    for (int round = 0; round < 30; ++round)
    {
        host.setParameter (quality, (float) (round % 3) / 2.0f);
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    }
    going = false;
    mains.join();

    // Settled on "Eco": the default pitch path (220 + 1764) and the limiter (44), nothing more.
    VstHost::watchLatency (true);
    const auto changes = VstHost::ioChangedCount();
    host.setParameter (quality, 0.5f); // the last round left "Ultra" on
    awaitLatencyChange (-1, changes);
    const auto ecoChanges = VstHost::ioChangedCount();
    host.setParameter (quality, 0.0f);
    EXPECT_EQ (awaitReportedLatency (220 + 1764 + 44, ecoChanges), 220 + 1764 + 44);
    EXPECT_EQ (host.latency(), 220 + 1764 + 44);
    VstHost::watchLatency (false);
}
