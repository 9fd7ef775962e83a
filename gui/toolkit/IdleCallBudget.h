#pragma once

#include <functional>

namespace vandrelith
{
/** Bounds what the editors of the process do in one stretch of the message thread, however slow a
    frame is: one of the host's idle calls (the plug-in's entry reports where each begins and ends),
    or, where no host drives the thread (the stand-alone application), a run of messages without a
    wait between them (or a part of one, where messages never stop coming). Once a stretch has run the budget, the editors' frames, view updates,
    repaints and timers hold their work for the next stretch; nothing is dropped. Before that, one
    piece of work a stretch (an editor's paint) may start that costs more than what is left, so that
    a paint costlier than the whole budget still comes, however late in their calls frames come. Under a test's manual clock the
    budget is never spent. Message thread only. */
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

    /** Whether work that costs more than what is left may start now: once a stretch, before it is
        spent. */
    bool mayOverrun();

    /** Work that may overrun started: no other may in this stretch. */
    void overrunTaken();

    /** Whether work of the given cost in ms may start now: it fits in what is left, or it is the
        one overrun of this stretch (which this then takes). */
    bool admits (double costMs);

    /** Whether a whole paint of an editor (a new window's first frame, say) may start in this
        host's idle call: one a call, however cheap it looks, so that windows opening together show
        one at a time. Always outside the host's idle calls (the stand-alone application's one
        window has no other to take turns with) and under a test's manual clock. */
    bool mayPaintWhole();

    /** Whether a host's idle call is running now. */
    bool inIdleCall() const noexcept { return idleCallDepth > 0; }

    /** A whole paint started: no other may in this stretch. */
    void wholePaintTaken() noexcept { wholePaintTakenInStretch = true; }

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
    bool wholePaintTakenInStretch = false;
    int idleCallDepth = 0;
};
} // namespace vandrelith
