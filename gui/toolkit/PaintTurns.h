#pragma once

#include "gui/toolkit/IdleCallBudget.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <functional>
#include <vector>

namespace vandrelith
{
/** Takes the editors open in the process, which a host paints one after another on its one UI
    thread, in turns at painting whole. On each frame the editors with something to paint take a
    turn as long as their next paint and updates (predicted from the area they will paint) fit in
    the frame's budget, the one waiting longest first, so each waits at most as many frames as
    editors are open. An editor with a turn brings all its views up to date and paints everything
    it asked for since its last paint in one paint; what it asks for after that paint, and all an
    editor without a turn asks for, waits for its next turn. A frame on screen is thus always one
    whole picture of one moment, and under load an editor draws fewer frames, never part of one.
    An editor alone in the process paints whatever it asks for. Turns also fit in what is left of
    the message thread's stretch (IdleCallBudget), but for the first of a stretch's first frame,
    which may cost more. An editor's repaints go through its
    Gate, the cached image of its root view. Message thread only. */
class PaintTurns
{
public:
    /** The turns of this process, which every editor shares. */
    static PaintTurns& shared();

    /** Reads a clock in ms: the processor time the message thread has used, which measures what a
        frame's work costs however long a busy machine keeps the thread waiting; or the real time,
        which says how long ago a cost was measured. Either stands still under a test's clock. */
    using WorkClock = std::function<double()>;

    /** Holds back the repaints of the view it is installed on while its editor has no turn, and
        measures what the editor's frames cost. Install with setCachedComponentImage (the view owns it). */
    class Gate final : public juce::CachedComponentImage
    {
    public:
        explicit Gate (juce::Component& owner, PaintTurns& turns = PaintTurns::shared());
        ~Gate() override;

        /** Whether the editor paints on this frame and has not yet: it may do the costly work of a
            frame, which shows in that paint. */
        bool hasTurn() const noexcept { return turn; }

        /** Asks for a turn (work that waits for one, such as a live view's refresh); true when the
            editor has it now. */
        bool askForTurn() noexcept;

        /** Work waits for the editor's next turn (its views' updates, before a frame's turns are given). */
        void askForNextTurn() noexcept { turnAskedFor = true; }

        /** A window that has just come on screen shows all of its editor in its first frame, on a
            turn of its own, so that the first frames of many windows opening at once spread over
            frames: true when it has one now (or its editor is alone); otherwise it waits for one. */
        bool mayShowFirstFrame() noexcept;

        /** Its window went off screen before its first frame's turn came: it waits for none until
            it shows again and asks anew. */
        void firstFrameNotWanted() noexcept { firstFrameWaits = false; }

        /** Lets the whole view through at once: the first frame of a window that has just shown. */
        void paintWholeNow();

        /** The editor's content is hidden (until its window's first frame) or shown again: what it
            paints meanwhile costs nothing and teaches nothing of what its pixels cost. */
        void setContentHidden (bool hidden) noexcept { contentHidden = hidden; }

        /** Whether it waits for a turn: repaints held back, work or a first frame asked for. */
        bool isWaiting() const noexcept { return ! held.isEmpty() || turnAskedFor || firstFrameWaits; }

        /** What the editor's next paint and updates will cost, in milliseconds: the area it will
            paint (what it let through and has not painted yet, what it holds, and, while work waits
            for its turn, as much as its recent turns painted; all of it for a first frame) at what
            a pixel of it costs lately (of any editor, before its own first paint), and its recent
            updates while they wait. */
        double costMs() const noexcept;

        /** Whether its next paint is a whole one (a first frame, or most of its area): one a stretch. */
        bool paintsWhole() const noexcept;

        /** What a paint of all of it would cost, in milliseconds, with its recent updates. */
        double wholePaintCostMs() const noexcept;

        /** What its next paint and updates will take in real time, in milliseconds: its cost, by how
            much longer its paints take in real time than by the work clock lately (a busy machine
            keeps a host's idle call waiting too); infinity before any editor has painted, whose
            pixels' cost is not known yet. */
        double realTimeCostMs() const noexcept;

        /** A paint of the given number of pixels took the milliseconds given by the work clock, and
            the real milliseconds given. */
        void notePaintCost (double milliseconds, double realMilliseconds, double pixels);

        /** The updates of all its views in a frame took the milliseconds given, ending at the time given. */
        void noteUpdateCost (double milliseconds, double atMs);

        void paint (juce::Graphics&) override;
        bool invalidateAll() override;
        bool invalidate (const juce::Rectangle<int>& area) override;
        void releaseResources() override {}

    private:
        friend class PaintTurns;
        double inRealTime (double workMs) const noexcept;
        double pixelsToPaint() const noexcept;
        void giveTurn (bool lastsTheFrame);
        void takeTurnAway();
        void letThrough (juce::Rectangle<int> area);

        juce::Component& owner;
        PaintTurns& turns;
        juce::RectangleList<int> held;    // asked for while it waits, in the owner's coordinates
        juce::RectangleList<int> letOut;  // let through to its window and not painted yet
        double paintMsSum = 0.0, paintedPixelSum = 0.0; // recent paints, older ones weighing less
        double paintRealMsSum = 0.0;                    // the same paints in real time
        double turnPixels = 0.0;        // what its recent turns with work painted
        double recentUpdateMs = 0.0, lastUpdateAtMs = 0.0;
        long long lastTurnFrame = 0;    // the frame of its last turn, for the one waiting longest
        int framesAwaitingPaint = 0;    // frames its turn has lasted without its paint
        bool turn = false, open = true; // until the first frame decides
        bool firstFrameWaits = false;   // its window waits for a turn to show the whole editor
        bool contentHidden = false;     // until its window's first frame
        bool awaitingPaint = false;     // it let repaints through that its window has not painted yet
        bool turnAskedFor = false;
        bool turnHasWork = true;        // its turn was given to work that waited for it (its first paint's is)
        bool workComesLater = false;    // work that waits for a turn runs at a timer of its own (a live view)
        bool turnAwaitsWork = false;    // its turn was given to such work: it goes on until it paints

        JUCE_DECLARE_NON_COPYABLE (Gate)
    };

    /** workClock measures the work, timeClock when it was done (the work clock when not given);
        turns fit in the stretch budget too, when given. */
    explicit PaintTurns (double budgetMs = defaultBudgetMs, WorkClock workClock = juce::Time::getMillisecondCounterHiRes,
                         WorkClock timeClock = {}, IdleCallBudget* stretchBudget = nullptr);

    /** The time on the clock that says when work was done. */
    double nowMs() const { return timeClock(); }

    /** The time the editors' paints have taken so far, by the clock that says when work was done
        (the real time: what the paints kept the thread from the host's other work). */
    double paintingMs() const noexcept { return timeSpentPainting; }

    /** A new frame: gives this frame's turns and lets what the editors with a turn kept through. */
    void startFrame();

    /** Whether every editor that waited for a turn has one in this frame (all fit in the budget). */
    bool everyEditorFits() const noexcept { return allFit; }

    /** The gate of the editor a view is in, or null. */
    static Gate* gateOf (const juce::Component& view);

    /** Whether the editor of the view has its turn: always for a view outside any gated editor.
        Without one, the editor is marked as waiting for its next. */
    static bool hasTurn (const juce::Component& view);

    /** Whether a gate takes its turns from these. */
    bool owns (const Gate& gate) const noexcept { return &gate.turns == this; }

    /** Whether a gate still takes turns here (an editor may close in a frame). */
    bool isTaking (const Gate& gate) const noexcept { return std::find (gates.begin(), gates.end(), &gate) != gates.end(); }

    static constexpr double defaultBudgetMs = 25.0; // a frame of every open editor at rest; a quarter of a long idle call
    static constexpr int framesAPaintMayTake = 2;   // a turn lasts until the editor paints, or this many frames
    static constexpr double wholeShare = 0.5;       // of an editor's area: a paint of more is a whole one

    /** The budget of the process's turns: the default, or (for tests that need turns) the
        milliseconds in the environment variable VANDRELITH_PAINT_BUDGET_MS, from 0 to 1000. */
    static double budgetFromEnvironment();

private:
    void add (Gate&);
    void remove (Gate&);

    /** What a pixel costs lately, over the paints of every editor. */
    double pixelCostOfAnyMs() const noexcept;

    const double budgetMs;
    const WorkClock workClock, timeClock;
    IdleCallBudget* const stretch;
    std::vector<Gate*> gates;
    std::vector<Gate*> byWaiting; // reused by startFrame
    long long frameCount = 0;
    double timeSpentPainting = 0.0;
    bool allFit = true;

    JUCE_DECLARE_NON_COPYABLE (PaintTurns)
};
} // namespace vandrelith
