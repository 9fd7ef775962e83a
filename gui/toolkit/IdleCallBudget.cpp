#include "gui/toolkit/IdleCallBudget.h"

#include "gui/toolkit/FrameUpdates.h"
#include "gui/toolkit/UiClock.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cstdio>
#include <limits>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace vandrelith
{
IdleCallBudget& IdleCallBudget::shared()
{
    static IdleCallBudget budget;
    return budget;
}

IdleCallBudget::IdleCallBudget (double budget, Clock clockToRead, WaitProbe probe)
    : budgetMs (budget),
      clock (clockToRead ? std::move (clockToRead) : Clock (juce::Time::getMillisecondCounterHiRes)),
      threadWaited (probe ? std::move (probe) : WaitProbe (ThreadWaits {}))
{
}

IdleCallBudget::IdleCall::IdleCall (IdleCallBudget& budgetToBound) : budget (budgetToBound)
{
    if (budget.idleCallDepth++ == 0)
        budget.startStretch (budget.clock());
}

IdleCallBudget::IdleCall::~IdleCall()
{
    --budget.idleCallDepth;
}

void IdleCallBudget::startStretch (double nowMs)
{
    stretchStartMs = nowMs;
    overrunTakenInStretch = false;
}

double IdleCallBudget::elapsedMs()
{
    const auto now = clock();
    // Without a host's idle calls a stretch lasts until the thread waits for its next message, or
    // for longestStretchMs where messages never stop coming (the framework's own work alone can
    // keep a slow machine busy): then the editors' work holds for all but its budget of it.
    if (idleCallDepth == 0 && (threadWaited() || now - stretchStartMs >= longestStretchMs))
        startStretch (now);
    return std::max (0.0, now - stretchStartMs);
}

bool IdleCallBudget::isSpent()
{
    // A test's clock makes each frame what the test makes it, however long it runs.
    if (ManualUiClock::current() != nullptr)
        return false;
    return elapsedMs() >= budgetMs;
}

double IdleCallBudget::remainingMs()
{
    if (ManualUiClock::current() != nullptr)
        return std::numeric_limits<double>::infinity();
    return std::max (0.0, budgetMs - elapsedMs());
}

bool IdleCallBudget::mayOverrun()
{
    elapsedMs(); // a run of messages without the host's calls may have ended: the new one has its overrun
    return ! overrunTakenInStretch;
}

//==============================================================================
bool IdleCallBudget::ThreadWaits::operator()()
{
    const auto now = juce::Time::getMillisecondCounterHiRes();
    if (now - lastProbeMs < shortestProbeGapMs && now >= lastProbeMs)
        return false;

    const auto waits = timesThreadWaited();
    const auto runningOrReadyMs = threadRunningOrReadyMs();
    const auto waitedMs = (now - lastProbeMs) - (runningOrReadyMs - runningOrReadyAtLastProbeMs);
    const auto waited = waits != lastWaits && waitedMs > shortestWaitMs;
    lastProbeMs = now;
    lastWaits = waits;
    runningOrReadyAtLastProbeMs = runningOrReadyMs;
    return waited;
}

double IdleCallBudget::threadRunningOrReadyMs()
{
    // The kernel's figures for the calling thread: nanoseconds on a processor, then nanoseconds
    // ready to run but kept waiting for one.
    char text[96] = {};
    const auto file = ::open ("/proc/thread-self/schedstat", O_RDONLY | O_CLOEXEC);
    if (file < 0)
        return FrameUpdates::callingThreadCpuMs();
    const auto length = ::read (file, text, sizeof (text) - 1);
    ::close (file);
    unsigned long long running = 0, ready = 0;
    if (length <= 0 || std::sscanf (text, "%llu %llu", &running, &ready) != 2)
        return FrameUpdates::callingThreadCpuMs();
    return (double) (running + ready) / 1.0e6;
}

long IdleCallBudget::timesThreadWaited()
{
    rusage usage {};
    return ::getrusage (RUSAGE_THREAD, &usage) == 0 ? usage.ru_nvcsw : 0;
}
} // namespace vandrelith
