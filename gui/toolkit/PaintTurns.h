#pragma once

#include "gui/toolkit/IdleCallBudget.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <functional>
#include <vector>

namespace vandrelith
{
/** Takes the editors open in the process, which a host paints one after another on its one UI
    thread, in turns at painting whole. All the work of their pictures follows one rule: on each
    frame the editors waiting to paint are taken in order, as long as their next paint and updates
    (predicted from the area they will paint) fit in the frame's budget and in what is left of the
    message thread's stretch (IdleCallBudget); the first of a stretch's turns is given whatever it
    costs, and none passes one that does not fit. The order: windows that show no picture yet (a
    window's first whole frame since it came on screen, new or again), then the changes of those
    that do (a whole repaint, a small change), each in the order they began to wait. So a window
    waits at most as many turns as windows came on screen before it, a change as many as editors
    wait before it and windows come on screen meanwhile (once per showing), however sparse the
    frames, and none waits for ever. An editor with a turn brings all its views up to date and
    paints everything it asked for since its last paint in one paint; what it asks for after that
    paint, and all an editor without a turn asks for, waits for its next turn. A frame on screen is
    thus always one whole picture of one moment, and under load an editor draws fewer frames, never
    part of one. An editor alone in the process paints whatever it asks for. An editor's repaints go
    through its Gate, the cached image of its root view. Message thread only. */
class PaintTurns
{
public:
    /** The turns of this process, which every editor shares. */
    static PaintTurns& shared();

    /** Reads a clock in ms: the processor time the message thread has used, which measures what a
        frame's work costs however long a busy machine keeps the thread waiting; or the real time,
        which says how long ago a cost was measured. Either stands still under a test's clock. */
    using WorkClock = std::function<double()>;

    /** The window an editor shows in, as its turns need it. */
    class Window
    {
    public:
        virtual ~Window() = default;

        /** Asked as each frame starts: whether the window is on screen and has not shown a whole
            frame since it came on screen (a new window, or one shown again). */
        virtual bool waitsForFirstFrame() = 0;

        /** The first frame's turn came: the editor's content shows, as it is now. */
        virtual void showFirstFrame() = 0;

        /** The first frame's views are up to date: it reaches the screen now, not at the window's
            next display refresh, which a host that idles its editors sparsely may not bring soon. */
        virtual void paintFirstFrameNow() = 0;
    };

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

        /** The window it shows in (none: it paints as any view). */
        void setWindow (Window* windowToShowIn) noexcept { window = windowToShowIn; }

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
        void showFirstFrame();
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
        Window* window = nullptr;
        long long lastTurnFrame = 0;    // the frame of its last turn
        long long waitingSince = -1;    // the frame it began to wait in, or -1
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

    /** A new frame: gives this frame's turns and lets what the editors with a turn kept through. A
        window whose first frame has its turn shows its editor's content now; its views' updates
        follow, then paintFirstFramesNow. */
    void startFrame();

    /** The gates whose window shows its first frame on this frame's turns. */
    const std::vector<Gate*>& firstFramesOfThisFrame() const noexcept { return firstFrames; }

    /** Paints the first frames of this frame now (their views brought up to date). */
    void paintFirstFramesNow();

    /** Whether a window waits to show its first frame (each is asked): a frame should come now,
        whatever paces them. */
    bool anyFirstFrameWaits();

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

    /** The budget of the process's turns: the default, or (for tests that need turns) the
        milliseconds in the environment variable VANDRELITH_PAINT_BUDGET_MS, from 0 to 1000. */
    static double budgetFromEnvironment();

private:
    void add (Gate&);
    void remove (Gate&);
    void askWindowsForFirstFrames();

    /** What a pixel costs lately, over the paints of every editor. */
    double pixelCostOfAnyMs() const noexcept;

    const double budgetMs;
    const WorkClock workClock, timeClock;
    IdleCallBudget* const stretch;
    std::vector<Gate*> gates;
    std::vector<Gate*> byWaiting; // reused by startFrame
    std::vector<Gate*> firstFrames; // of this frame
    long long frameCount = 0;
    double timeSpentPainting = 0.0;
    bool allFit = true;

    JUCE_DECLARE_NON_COPYABLE (PaintTurns)
};
} // namespace vandrelith
