#pragma once

#include "gui/toolkit/IdleCallBudget.h"
#include "gui/toolkit/PaintTurns.h"
#include "gui/toolkit/UiClock.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>
#include <vector>

namespace vandrelith
{
class FramePacer;

/** Brings changes from any thread (host automation comes from the host's threads) to the views of
    every editor in the process at most once a frame. A change only raises its client's mark, an
    atomic: nothing is posted, locked or waited for. Each frame first gives the editors' paint
    turns. The marked clients of an editor with a turn all run their update once, however many
    changes arrived since, so the editor paints its views as of one moment; those of an editor
    without a turn keep their marks for its next turn. Clients in no editor run until the frame's
    budget is spent: the ones left keep their marks and go first in the next frame. Frames come from the
    display refresh of the open editors (through their frame meters), from the manual clock while
    one exists, and otherwise from a 60 Hz timer while no display refresh comes; frames closer
    together than a display refresh are one frame. Message thread only, apart from
    Client::markChanged. No frame starts, and no update runs, once the stretch of the message thread
    it would run in has spent its budget (IdleCallBudget): the marks wait for the next stretch; but a
    host's idle call starts with a frame of its own (idleCallFrame), whose turns that budget bounds. */
class FrameUpdates : private ManualUiClock::Client,
                     private juce::Timer
{
public:
    /** The updates of this process, which every view shares. */
    static FrameUpdates& shared();

    /** Something updated at most once a frame. Build and destroy on the message thread. */
    class Client
    {
    public:
        explicit Client (FrameUpdates& updates = FrameUpdates::shared());
        virtual ~Client();

        /** Any thread: the client has changes for its next frame. */
        void markChanged() noexcept;

        bool isMarked() const noexcept { return marked.load (std::memory_order_acquire); }

        /** Message thread: what the mark asked for is done already; the next frame skips it. */
        void clearMark() noexcept { marked.store (false, std::memory_order_release); }

        /** Message thread, at most once a frame, after markChanged. */
        virtual void updateForFrame() = 0;

        /** The view the update changes, whose editor shows it: the update then runs on that
            editor's paint turns. None: it runs on the next frame that has time for it. */
        virtual const juce::Component* viewUpdated() const noexcept { return nullptr; }

    private:
        friend class FrameUpdates;
        FrameUpdates& owner;
        std::atomic<bool> marked { false }; // raised by any thread, taken on the message thread

        JUCE_DECLARE_NON_COPYABLE (Client)
    };

    /** Reads the time the updates have taken, in ms: the real clock, or a test's. */
    using WorkClock = std::function<double()>;

    /** Reads the real time, in ms, that the work the frames bring about has taken so far beyond their
        updates (the editors' paints). */
    using WorkDoneClock = std::function<double()>;

    /** Each frame starts by giving the editors' paint turns, and is counted by the pacer, when given.
        With a work-done clock (and no manual clock), a frame also waits until the frames' work (the
        updates and what the clock reads) has kept the message thread for at most threadShare of the
        real time since the previous frame began. With a stretch budget, frames and updates wait
        while it is spent. */
    explicit FrameUpdates (double budgetMs = defaultBudgetMs, PaintTurns* paintTurns = nullptr, FramePacer* pacer = nullptr,
                           WorkClock workClock = juce::Time::getMillisecondCounterHiRes, WorkDoneClock workDone = {},
                           IdleCallBudget* stretchBudget = nullptr);

    /** The processor time of the calling thread, in ms. */
    static double callingThreadCpuMs();

    /** The real time, for when work was done: standing still while a manual clock exists. */
    static double timeOfWorkMs();

    /** What the shared updates and turns measure work with: the message thread's processor time
        (a busy machine that keeps the thread waiting does not make its work look costlier),
        standing still while a manual clock exists. */
    static double workOfThreadMs();
    ~FrameUpdates() override;

    /** A display refresh of an editor: one frame unless a frame ran less than a refresh ago, or
        the stretch of the message thread has spent its budget. */
    void displayRefreshed();

    /** One frame at the clock's time given: the marked clients' updates within the budget; a frame
        closer to the last than the pace of frames allows is none, unless `whateverThePace`. */
    void runFrame (double nowMs, bool whateverThePace = false);

    /** The frame of a host's idle call, before its messages run: one when a frame is due, and also
        when it is not while a window waits to show its first frame (whatever the spacing of the
        calls, each then brings one), spent budget or not. */
    void idleCallFrame();

    /** Runs now the marked updates of the views in the editor of the gate given, whatever the
        turns: for the first frame of a window that has just shown, which shows its current state. */
    void updateViewsIn (const PaintTurns::Gate& gate);

    /** Whether any client waits for its update. */
    bool hasPendingChanges() const noexcept { return anyMarked.load (std::memory_order_acquire); }

    static constexpr double defaultBudgetMs = 6.0;
    static constexpr double shortestFrameGapMs = 12.0; // a 60 Hz refresh with its timer's jitter
    static constexpr double threadShare = 0.6;         // of the message thread's real time, for the frames' work: the host's idle calls end
    static constexpr double longestBusyGapMs = 250.0;  // however long one frame's work took

private:
    void add (Client&);
    void remove (Client&);
    bool stretchIsSpent();
    void runMarkedUpdates();
    void runUpdatesOfTurns();
    void showFirstFrames();
    void noteEditorsWaiting();
    void addUpdateCost (PaintTurns::Gate&, double milliseconds);
    void followManualClock();
    void updateTimer();

    double nextDueMs() const override;
    void fire (double nowMs) override;
    void clockDestroyed() override;
    void timerCallback() override;

    const double budgetMs;
    const WorkClock workClock;
    const WorkDoneClock workDone;
    double workDoneAtLastFrameMs = 0.0;
    double updatingMs = 0.0; // the real time all updates have taken
    PaintTurns* const turns;
    IdleCallBudget* const stretch;
    FramePacer* const pacer;
    std::vector<Client*> clients;
    std::vector<PaintTurns::Gate*> gatesOfClients;                  // in a frame: each client's editor gate, or null
    std::vector<std::pair<PaintTurns::Gate*, double>> updateCosts; // in a frame: what each editor's updates took
    size_t firstNext = 0;                  // where the next frame starts, so that no client waits for ever
    std::atomic<bool> anyMarked { false }; // raised by any thread with a client's mark
    bool running = false;
    double lastFrameMs = -1.0e9, lastDisplayRefreshMs = -1.0e9;
    ManualUiClock* clock = nullptr;

    JUCE_DECLARE_NON_COPYABLE (FrameUpdates)
};
} // namespace vandrelith
