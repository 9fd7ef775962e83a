// A host runs the plug-in's editors in its idle calls (effEditIdle), on its one UI thread: each
// call must end soon however costly the editors' frames are, or the host's own window stops
// answering. The editors' work holds once a call has run its share, and goes on in the next.

#include "EditorTestSupport.h"
#include "PrivateXServer.h"
#include "tests/support/SanitizerBuild.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <random>
#include <thread>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;

double idleThreadCpuMs()
{
    timespec now {};
    ::clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now);
    return (double) now.tv_sec * 1000.0 + (double) now.tv_nsec / 1.0e6;
}

/** Plays through every instance block after block on a thread of its own, writing every parameter
    of every instance before every block: automation at the audio rate. */
class EveryParameterEveryBlock
{
public:
    EveryParameterEveryBlock (std::vector<VstHost*> hostsToPlay, int blockSize)
        : hosts (std::move (hostsToPlay)), thread ([this, blockSize]
          {
              std::mt19937 random (49);
              std::uniform_real_distribution<float> unit (0.0f, 1.0f);
              const auto block = noiseBlock (2, blockSize, 3);
              while (! stopping.load())
              {
                  for (auto* host : hosts)
                  {
                      for (int p = 0; p < host->numParameters(); ++p)
                          host->setParameter (p, unit (random));
                      auto audio = block;
                      host->process (audio);
                  }
                  std::this_thread::sleep_for (std::chrono::milliseconds (10)); // 512 samples at 48 kHz
              }
          })
    {
    }

    ~EveryParameterEveryBlock()
    {
        stopping = true;
        thread.join();
    }

private:
    std::vector<VstHost*> hosts;
    std::atomic<bool> stopping { false };
    std::thread thread;
};

/** Ends the test process when one idle call has not returned after the time given: the host would
    hang there, and so would the test. */
class HangingIdleCallWatchdog
{
public:
    explicit HangingIdleCallWatchdog (int seconds)
        : thread ([this, seconds]
          {
              while (! stopping.load())
              {
                  std::this_thread::sleep_for (std::chrono::milliseconds (100));
                  const auto since = callStartedAt.load();
                  if (since != Clock::time_point() && Clock::now() - since > std::chrono::seconds (seconds))
                  {
                      std::fprintf (stderr, "an idle call has not returned for %d s: the host hangs\n", seconds);
                      std::fflush (stderr);
                      std::_Exit (3);
                  }
              }
          })
    {
    }

    ~HangingIdleCallWatchdog()
    {
        stopping = true;
        thread.join();
    }

    void callStarted() { callStartedAt = Clock::now(); }
    void callEnded() { callStartedAt = Clock::time_point(); }

private:
    std::atomic<Clock::time_point> callStartedAt {};
    std::atomic<bool> stopping { false };
    std::thread thread;
};
} // namespace

TEST (IdleCalls, fourEditorsOpeningAndClosingUnderAutomationOfEveryParameterEndEachIdleCallSoon)
{
    // What one idle call of the host may take of its thread's processor: the editors' budget and
    // one whole paint of one editor (many times slower under a sanitizer). The processor time, not
    // the real time: a busy machine keeps the host's thread waiting, which is no work of ours.
    const auto mostCallCpuMs = test_support::sanitizerBuild ? 2000.0 : 300.0;
    constexpr int editors = 4, blockSize = 512, seconds = 10, mostSeconds = 180;

    // A display of its own with room for the four side by side: windows that cover each other make
    // the display ask them to repaint, which is the display's own work.
    static PrivateXServer ownDisplay (PrivateXServer::WindowManager::none);
    ::setenv ("DISPLAY", ownDisplay.name().c_str(), 1);

    std::vector<std::unique_ptr<VstHost>> hosts;
    std::vector<VstHost*> playing;
    for (int i = 0; i < editors; ++i)
    {
        hosts.push_back (std::make_unique<VstHost> (pluginPath()));
        hosts.back()->start (48000.0, blockSize);
        playing.push_back (hosts.back().get());
    }
    EveryParameterEveryBlock audio (playing, blockSize);
    std::vector<std::unique_ptr<EditorHostWindow>> windows;
    for (auto& host : hosts)
        windows.push_back (std::make_unique<EditorHostWindow> (*host));

    // All open at once first, then each closes or opens again 1 to 3 s after its last change.
    HangingIdleCallWatchdog watchdog (60);
    std::mt19937 random (7);
    std::uniform_int_distribution<int> changeAfterMs (1000, 3000);
    std::vector<Clock::time_point> nextChange ((size_t) editors, Clock::now());
    double longestCpuMs = 0.0, longestWallMs = 0.0;
    int calls = 0, openings = 0;
    // Ten seconds, and on a slow machine longer, until the editors have opened as often again as at
    // first (within a generous limit): the first openings alone can take the ten seconds there.
    const auto started = Clock::now();
    const auto ranFor = [&] (int s) { return Clock::now() >= started + std::chrono::seconds (s); };
    while (! ranFor (seconds) || (openings < 2 * editors && ! ranFor (mostSeconds)))
    {
        for (size_t i = 0; i < windows.size(); ++i)
        {
            auto& window = *windows[i];
            if (Clock::now() >= nextChange[i])
            {
                if (window.isOpen())
                    window.close();
                else
                {
                    ASSERT_TRUE (window.open (1020 * (int) (i % 2), 700 * (int) (i / 2)));
                    ++openings;
                }
                nextChange[i] = Clock::now() + std::chrono::milliseconds (changeAfterMs (random));
            }
            if (! window.isOpen())
                continue;

            const auto wallBefore = Clock::now();
            const auto cpuBefore = idleThreadCpuMs();
            watchdog.callStarted();
            window.idleOnce();
            watchdog.callEnded();
            longestCpuMs = std::max (longestCpuMs, idleThreadCpuMs() - cpuBefore);
            longestWallMs = std::max (longestWallMs, std::chrono::duration<double, std::milli> (Clock::now() - wallBefore).count());
            ++calls;
        }
        std::this_thread::sleep_for (std::chrono::milliseconds (16));
    }
    for (auto& window : windows)
        window->close();

    std::printf ("%d idle calls, %d openings: the longest took %.1f ms of the processor (%.1f ms of real time)\n", calls,
                 openings, longestCpuMs, longestWallMs);
    EXPECT_GT (openings, editors);
    EXPECT_LT (longestCpuMs, mostCallCpuMs);
}
