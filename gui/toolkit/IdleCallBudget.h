#pragma once

#include <functional>

namespace vandrelith
{
/** Bounds what the editors of the process do in one stretch of the message thread, however slow a
    frame is: one of the host's idle calls (the plug-in's entry reports where each begins and ends),
    or, where no host drives the thread (the stand-alone application), a run of messages without a
    wait between them (or a part of one, where messages never stop coming). Once a stretch has run the
    budget, the editors' frames, view updates, repaints and timers hold their work for the next
    stretch; nothing is dropped. One piece of work a stretch (the paint turn first in order) may
    start whatever it costs and whatever is left, so that a paint costlier than the whole budget
    still comes, and every stretch brings one. Under a test's manual clock the budget is never spent.
    Message thread only. */
class IdleCallBudget
{
public:
    /** The budget of this process, which every editor shares. */
    static IdleCallBudget& shared();

    /** Reads the real time in ms (the system's high-resolution counter unless a test gives one). */
    using Clock = std::function<double()>;

    /** Says whether the calling thread has waited for work (given up its processor for a while)
        since the previous call: the end of a run of back-to-back messages. */
    using WaitProbe = std::function<bool()>;

    explicit IdleCallBudget (double budgetMs = defaultBudgetMs, Clock clock = {}, WaitProbe threadWaited = {});

    /** The host's idle call, from its start to its end: a stretch of its own. */
    class IdleCall
    {
    public:
        explicit IdleCall (IdleCallBudget& budget);
        ~IdleCall();
        IdleCall (const IdleCall&) = delete; // each ends the call once
        IdleCall& operator= (const IdleCall&) = delete;

    private:
        IdleCallBudget& budget;
    };

    /** Whether this stretch has used its budget: work that can wait for the next stretch waits. */
    bool isSpent();

    /** What is left of this stretch's budget, in ms (0 once spent). */
    double remainingMs();

    /** Whether the stretch's one piece of work that may cost more than what is left (spent or not)
        is still to come: the editors' turn first in order, so that however costly a paint
        and however late the calls, each stretch brings one. */
    bool mayOverrun();

    /** Work that may overrun started: no other may in this stretch. */
    void overrunTaken() noexcept { overrunTakenInStretch = true; }

    static constexpr double defaultBudgetMs = 50.0;
    static constexpr double longestStretchMs = 5 * defaultBudgetMs; // without a host's idle calls

    /** The default probe: the kernel's count of the thread's voluntary waits and its time on or
        waiting for a processor; a wait is a stretch of real time over shortestWaitMs the thread spent
        neither running nor ready to run (a busy machine that keeps it from running is no wait). */
    class ThreadWaits
    {
    public:
        bool operator()();

        static constexpr double shortestWaitMs = 4.0;
        static constexpr double shortestProbeGapMs = 1.0; // what it costs to ask, at most a thousand times a second

    private:
        double lastProbeMs = -1.0e9, runningOrReadyAtLastProbeMs = 0.0;
        long lastWaits = -1;
    };

private:
    /** The time the calling thread has spent on a processor or ready to run, in ms. */
    static double threadRunningOrReadyMs();

    /** How many times the calling thread has given up its processor to wait for something. */
    static long timesThreadWaited();

    double elapsedMs();
    void startStretch (double nowMs);

    const double budgetMs;
    const Clock clock;
    WaitProbe threadWaited;
    double stretchStartMs = -1.0e9;
    bool overrunTakenInStretch = false;
    int idleCallDepth = 0;
};
} // namespace vandrelith
