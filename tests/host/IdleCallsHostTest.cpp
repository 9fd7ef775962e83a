// A host runs the plug-in's editors in its idle calls (effEditIdle), on its one UI thread: each
// call must end soon however costly the editors' frames are, or the host's own window stops
// answering. The editors' work holds once a call has run its share, and goes on in the next.

#include "EditorTestSupport.h"
#include "PrivateXServer.h"
#include "tests/support/SanitizerBuild.h"

#include <gtest/gtest.h>

#include <algorithm>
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

/** What one idle call of the host may take of its thread's processor: the editors' budget, the
    input that came since the last call and one whole paint of one editor (many times slower under a
    sanitizer). The processor time, not the real time: a busy machine keeps the host's thread
    waiting, which is no work of ours. */
constexpr double mostCallCpuMs = test_support::sanitizerBuild ? 2000.0 : 300.0;

/** Where a window opens: one of a grid of four by three on the test's display, so that no editor
    covers another (the display draws windows opened as hosts do on its screen, and a window that
    covers another makes the display ask it to repaint, which is the display's own work). */
constexpr int gridX = 1020, gridY = 700, gridRows = 3;
int placeX (size_t place) { return gridX * (int) (place % 4); }
int placeY (size_t place) { return gridY * (int) ((place / 4) % gridRows); }

void useOwnDisplayWithRoomForTwelve()
{
    static PrivateXServer ownDisplay (PrivateXServer::WindowManager::none, 4 * gridX, gridRows * gridY);
    ::setenv ("DISPLAY", ownDisplay.name().c_str(), 1);
}

/** Idles an open editor once, as the host's event loop does, and keeps the longest call. */
struct IdleCallTimes
{
    HangingIdleCallWatchdog watchdog { 60 };
    double longestCpuMs = 0.0, longestWallMs = 0.0;
    int calls = 0;

    void idle (EditorHostWindow& window)
    {
        const auto wallBefore = Clock::now();
        const auto cpuBefore = idleThreadCpuMs();
        watchdog.callStarted();
        window.idleOnce();
        watchdog.callEnded();
        longestCpuMs = std::max (longestCpuMs, idleThreadCpuMs() - cpuBefore);
        longestWallMs = std::max (longestWallMs, std::chrono::duration<double, std::milli> (Clock::now() - wallBefore).count());
        ++calls;
    }
};
/** Instances of the plug-in, each playing with a window of its own, every parameter of every one
    written before every block. */
struct AutomatedInstances
{
    AutomatedInstances (int count, int blockSize) : hosts (started (count, blockSize)), audio (raw (hosts), blockSize)
    {
        for (auto& host : hosts)
            windows.push_back (std::make_unique<EditorHostWindow> (*host));
    }

    static std::vector<std::unique_ptr<VstHost>> started (int count, int blockSize)
    {
        std::vector<std::unique_ptr<VstHost>> made;
        for (int i = 0; i < count; ++i)
        {
            made.push_back (std::make_unique<VstHost> (pluginPath()));
            made.back()->start (48000.0, blockSize);
        }
        return made;
    }

    static std::vector<VstHost*> raw (const std::vector<std::unique_ptr<VstHost>>& owned)
    {
        std::vector<VstHost*> pointers;
        for (auto& host : owned)
            pointers.push_back (host.get());
        return pointers;
    }

    std::vector<std::unique_ptr<VstHost>> hosts;
    EveryParameterEveryBlock audio;
    std::vector<std::unique_ptr<EditorHostWindow>> windows;
};
} // namespace

TEST (IdleCalls, fourEditorsOpeningAndClosingUnderAutomationOfEveryParameterEndEachIdleCallSoon)
{
    constexpr int editors = 4, blockSize = 512, seconds = 10, leastOpenings = editors + 1;
    useOwnDisplayWithRoomForTwelve();

    AutomatedInstances instances (editors, blockSize);
    auto& windows = instances.windows;

    // All open at once first, then each closes or opens again 1 to 3 s after its last change, for
    // ten seconds and until the editors have opened again (a slow machine takes longer to).
    IdleCallTimes times;
    std::mt19937 random (7);
    std::uniform_int_distribution<int> changeAfterMs (1000, 3000);
    std::vector<Clock::time_point> nextChange ((size_t) editors, Clock::now());
    int openings = 0;
    const auto start = Clock::now();
    while (Clock::now() < start + std::chrono::seconds (seconds)
           || (openings < leastOpenings && Clock::now() < start + std::chrono::seconds (20 * seconds)))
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
                    ASSERT_TRUE (window.open (placeX (i), placeY (i), EditorHostWindow::Showing::asHostsDo));
                    ++openings;
                }
                nextChange[i] = Clock::now() + std::chrono::milliseconds (changeAfterMs (random));
            }
            if (window.isOpen())
                times.idle (window);
        }
        std::this_thread::sleep_for (std::chrono::milliseconds (16));
    }
    for (auto& window : windows)
        window->close();

    std::printf ("%d idle calls, %d openings: the longest took %.1f ms of the processor (%.1f ms of real time)\n", times.calls,
                 openings, times.longestCpuMs, times.longestWallMs);
    EXPECT_GE (openings, leastOpenings);
    EXPECT_LT (times.longestCpuMs, mostCallCpuMs);
}

TEST (IdleCalls, manyEditorsOpeningAtOnceAsHostsDoShowOneAtATimeAndEndEachIdleCallSoon)
{
    // A host opens each editor in a window of its own that it shows right after, then idles them
    // all from its event loop: the windows' first paints come one in an idle call, not all in one,
    // however many open together. Under a sanitizer four: the first idle call after twelve openings
    // there runs the editors' first round of timers for seconds in one message.
    constexpr int editors = test_support::sanitizerBuild ? 4 : 12, blockSize = 512;
    useOwnDisplayWithRoomForTwelve();

    AutomatedInstances instances (editors, blockSize);
    auto& windows = instances.windows;
    for (size_t i = 0; i < windows.size(); ++i)
        ASSERT_TRUE (windows[i]->open (placeX (i), placeY (i), EditorHostWindow::Showing::asHostsDo));

    IdleCallTimes times;
    const auto allShown = [&]
    {
        return std::all_of (windows.begin(), windows.end(), [] (const auto& window) { return window->editorHasPainted(); });
    };
    const auto deadline = Clock::now() + std::chrono::seconds (test_support::sanitizerBuild ? 600 : 120);
    while (! allShown() && Clock::now() < deadline)
    {
        for (auto& window : windows)
            times.idle (*window);
        std::this_thread::sleep_for (std::chrono::milliseconds (16));
    }
    const auto shown = allShown();
    for (auto& window : windows)
        window->close();

    std::printf ("%d idle calls until all showed: the longest took %.1f ms of the processor (%.1f ms of real time)\n", times.calls,
                 times.longestCpuMs, times.longestWallMs);
    EXPECT_TRUE (shown) << "not every editor showed";
    EXPECT_LT (times.longestCpuMs, mostCallCpuMs);
}

TEST (IdleCalls, aBurstOfPointerMovesOfAResizeDragIsLaidOutOnceInOneIdleCall)
{
    // The moves of a drag that came since the host's last idle call reach the editor in that call:
    // each would lay the whole editor out at a new size, so only the last may.
    constexpr int moves = 300;
    useOwnDisplayWithRoomForTwelve();
    VstHost host (pluginPath());
    host.start (48000.0, 512);
    EveryParameterEveryBlock audio ({ &host }, 512);
    EditorHostWindow window (host);
    ASSERT_TRUE (window.open (0, 0, EditorHostWindow::Showing::asHostsDo));
    ASSERT_TRUE (window.idleUntil ([&] { return window.editorHasPainted(); }, 60000));
    window.idleFor (500);

    // The corner grip, pressed; then moves to sizes that differ each from the last, all at once.
    using Input = X11Display::InputEvent;
    const auto size = window.pluginWindowSize();
    const Input press { Input::Kind::buttonPress, size.width - 4, size.height - 4, 1, 0, 0 };
    window.send (press);
    window.idleFor (200);
    for (int move = 1; move <= moves; ++move)
    {
        const auto by = move % 2 == 1 ? 60 : 30;
        window.send ({ Input::Kind::motion, press.x + by, press.y + by * 681 / 1000, 1, 0, X11Display::leftButtonHeld });
    }

    // They are all at the plug-in's end before the host's next idle call, which handles them; what
    // the editor paints at its new size comes in later calls.
    IdleCallTimes times;
    times.idle (window);
    window.idleFor (1000);
    window.send ({ Input::Kind::buttonRelease, press.x + 30, press.y + 30 * 681 / 1000, 1, 0, X11Display::leftButtonHeld });
    window.idleFor (500);
    const auto settled = window.pluginWindowSize();
    window.close();

    std::printf ("the idle call after %d moves took %.1f ms of the processor (%.1f ms of real time)\n", moves,
                 times.longestCpuMs, times.longestWallMs);
    // That call lays the editor out at its new size and may paint it whole: up to 350 ms of the
    // processor on a loaded machine, against seconds when each move was laid out in turn.
    const auto mostBurstCallCpuMs = test_support::sanitizerBuild ? mostCallCpuMs : 1000.0;
    EXPECT_GT (settled.width, size.width) << "the drag did not resize the editor";
    EXPECT_LT (times.longestCpuMs, mostBurstCallCpuMs);
}

namespace
{
/** Threads that only spin, at the host's own priority, for as long as they live. */
class BusyLoops
{
public:
    explicit BusyLoops (unsigned count)
    {
        for (unsigned i = 0; i < count; ++i)
            threads.emplace_back ([this]
            {
                volatile unsigned long spins = 0;
                while (! stopping.load (std::memory_order_relaxed))
                    spins = spins + 1;
            });
    }

    ~BusyLoops()
    {
        stopping = true;
        for (auto& thread : threads)
            thread.join();
    }

private:
    std::atomic<bool> stopping { false };
    std::vector<std::thread> threads;
};

/** Idles every open window once a round, a round every `roundMs`, as a host that idles its editors
    sparsely does, and notes the idle call (counted over all windows) after which each window first
    showed a picture. False when some window showed none within `mostRounds`. */
bool idleInRoundsUntilEachShows (std::vector<std::unique_ptr<EditorHostWindow>>& windows, int roundMs, int mostRounds,
                                 std::vector<int>& shownAtCall, IdleCallTimes& times)
{
    shownAtCall.assign (windows.size(), -1);
    const auto waiting = [&] { return std::count (shownAtCall.begin(), shownAtCall.end(), -1); };
    auto nextRound = Clock::now();
    for (int round = 0; round < mostRounds && waiting() > 0; ++round)
    {
        for (auto& window : windows)
        {
            times.idle (*window);
            for (size_t i = 0; i < windows.size(); ++i)
                if (shownAtCall[i] < 0 && windows[i]->editorHasPainted())
                    shownAtCall[i] = times.calls;
        }
        nextRound += std::chrono::milliseconds (roundMs);
        std::this_thread::sleep_until (nextRound);
    }
    return waiting() == 0;
}

/** The first pictures come one after another, each within two idle calls of the one before, the
    first within three calls of the host's first. */
std::string latePictures (std::vector<int> shownAtCall)
{
    std::sort (shownAtCall.begin(), shownAtCall.end());
    std::string late;
    for (size_t i = 0; i < shownAtCall.size(); ++i)
    {
        const auto mostCall = i == 0 ? 3 : shownAtCall[i - 1] + 2;
        if (shownAtCall[i] < 0 || shownAtCall[i] > mostCall)
            late += " picture " + std::to_string (i + 1) + " at call " + std::to_string (shownAtCall[i]) + " (at most "
                  + std::to_string (mostCall) + ");";
    }
    return late;
}

std::string describeCalls (const std::vector<int>& shownAtCall)
{
    std::string text;
    for (const auto call : shownAtCall)
        text += " " + std::to_string (call);
    return text;
}
} // namespace

TEST (IdleCalls, everyEditorOpenedOrShownAgainShowsItsPictureWithinTwoIdleCallsOfTheOnesAheadOfItHoweverSparseTheCalls)
{
    // A host that idles its editors once a second, on a quiet and on a busy machine: each editor it
    // opens, and each it hides and shows again, shows its whole picture a call or two after the
    // ones ahead of it, whatever else waits.
    struct Case
    {
        const char* name;
        unsigned busyLoopsPerCore;
    };
    constexpr Case cases[] = { { "quiet", 0 }, { "two busy loops per core", 2 } };
    constexpr int editors = test_support::sanitizerBuild ? 4 : 8, roundMs = 1000, mostRounds = 40, shownAgain = 4;
    useOwnDisplayWithRoomForTwelve();

    for (const auto& testCase : cases)
    {
        SCOPED_TRACE (testCase.name);
        AutomatedInstances instances (editors, 512);
        auto& windows = instances.windows;
        const BusyLoops busy (testCase.busyLoopsPerCore * std::max (1u, std::thread::hardware_concurrency()));
        IdleCallTimes times;

        for (size_t i = 0; i < windows.size(); ++i)
            ASSERT_TRUE (windows[i]->open (placeX (i), placeY (i), EditorHostWindow::Showing::asHostsDo));
        std::vector<int> shownAtCall;
        const auto allShown = idleInRoundsUntilEachShows (windows, roundMs, mostRounds, shownAtCall, times);
        std::printf ("%s: opened, first pictures at idle calls%s\n", testCase.name, describeCalls (shownAtCall).c_str());
        EXPECT_TRUE (allShown) << "not every editor showed within " << mostRounds << " rounds of idle calls";
        EXPECT_EQ (latePictures (shownAtCall), "");

        // Minimised and restored: the windows come back with their pictures as soon as they show.
        std::vector<std::unique_ptr<EditorHostWindow>> again;
        for (size_t i = 0; i < (size_t) shownAgain; ++i)
            windows[i]->hide();
        for (size_t i = 0; i < windows.size(); ++i)
            times.idle (*windows[i]);
        for (size_t i = 0; i < (size_t) shownAgain; ++i)
        {
            windows[i]->show();
            again.push_back (std::move (windows[i]));
        }
        times.calls = 0;
        const auto allBack = idleInRoundsUntilEachShows (again, roundMs, mostRounds, shownAtCall, times);
        std::printf ("%s: shown again, pictures at idle calls%s\n", testCase.name, describeCalls (shownAtCall).c_str());
        EXPECT_TRUE (allBack) << "not every editor shown again showed within " << mostRounds << " rounds of idle calls";
        EXPECT_EQ (latePictures (shownAtCall), "");
        for (auto& window : again)
            window->close();
        for (auto& window : windows)
            if (window != nullptr)
                window->close();
    }
}
