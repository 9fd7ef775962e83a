#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <deque>
#include <vector>

namespace vandrelith
{
/** Shares the frames among the editors open in the process, which a host paints one after another
    on its one UI thread. While every editor's paint fits in a frame's budget, by what their recent
    paints cost, each paints whatever it asks for. Otherwise a turn is a share of the budget: on each
    frame as many editors take a turn as their shares allow, and once the frame's updates are done
    each lets through only as much of what it asked for as its share paints, oldest first; the rest
    is kept (never lost) for its next turn. A busy editor thus draws part of itself on every frame
    instead of the whole of itself on few. Turns go round, the editors left out first, so each waits
    at most as many frames as editors are open. The shares together take only part of the budget:
    a frame of busy editors then leaves the thread time for the next one, and each editor draws
    often. An editor's repaints go through its Gate, the cached image of its root view. Message
    thread only. */
class PaintTurns
{
public:
    /** The turns of this process, which every editor shares. */
    static PaintTurns& shared();

    /** Holds back the repaints of the view it is installed on while its editor has no turn, and
        measures what the view's paints cost. Install with setCachedComponentImage (the view owns it). */
    class Gate final : public juce::CachedComponentImage
    {
    public:
        explicit Gate (juce::Component& owner, PaintTurns& turns = PaintTurns::shared());
        ~Gate() override;

        /** Whether the editor has this frame's turn: it may do the costly work of a frame. */
        bool hasTurn() const noexcept { return turn; }

        /** Whether its repaints go through now: while every editor paints whole, from the start of
            its turn to its first paint; while turns are shares, only as they are let through. */
        bool isOpen() const noexcept { return open; }

        /** Lets the whole view through at once, whatever the turns: for a window that has just
            shown, whose first frame must show all of it. */
        void paintWholeNow();

        /** Whether repaints wait for the editor's next turn. */
        bool isWaiting() const noexcept { return ! held.empty(); }

        /** What one paint of the editor costs lately, in milliseconds: its costliest recent paint, or
            what painting all it asked for at once would have cost, if more. */
        double costMs() const noexcept { return std::max (recentCostMs, wantedCostMs); }

        /** What painting one pixel of the editor costs lately, in milliseconds (0 until measured). */
        double msPerPixel() const noexcept { return pixelsPainted > 0.0 ? msPainted / pixelsPainted : 0.0; }

        /** A paint that took the milliseconds given ended at the time given (ms); pixels: the area it
            painted, when known. */
        void notePaintCost (double milliseconds, double atMs = 0.0, double pixels = 0.0);

        void paint (juce::Graphics&) override;
        bool invalidateAll() override;
        bool invalidate (const juce::Rectangle<int>& area) override;
        void releaseResources() override {}

    private:
        friend class PaintTurns;
        void releaseHeld();
        void hold (juce::Rectangle<int> area);
        void letThrough (juce::Rectangle<int> area);
        void releaseShare (double shareMs);

        juce::Component& owner;
        PaintTurns& turns;
        std::deque<juce::Rectangle<int>> held; // in the owner's coordinates, oldest first
        double recentCostMs = 0.0, wantedCostMs = 0.0, lastPaintMs = 0.0;
        double msPainted = 0.0, pixelsPainted = 0.0; // decaying sums, for the cost of a pixel
        double pixelsLetThrough = 0.0;               // since the last paint
        bool turn = true, open = true; // until the first frame decides

        JUCE_DECLARE_NON_COPYABLE (Gate)
    };

    explicit PaintTurns (double budgetMs = defaultBudgetMs);

    /** A new frame: gives this frame's turns. While every editor fits, lets the repaints kept for
        them through. */
    void startFrame();

    /** The frame's updates are done: where turns are shares, each editor with a turn lets through
        what its share paints of what it asked for, oldest first. */
    void finishFrame();

    /** Whether this frame's turns are shares of the budget (some editor does not fit whole). */
    bool turnsAreShares() const noexcept { return sharing; }

    /** The gate of the editor a view is in, or null. */
    static Gate* gateOf (const juce::Component& view);

    /** Whether the editor of the view has its turn: always for a view outside any gated editor. */
    static bool hasTurn (const juce::Component& view);

    static constexpr double defaultBudgetMs = 25.0; // a frame of every open editor at rest; a quarter of a long idle call
    static constexpr double sharesOfBudget = 0.25;  // what all the shares of a frame take of its budget
    static constexpr double leastShareMs = 0.75;    // a turn's paint while editors take shares, however many are open
    static constexpr int leastBandHeight = 16;      // a share cuts a larger area into bands no thinner than this

private:
    void add (Gate&);
    void remove (Gate&);
    double shareMs() const;

    const double budgetMs;
    std::vector<Gate*> gates;
    size_t firstNext = 0; // where the next frame's turns start: the first editor left out
    bool sharing = false;

    JUCE_DECLARE_NON_COPYABLE (PaintTurns)
};
} // namespace vandrelith
