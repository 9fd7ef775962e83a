// What open editors cost in a host: the tests' VST2 host loads the built plug-in, plays audio through
// every instance in real time and drives the open editors from one thread, as a host's UI thread
// does: effEditIdle for every editor, 60 times a second. It prints the share of that thread spent
// inside the idle calls (the editors' timers, repaints and posted messages all run there), the longest
// idle call, and the whole frames each editor drew per second (counted by the X server's damage
// reports; each paint of an editor is one whole picture), for 1 and for 8 open editors, and for 8 with
// the preset browser open over its blurred backdrop. Then the same under host automation, written
// from the audio thread before blocks as hosts do: 8 editors with every parameter of each instance
// moved at random about 28 times a second, one editor (with a calibration page open) with every
// parameter moved before every 64-sample block, one editor with only "Output Bypass" switched before
// every 64-sample block, and 4 editors with eight parameters each swept as ordinary automation does.
// Then openings: the process's first editor call, and the host's editor call and the time until the
// first whole frame for one editor alone, one beside three running and eight at once (idled 60 times
// and once a second), with the longest idle call meanwhile; then, with
// a large preset library, a state restore and search keystrokes in one open editor.
// Runs on a virtual display of its own (Xvfb).

#include "LibraryEditorBench.h"
#include "tests/host/EditorHostWindow.h"
#include "tests/host/EditorTestSupport.h"
#include "tests/host/HostTestSupport.h"
#include "tests/host/PrivateXServer.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <map>
#include <random>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int defaultBlockSize = 512;
constexpr int idleRateHz = 60;
constexpr int gridSpacingX = 1040, gridSpacingY = 720; // an editor at its first size, with room

using Clock = std::chrono::steady_clock;

double cpuSeconds (clockid_t clock)
{
    timespec now {};
    ::clock_gettime (clock, &now);
    return (double) now.tv_sec + (double) now.tv_nsec * 1e-9;
}

/** Nanoseconds the calling thread has spent waiting for a processor while ready to run (the kernel's
    schedstat): what a loaded machine adds to the thread's wall time. */
double runQueueWaitSeconds()
{
    std::FILE* file = std::fopen ("/proc/thread-self/schedstat", "r");
    if (file == nullptr)
        return 0.0;
    unsigned long long running = 0, waiting = 0;
    const auto read = std::fscanf (file, "%llu %llu", &running, &waiting);
    std::fclose (file);
    return read == 2 ? (double) waiting * 1e-9 : 0.0;
}

double millisecondsBetween (Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double, std::milli> (to - from).count();
}

/** What the host's automation writes, from the audio thread before a block. */
enum class Automation
{
    none,
    everyParameterAtRandom,     // each parameter a random value about 28 times a second
    eightParametersGliding,     // eight parameters, each a slow sweep written before every block
    everyParameterEveryBlock,   // each parameter a random value before every block
    bypassEveryBlock            // "Output Bypass" switched on and off before every block
};

constexpr double randomWritesPerSecond = 28.0;

/** Plays a bass line (a 55 Hz sawtooth and its fifth, moving every half second) through every
    instance in real-time blocks on a thread of its own, as a host's audio thread does, and writes
    the automation before the blocks once asked to. */
class RealTimeAudio
{
public:
    explicit RealTimeAudio (std::vector<VstHost*> hostsToPlay, int blockSize = defaultBlockSize,
                            Automation automationToWrite = Automation::none, int bypassIndex = -1)
        : hosts (std::move (hostsToPlay)),
          automation (automationToWrite),
          blockSizeWritten (blockSize),
          thread ([this, blockSize, bypassIndex]
          {
              std::vector<std::vector<std::vector<float>>> blocks (hosts.size(),
                                                                   std::vector<std::vector<float>> (2, std::vector<float> ((size_t) blockSize)));
              const auto blockDuration = std::chrono::microseconds ((long long) (1e6 * blockSize / sampleRate));
              auto deadline = Clock::now();
              double phase = 0.0;
              long long sample = 0;
              std::mt19937 random (37);
              std::uniform_real_distribution<float> unit (0.0f, 1.0f);
              const auto writeChance = (float) (randomWritesPerSecond * blockSize / sampleRate);
              bool bypassOn = false;

              while (! stopping.load())
              {
                  std::vector<float> line ((size_t) blockSize);
                  for (int i = 0; i < blockSize; ++i, ++sample)
                  {
                      const auto hz = (sample / (long long) (sampleRate / 2)) % 2 == 0 ? 55.0 : 82.5;
                      phase = std::fmod (phase + hz / sampleRate, 1.0);
                      line[(size_t) i] = (float) (0.25 * (2.0 * phase - 1.0));
                  }
                  const auto automating = automatingNow.load() && Clock::now() < automationEnd.load();
                  for (size_t h = 0; h < hosts.size(); ++h)
                  {
                      if (automating)
                          automate (*hosts[h], random, unit, writeChance, bypassIndex, bypassOn);
                      blocks[h][0] = blocks[h][1] = line;
                      hosts[h]->process (blocks[h]);
                  }
                  bypassOn = ! bypassOn;

                  // A host that falls behind plays on at once instead of catching up in a burst.
                  deadline = std::max (deadline + blockDuration, Clock::now() - blockDuration);
                  std::this_thread::sleep_until (deadline);
              }
          })
    {
    }

    ~RealTimeAudio()
    {
        stopping = true;
        thread.join();
    }

    /** Writes the automation before the blocks until the given time: an editor whose idle call never
        returns while automation goes on (it runs the messages the automation posts) gets it back then. */
    void automateUntil (Clock::time_point end)
    {
        automationEnd.store (end);
        automatingNow = true;
    }

    /** Parameter values written since the automation started, over all instances. */
    long writes() const { return written.load(); }

private:
    void automate (VstHost& host, std::mt19937& random, std::uniform_real_distribution<float>& unit, float writeChance,
                   int bypassIndex, bool bypassOn)
    {
        switch (automation)
        {
            case Automation::none:
                return;
            case Automation::bypassEveryBlock:
                host.setParameter (bypassIndex, bypassOn ? 1.0f : 0.0f);
                ++written;
                return;
            case Automation::eightParametersGliding:
            {
                // Ordinary automation lanes: eight parameters spread over the list, each sweeping
                // up and down over a few seconds.
                const auto seconds = (double) blocksWritten++ * (double) blockSizeWritten / sampleRate / (double) hosts.size();
                for (int lane = 0; lane < 8; ++lane)
                {
                    const auto p = lane * std::max (1, host.numParameters() / 8);
                    host.setParameter (p, (float) (0.5 + 0.45 * std::sin (seconds * (0.7 + 0.1 * lane) + lane)));
                    ++written;
                }
                return;
            }
            case Automation::everyParameterAtRandom:
            case Automation::everyParameterEveryBlock:
                for (int p = 0; p < host.numParameters(); ++p)
                {
                    if (automation == Automation::everyParameterAtRandom && unit (random) >= writeChance)
                        continue;
                    host.setParameter (p, unit (random));
                    ++written;
                }
                return;
        }
    }

    std::vector<VstHost*> hosts;
    const Automation automation;
    std::atomic<bool> stopping { false }, automatingNow { false };
    std::atomic<Clock::time_point> automationEnd { Clock::time_point::max() };
    std::atomic<long> written { 0 };
    const int blockSizeWritten;
    long long blocksWritten = 0; // audio thread only
    std::thread thread;
};

/** Counts the frames each plug-in window receives, as the X server reports drawing into it: every
    report of new damage is one frame, and the damage is cleared at once to await the next. Frames
    drawn twice between two polls count once, so poll after every round of idle calls. */
class FrameCounter
{
public:
    FrameCounter()
    {
        display = ::XOpenDisplay (nullptr);
        if (display == nullptr)
            throw std::runtime_error ("no X display");
        int errorBase = 0;
        if (! ::XDamageQueryExtension (display, &eventBase, &errorBase))
            throw std::runtime_error ("the X server has no damage extension");
    }

    ~FrameCounter()
    {
        for (const auto& [damage, index] : watched)
            ::XDamageDestroy (display, damage);
        ::XCloseDisplay (display);
    }

    /** Starts counting for a window; the result is its index for frames(). */
    size_t watch (unsigned long window)
    {
        const auto damage = ::XDamageCreate (display, window, XDamageReportNonEmpty);
        watched[damage] = counts.size();
        counts.push_back (0);
        ::XSync (display, False);
        return counts.size() - 1;
    }

    void poll()
    {
        while (::XPending (display) > 0)
        {
            XEvent event;
            ::XNextEvent (display, &event);
            if (event.type != eventBase + XDamageNotify)
                continue;

            const auto& notify = reinterpret_cast<const XDamageNotifyEvent&> (event);
            ::XDamageSubtract (display, notify.damage, None, None);
            if (const auto found = watched.find (notify.damage); found != watched.end())
                ++counts[found->second];
        }
        ::XFlush (display);
    }

    void reset() { std::fill (counts.begin(), counts.end(), 0L); }
    long frames (size_t index) const { return counts[index]; }

private:
    Display* display = nullptr;
    int eventBase = 0;
    std::map<Damage, size_t> watched;
    std::vector<long> counts;
};

/** One row of the table: how many editors, what is open over them and what the host automates. */
struct Scenario
{
    int editors = 1;
    bool browserOpen = false;
    bool calibrationPageOpen = false;
    int blockSize = defaultBlockSize;
    Automation automation = Automation::none;
};

struct Figures
{
    Scenario scenario;
    int editors = 0;
    bool browserOpen = false;
    double seconds = 0.0;
    double idleShare = 0.0;        // percent of the UI thread's wall time spent inside idle calls
    double uiThreadCpu = 0.0;      // percent of one core used by the UI thread
    double processCpu = 0.0;       // percent of one core, all threads
    double longestIdleMs = 0.0;
    double longestIdleCpuMs = 0.0; // the UI thread's processor time inside that call
    double mostIdleCpuMs = 0.0;    // the most processor time one idle call took
    double runQueueShare = 0.0;    // percent of the time the UI thread was ready but waited for a processor
    double idleP99Ms = 0.0;
    double meanIdleMs = 0.0;
    double writesPerSecond = 0.0;  // parameter values the host's automation wrote, all instances
    long idleCalls = 0, idleCallsOver50Ms = 0, idleCallsOver100Ms = 0;
    double slowestEditorFps = 0.0, fastestEditorFps = 0.0, meanEditorFps = 0.0;
};

/** The editors' host: one thread idles every editor at the host's rate and counts their frames. */
/** Where the header shows the preset's name (a click there opens the preset browser), in the pixels
    of an editor at its first size: the name's centre in design units plus the frame's border. */
constexpr int presetNameX = 501 + 5, presetNameY = 19 + 5;

Figures measureOpenEditors (const std::string& plugin, const Scenario& scenario, int seconds)
{
    const auto editors = scenario.editors;
    const auto browserOpen = scenario.browserOpen;
    std::vector<std::unique_ptr<VstHost>> hosts;
    std::vector<std::unique_ptr<EditorHostWindow>> windows;
    std::vector<VstHost*> playing;
    for (int i = 0; i < editors; ++i)
    {
        hosts.push_back (std::make_unique<VstHost> (plugin));
        hosts.back()->start (sampleRate, scenario.blockSize);
        playing.push_back (hosts.back().get());
    }
    const auto bypassIndex = parameterIndex (*hosts.front(), "Output Bypass");
    if (scenario.automation == Automation::bypassEveryBlock && bypassIndex < 0)
        throw std::runtime_error ("the plug-in has no \"Output Bypass\"");

    FrameCounter counter;
    for (auto& host : hosts)
    {
        windows.push_back (std::make_unique<EditorHostWindow> (*host, idleRateHz));
        if (! windows.back()->open (20 * (int) windows.size(), 20 * (int) windows.size()))
            throw std::runtime_error ("the plug-in did not open its editor");
        counter.watch (windows.back()->pluginWindow());
    }

    RealTimeAudio audio (playing, scenario.blockSize, scenario.automation, bypassIndex);
    const auto frameInterval = std::chrono::microseconds (1000000 / idleRateHz);
    struct IdleCall
    {
        double wallMs, cpuMs;
    };
    std::vector<IdleCall> idleCalls;

    const auto runFor = [&] (double milliseconds, bool keep)
    {
        const auto start = Clock::now();
        auto nextFrame = start;
        while (millisecondsBetween (start, Clock::now()) < milliseconds)
        {
            for (auto& window : windows)
            {
                const auto before = Clock::now();
                const auto cpuBefore = cpuSeconds (CLOCK_THREAD_CPUTIME_ID);
                window->idleFor (0); // one round: the window's events and one effEditIdle
                if (keep)
                    idleCalls.push_back ({ millisecondsBetween (before, Clock::now()),
                                           1000.0 * (cpuSeconds (CLOCK_THREAD_CPUTIME_ID) - cpuBefore) });
            }
            counter.poll();

            // A host that falls behind idles again at once, without making up the frames it missed.
            nextFrame = std::max (nextFrame + frameInterval, Clock::now() - frameInterval);
            std::this_thread::sleep_until (nextFrame);
        }
    };

    runFor (2000.0, false); // opening, the first paints and the engine settling are not the running cost
    if (browserOpen)
    {
        for (auto& window : windows)
            window->click (presetNameX, presetNameY);
        runFor (1000.0, false);
    }
    if (scenario.calibrationPageOpen)
    {
        for (auto& window : windows)
            window->click (editorFromTheHost::subLayerGear.x, editorFromTheHost::subLayerGear.y);
        runFor (1000.0, false);
    }
    counter.reset();
    // Measured from the first automated block on: the first bursts are the running cost too.
    if (scenario.automation != Automation::none)
        audio.automateUntil (Clock::now() + std::chrono::seconds (seconds));
    const auto writesBefore = audio.writes();

    const auto processBefore = cpuSeconds (CLOCK_PROCESS_CPUTIME_ID);
    const auto threadBefore = cpuSeconds (CLOCK_THREAD_CPUTIME_ID);
    const auto waitBefore = runQueueWaitSeconds();
    const auto wallBefore = Clock::now();
    runFor (1000.0 * seconds, true);
    const auto waited = runQueueWaitSeconds() - waitBefore;
    const auto wallSeconds = millisecondsBetween (wallBefore, Clock::now()) / 1000.0;
    const auto threadCpu = cpuSeconds (CLOCK_THREAD_CPUTIME_ID) - threadBefore;
    const auto processCpu = cpuSeconds (CLOCK_PROCESS_CPUTIME_ID) - processBefore;

    Figures figures;
    figures.scenario = scenario;
    figures.writesPerSecond = (double) (audio.writes() - writesBefore) / wallSeconds;
    figures.editors = editors;
    figures.browserOpen = browserOpen;
    figures.seconds = wallSeconds;
    figures.idleCalls = (long) idleCalls.size();
    double insideIdle = 0.0;
    for (const auto& call : idleCalls)
    {
        insideIdle += call.wallMs;
        figures.idleCallsOver50Ms += call.wallMs > 50.0 ? 1 : 0;
        figures.idleCallsOver100Ms += call.wallMs > 100.0 ? 1 : 0;
        figures.mostIdleCpuMs = std::max (figures.mostIdleCpuMs, call.cpuMs);
    }
    figures.meanIdleMs = idleCalls.empty() ? 0.0 : insideIdle / (double) idleCalls.size();
    figures.runQueueShare = 100.0 * waited / wallSeconds;
    figures.idleShare = 100.0 * insideIdle / (1000.0 * wallSeconds);
    figures.uiThreadCpu = 100.0 * threadCpu / wallSeconds;
    figures.processCpu = 100.0 * processCpu / wallSeconds;
    std::sort (idleCalls.begin(), idleCalls.end(), [] (const IdleCall& a, const IdleCall& b) { return a.wallMs < b.wallMs; });
    if (! idleCalls.empty())
    {
        figures.longestIdleMs = idleCalls.back().wallMs;
        figures.longestIdleCpuMs = idleCalls.back().cpuMs;
        figures.idleP99Ms = idleCalls[(size_t) ((double) (idleCalls.size() - 1) * 0.99)].wallMs;
    }

    figures.slowestEditorFps = 1.0e9;
    for (size_t i = 0; i < windows.size(); ++i)
    {
        const auto fps = (double) counter.frames (i) / wallSeconds;
        figures.slowestEditorFps = std::min (figures.slowestEditorFps, fps);
        figures.fastestEditorFps = std::max (figures.fastestEditorFps, fps);
        figures.meanEditorFps += fps / (double) windows.size();
    }

    for (auto& window : windows)
        window->close();
    return figures;
}

/** Opens an editor as hosts do (EditorHostWindow::Showing::asHostsDo), the window at the given place
    of a grid of four by two on the bench's display, where no editor covers another. */
bool openAsHostsDo (EditorHostWindow& window, int place)
{
    return window.open (gridSpacingX * (place % 4), gridSpacingY * ((place / 4) % 2), EditorHostWindow::Showing::asHostsDo);
}

/** What opening editors costs: `opening` editors opened at once (one host call each, in one round
    of the host's loop) beside `running` editors already open, audio playing through all, the host
    idling every open editor `idleHz` times a second. */
struct Openings
{
    int opening = 0, running = 0, idleHz = idleRateHz;
    double meanOpenCallMs = 0.0, longestOpenCallMs = 0.0;
    double firstShownMs = 0.0, lastShownMs = 0.0; // from the first call until an editor shows whole
    int firstShownRound = 0, lastShownRound = 0;  // the host's rounds of idle calls until then
    double longestIdleMs = 0.0;                   // of the idle calls until the last shows
    double longestIdleCpuMs = 0.0;                // the most processor time of the UI thread in one of them
    int notShown = 0;
    double waitedSeconds = 0.0;                   // for the first pictures, at most
};

Openings measureOpenings (const std::string& plugin, int opening, int running, int idleHz = idleRateHz)
{
    std::vector<std::unique_ptr<VstHost>> hosts;
    std::vector<VstHost*> playing;
    for (int i = 0; i < opening + running; ++i)
    {
        hosts.push_back (std::make_unique<VstHost> (plugin));
        hosts.back()->start (sampleRate, defaultBlockSize);
        playing.push_back (hosts.back().get());
    }
    RealTimeAudio audio (playing);
    std::vector<std::unique_ptr<EditorHostWindow>> windows;
    for (auto& host : hosts)
        windows.push_back (std::make_unique<EditorHostWindow> (*host, idleRateHz));

    const auto frameInterval = std::chrono::microseconds (1000000 / idleRateHz);
    const auto idleInterval = std::chrono::microseconds (1000000 / idleHz);
    const auto idleRound = [&] (Openings* measured)
    {
        for (auto& window : windows)
            if (window->isOpen())
            {
                const auto before = Clock::now();
                const auto cpuBefore = cpuSeconds (CLOCK_THREAD_CPUTIME_ID);
                window->idleFor (0);
                if (measured == nullptr)
                    continue;
                measured->longestIdleMs = std::max (measured->longestIdleMs, millisecondsBetween (before, Clock::now()));
                measured->longestIdleCpuMs = std::max (measured->longestIdleCpuMs, 1000.0 * (cpuSeconds (CLOCK_THREAD_CPUTIME_ID) - cpuBefore));
            }
    };
    for (int i = 0; i < running; ++i)
        if (! openAsHostsDo (*windows[(size_t) (opening + i)], opening + i))
            throw std::runtime_error ("the plug-in did not open its editor");
    for (auto start = Clock::now(); millisecondsBetween (start, Clock::now()) < 1500.0;)
    {
        idleRound (nullptr);
        std::this_thread::sleep_for (frameInterval);
    }

    Openings figures;
    figures.opening = opening;
    figures.running = running;
    figures.idleHz = idleHz;
    figures.waitedSeconds = std::max (10.0, 40.0 / idleHz); // forty rounds of idle calls at the least
    const auto asked = Clock::now();
    for (int i = 0; i < opening; ++i)
    {
        const auto before = Clock::now();
        if (! openAsHostsDo (*windows[(size_t) i], i))
            throw std::runtime_error ("the plug-in did not open its editor");
        const auto took = millisecondsBetween (before, Clock::now());
        figures.meanOpenCallMs += took / (double) opening;
        figures.longestOpenCallMs = std::max (figures.longestOpenCallMs, took);
    }

    std::vector<double> shownAfter ((size_t) opening, -1.0);
    std::vector<int> shownInRound ((size_t) opening, 0);
    const auto opened = Clock::now(); // a busy machine may take seconds to open them all
    auto nextFrame = opened;
    for (int round = 1; millisecondsBetween (opened, Clock::now()) < 1000.0 * figures.waitedSeconds
                        && std::any_of (shownAfter.begin(), shownAfter.end(), [] (double ms) { return ms < 0.0; });
         ++round)
    {
        idleRound (&figures);
        for (int i = 0; i < opening; ++i)
            if (shownAfter[(size_t) i] < 0.0 && editorFromTheHost::showsTheEditor (windows[(size_t) i]->capture()))
            {
                shownAfter[(size_t) i] = millisecondsBetween (asked, Clock::now());
                shownInRound[(size_t) i] = round;
            }
        nextFrame = std::max (nextFrame + idleInterval, Clock::now() - idleInterval);
        std::this_thread::sleep_until (nextFrame);
    }
    figures.firstShownMs = -1.0;
    figures.lastShownMs = -1.0;
    for (size_t i = 0; i < shownAfter.size(); ++i)
    {
        const auto ms = shownAfter[i];
        if (ms < 0.0)
        {
            ++figures.notShown;
            continue;
        }
        if (figures.firstShownMs < 0.0 || ms < figures.firstShownMs)
        {
            figures.firstShownMs = ms;
            figures.firstShownRound = shownInRound[i];
        }
        if (ms > figures.lastShownMs)
        {
            figures.lastShownMs = ms;
            figures.lastShownRound = shownInRound[i];
        }
    }

    for (auto& window : windows)
        window->close();
    return figures;
}

void print (const Openings& f)
{
    std::printf ("  opening %d editor%s at once beside %d open, audio through all, idled %d time%s a second\n", f.opening,
                 f.opening == 1 ? "" : "s", f.running, f.idleHz, f.idleHz == 1 ? "" : "s");
    std::printf ("    editor call                  %6.0f ms mean, %.0f ms longest\n", f.meanOpenCallMs, f.longestOpenCallMs);
    if (f.notShown == f.opening)
        std::printf ("    first whole frame            NONE of the %d showed a picture within %.0f s\n", f.opening, f.waitedSeconds);
    else
        std::printf ("    first whole frame            %6.0f ms after asking (first editor, idle round %d), %.0f ms (last, round %d)%s\n",
                     f.firstShownMs, f.firstShownRound, f.lastShownMs, f.lastShownRound,
                     f.notShown > 0 ? (std::string ("; ") + std::to_string (f.notShown) + " NEVER showed a picture within "
                                       + std::to_string ((int) f.waitedSeconds) + " s").c_str()
                                    : "");
    std::printf ("    longest idle call            %6.1f ms until then   (most processor time in one idle call %.1f ms)\n",
                 f.longestIdleMs, f.longestIdleCpuMs);
}

/** The first editor a process opens, audio playing: the host's call (effEditOpen), in real and
    processor time, and how long until its first whole frame. */
struct FirstOpening
{
    double callMs = 0.0, callCpuMs = 0.0;
    double shownMs = -1.0; // from the call, or -1 when it never showed
};

FirstOpening measureFirstOpening (const std::string& plugin)
{
    VstHost host (plugin);
    host.start (sampleRate, defaultBlockSize);
    RealTimeAudio audio ({ &host });
    EditorHostWindow window (host, idleRateHz);

    FirstOpening figures;
    const auto before = Clock::now();
    const auto cpuBefore = cpuSeconds (CLOCK_THREAD_CPUTIME_ID);
    if (! openAsHostsDo (window, 0))
        throw std::runtime_error ("the plug-in did not open its editor");
    figures.callMs = millisecondsBetween (before, Clock::now());
    figures.callCpuMs = 1000.0 * (cpuSeconds (CLOCK_THREAD_CPUTIME_ID) - cpuBefore);
    if (window.idleUntil ([&] { return editorFromTheHost::showsTheEditor (window.capture()); }, 10000))
        figures.shownMs = millisecondsBetween (before, Clock::now());
    window.close();
    return figures;
}

void print (const FirstOpening& f)
{
    std::printf ("  the process's first editor, audio playing\n");
    std::printf ("    editor call                  %6.0f ms   (%.0f ms of the processor)\n", f.callMs, f.callCpuMs);
    if (f.shownMs < 0.0)
        std::printf ("    first whole frame            NEVER showed a picture within 10 s\n");
    else
        std::printf ("    first whole frame            %6.0f ms after asking\n", f.shownMs);
}

/** Editors opening and closing while the host automates every parameter of every instance before
    every block: each editor closes or opens again 1 to 3 s after its last change, at random. An idle
    call counts as opening while an editor opened less than a second before it. */
struct OpenAndClose
{
    int editors = 0;
    double seconds = 0.0;
    long idleCalls = 0, openings = 0;
    double longestOpeningMs = 0.0, longestAfterMs = 0.0;
    double longestIdleCpuMs = 0.0; // the most processor time of the UI thread in one idle call
    long idleCallsOver100Ms = 0;
};

OpenAndClose measureOpenAndClose (const std::string& plugin, int editors, int seconds)
{
    std::vector<std::unique_ptr<VstHost>> hosts;
    std::vector<VstHost*> playing;
    for (int i = 0; i < editors; ++i)
    {
        hosts.push_back (std::make_unique<VstHost> (plugin));
        hosts.back()->start (sampleRate, defaultBlockSize);
        playing.push_back (hosts.back().get());
    }
    RealTimeAudio audio (playing, defaultBlockSize, Automation::everyParameterEveryBlock);
    audio.automateUntil (Clock::time_point::max());
    std::vector<std::unique_ptr<EditorHostWindow>> windows;
    for (auto& host : hosts)
        windows.push_back (std::make_unique<EditorHostWindow> (*host, idleRateHz));

    std::mt19937 random (49);
    std::uniform_real_distribution<double> changeAfterMs (1000.0, 3000.0);
    const auto start = Clock::now();
    std::vector<double> nextChangeMs ((size_t) editors, 0.0); // all open at once first
    auto lastOpeningMs = -1.0e9;
    OpenAndClose figures;
    figures.editors = editors;
    const auto frameInterval = std::chrono::microseconds (1000000 / idleRateHz);
    auto nextFrame = start;
    while (millisecondsBetween (start, Clock::now()) < 1000.0 * seconds)
    {
        for (size_t i = 0; i < windows.size(); ++i)
        {
            auto& window = *windows[i];
            const auto now = millisecondsBetween (start, Clock::now());
            if (now >= nextChangeMs[i])
            {
                if (window.isOpen())
                    window.close();
                else if (openAsHostsDo (window, (int) i))
                {
                    lastOpeningMs = millisecondsBetween (start, Clock::now());
                    ++figures.openings;
                }
                nextChangeMs[i] = millisecondsBetween (start, Clock::now()) + changeAfterMs (random);
            }
            if (! window.isOpen())
                continue;

            const auto before = Clock::now();
            const auto cpuBefore = cpuSeconds (CLOCK_THREAD_CPUTIME_ID);
            window.idleFor (0);
            const auto tookMs = millisecondsBetween (before, Clock::now());
            ++figures.idleCalls;
            figures.idleCallsOver100Ms += tookMs > 100.0 ? 1 : 0;
            figures.longestIdleCpuMs = std::max (figures.longestIdleCpuMs, 1000.0 * (cpuSeconds (CLOCK_THREAD_CPUTIME_ID) - cpuBefore));
            auto& longest = millisecondsBetween (start, before) - lastOpeningMs < 1000.0 ? figures.longestOpeningMs : figures.longestAfterMs;
            longest = std::max (longest, tookMs);
        }
        nextFrame = std::max (nextFrame + frameInterval, Clock::now() - frameInterval);
        std::this_thread::sleep_until (nextFrame);
    }
    figures.seconds = millisecondsBetween (start, Clock::now()) / 1000.0;
    for (auto& window : windows)
        window->close();
    return figures;
}

void print (const OpenAndClose& f)
{
    std::printf ("  %d editors opening and closing every 1 to 3 s, every parameter automated every %d-sample block, %.0f s\n",
                 f.editors, defaultBlockSize, f.seconds);
    std::printf ("    longest idle call            %6.1f ms while opening, %.1f ms after   (%ld openings, %ld idle calls, %ld over 100 ms;\n"
                 "                                 most processor time in one idle call %.1f ms)\n",
                 f.longestOpeningMs, f.longestAfterMs, f.openings, f.idleCalls, f.idleCallsOver100Ms, f.longestIdleCpuMs);
}

/** The process's share of one core with audio playing through one instance and no editor open. */
double audioOnlyCpu (const std::string& plugin, int seconds)
{
    VstHost host (plugin);
    host.start (sampleRate, defaultBlockSize);
    RealTimeAudio audio ({ &host });
    std::this_thread::sleep_for (std::chrono::seconds (1));
    const auto before = cpuSeconds (CLOCK_PROCESS_CPUTIME_ID);
    const auto wallBefore = Clock::now();
    std::this_thread::sleep_for (std::chrono::seconds (seconds));
    return 100.0 * (cpuSeconds (CLOCK_PROCESS_CPUTIME_ID) - before) / (millisecondsBetween (wallBefore, Clock::now()) / 1000.0);
}

const char* describeAutomation (const Scenario& scenario)
{
    switch (scenario.automation)
    {
        case Automation::everyParameterAtRandom:   return ", every parameter automated at random (about 28 writes a second each)";
        case Automation::everyParameterEveryBlock: return ", every parameter automated every block";
        case Automation::bypassEveryBlock:         return ", only \"Output Bypass\" automated (on and off) every block";
        case Automation::eightParametersGliding:   return ", eight parameters of each automated (slow sweeps, every block)";
        case Automation::none:                     break;
    }
    return "";
}

void print (const Figures& f)
{
    std::printf ("  %d open editor%s%s%s, %d-sample blocks%s, %.0f s, %ld idle calls\n", f.editors, f.editors == 1 ? "" : "s",
                 f.browserOpen ? " with the preset browser open on its blurred backdrop" : "",
                 f.scenario.calibrationPageOpen ? " with a calibration page open" : "", f.scenario.blockSize,
                 describeAutomation (f.scenario), f.seconds, f.idleCalls);
    if (f.scenario.automation != Automation::none)
        std::printf ("    automation                   %6.0f parameter writes a second (all instances)\n", f.writesPerSecond);
    std::printf ("    UI thread inside idle calls  %6.2f %% of its time   (CPU of the UI thread %.2f %% of one core)\n",
                 f.idleShare, f.uiThreadCpu);
    std::printf ("    idle call                    %6.2f ms mean\n", f.meanIdleMs);
    std::printf ("    longest idle call            %6.1f ms   (%.1f ms of it on the processor; 99th percentile %.1f ms;"
                 " %ld over 50 ms, %ld over 100 ms)\n",
                 f.longestIdleMs, f.longestIdleCpuMs, f.idleP99Ms, f.idleCallsOver50Ms, f.idleCallsOver100Ms);
    std::printf ("    most processor time in one idle call %.1f ms; the UI thread waited %.1f %% of the time for a processor\n",
                 f.mostIdleCpuMs, f.runQueueShare);
    std::printf ("    whole frames per editor      %6.1f per second (slowest editor), %.1f mean, %.1f fastest%s\n",
                 f.slowestEditorFps, f.meanEditorFps, f.fastestEditorFps,
                 f.browserOpen ? "\n      (only what changes on screen is drawn: under the browser's still blur the panels do not)" : "");
    std::printf ("    whole process                %6.2f %% of one core\n", f.processCpu);
}
} // namespace

int main (int argc, char** argv)
{
    int seconds = 10;
    std::vector<int> editorCounts { 1, 8 };
    std::string plugin = VANDRELITH_PLUGIN_PATH;
    bool withBrowser = true;
    bool withLibrary = true, onlyLibrary = false;
    bool withAutomation = true, onlyAutomation = false;
    bool withOpenings = true, onlyOpenings = false;
    int busyThreads = 0;
    for (int i = 1; i < argc; ++i)
    {
        if (std::strcmp (argv[i], "--seconds") == 0 && i + 1 < argc)
            seconds = std::max (1, std::atoi (argv[++i]));
        else if (std::strcmp (argv[i], "--editors") == 0 && i + 1 < argc)
            editorCounts = { std::max (1, std::atoi (argv[++i])) };
        else if (std::strcmp (argv[i], "--without-browser") == 0)
            withBrowser = false;
        else if (std::strcmp (argv[i], "--without-library") == 0)
            withLibrary = false;
        else if (std::strcmp (argv[i], "--library-only") == 0)
            onlyLibrary = true;
        else if (std::strcmp (argv[i], "--without-automation") == 0)
            withAutomation = false;
        else if (std::strcmp (argv[i], "--only-automation") == 0)
            onlyAutomation = true;
        else if (std::strcmp (argv[i], "--without-openings") == 0)
            withOpenings = false;
        else if (std::strcmp (argv[i], "--only-openings") == 0)
            onlyOpenings = true;
        else if (std::strcmp (argv[i], "--busy") == 0 && i + 1 < argc)
            busyThreads = std::clamp (std::atoi (argv[++i]), 0, 256);
        else if (std::strcmp (argv[i], "--plugin") == 0 && i + 1 < argc)
            plugin = std::filesystem::absolute (argv[++i]).string(); // another build of the plug-in, to compare
        else
        {
            std::fprintf (stderr, "usage: %s [--seconds N] [--editors N] [--without-browser] [--without-automation | --only-automation] [--without-openings | --only-openings] [--busy N] [--without-library | --library-only] [--plugin FILE.so]\n", argv[0]);
            return 2;
        }
    }

    // A display of its own, with room for eight editors side by side: editors opened as hosts do
    // are drawn on its screen, where one covering another would hide what it draws.
    std::unique_ptr<PrivateXServer> ownDisplay;
    try
    {
        ownDisplay = std::make_unique<PrivateXServer> (PrivateXServer::WindowManager::none, 4 * gridSpacingX, 2 * gridSpacingY);
        ::setenv ("DISPLAY", ownDisplay->name().c_str(), 1);
    }
    catch (const std::exception& error)
    {
        std::fprintf (stderr, "%s\n", error.what());
        return 1;
    }

    // Every instance writes its INIT preset at start-up: keep that out of the real home.
    char pattern[] = "/tmp/vandrelith-editor-bench-XXXXXX";
    if (::mkdtemp (pattern) == nullptr)
        return 1;
    ::setenv ("XDG_DATA_HOME", pattern, 1);

    // A busy machine: threads that only spin, beside everything the bench runs.
    std::atomic<bool> stopBusy { false };
    std::vector<std::thread> busy;
    for (int i = 0; i < busyThreads; ++i)
        busy.emplace_back ([&stopBusy]
        {
            volatile unsigned long spins = 0;
            while (! stopBusy.load (std::memory_order_relaxed))
                spins = spins + 1;
        });
    struct BusyEnd
    {
        std::atomic<bool>& stop;
        std::vector<std::thread>& threads;
        ~BusyEnd()
        {
            stop = true;
            for (auto& thread : threads)
                thread.join();
        }
    } busyEnd { stopBusy, busy };

    std::vector<Figures> results;
    std::optional<FirstOpening> firstOpening;
    std::vector<Openings> openings;
    std::vector<OpenAndClose> openAndClose;
    double audioOnly = 0.0;
    try
    {
        if (onlyOpenings)
            onlyAutomation = withLibrary = false;
        if (! onlyLibrary)
            firstOpening = measureFirstOpening (plugin);
        if (! onlyAutomation && ! onlyLibrary && ! onlyOpenings)
        {
            audioOnly = audioOnlyCpu (plugin, seconds);
            for (const auto editors : editorCounts)
                results.push_back (measureOpenEditors (plugin, { editors }, seconds));
            if (withBrowser)
                results.push_back (measureOpenEditors (plugin, { editorCounts.back(), true }, seconds));
        }
        if ((withAutomation && ! onlyLibrary && ! onlyOpenings) || onlyAutomation)
        {
            results.push_back (measureOpenEditors (plugin, { editorCounts.back(), false, false, defaultBlockSize, Automation::everyParameterAtRandom }, seconds));
            results.push_back (measureOpenEditors (plugin, { 1, false, true, 64, Automation::everyParameterEveryBlock }, seconds));
            results.push_back (measureOpenEditors (plugin, { 1, false, false, 64, Automation::bypassEveryBlock }, seconds));
            results.push_back (measureOpenEditors (plugin, { 4, false, false, defaultBlockSize, Automation::eightParametersGliding }, seconds));
        }
        if (withOpenings && ! onlyLibrary)
        {
            openings.push_back (measureOpenings (plugin, 1, 0));
            openings.push_back (measureOpenings (plugin, 1, 3));
            openings.push_back (measureOpenings (plugin, 8, 0));
            openings.push_back (measureOpenings (plugin, 8, 0, 1));
            openAndClose.push_back (measureOpenAndClose (plugin, 4, std::max (seconds, 10)));
        }
        if ((withLibrary && ! onlyAutomation) || onlyLibrary)
            printLibraryEditorRows (plugin, pattern);
    }
    catch (const std::exception& error)
    {
        std::fprintf (stderr, "%s\n", error.what());
        std::filesystem::remove_all (pattern);
        return 1;
    }
    std::filesystem::remove_all (pattern);

    if (onlyLibrary)
        return 0;

    std::printf ("Open editors in a VST2 host: %g kHz audio through every instance in real time,\n"
                 "every editor idled at %d Hz from one UI thread; %d busy threads beside it on %u cores\n",
                 sampleRate / 1000.0, idleRateHz, busyThreads, std::thread::hardware_concurrency());
    if (! onlyAutomation && ! onlyOpenings)
        std::printf ("  audio through one instance, no editor: %.2f %% of one core (whole process)\n", audioOnly);
    for (const auto& figures : results)
        print (figures);
    if (firstOpening.has_value())
        print (*firstOpening);
    for (const auto& figures : openings)
        print (figures);
    for (const auto& figures : openAndClose)
        print (figures);
    std::printf ("Goals: one editor under 10 %% of the UI thread; no idle call over 100 ms in any row; every frame a\n"
                 "whole picture (busy editors take turns at painting whole); with 8 editors under automation of every\n"
                 "parameter at least 4 whole frames a second each, with up to 4 (audio, 8 automated parameters each)\n"
                 "at least 20; with one editor under automation a mean idle call under 16 ms: on a quiet machine\n"
                 "(where the UI thread hardly waits for a processor)\n");

    // An editor that never shows a picture is a failure, whatever the other figures say.
    const auto neverShown = (firstOpening.has_value() && firstOpening->shownMs < 0.0)
                         || std::any_of (openings.begin(), openings.end(), [] (const Openings& o) { return o.notShown > 0; });
    if (neverShown)
        std::fprintf (stderr, "some editor never showed a picture\n");
    return neverShown ? 1 : 0;
}
