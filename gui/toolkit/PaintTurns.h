#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace vandrelith
{
/** Shares the frames among the editors open in the process, which a host paints one after another
    on its one UI thread: on each frame only as many editors take a turn as the frame's budget allows,
    by what their recent paints cost, and the repaints the others ask for are kept (never lost) for a
    later frame. Turns go round, the editors left out first, so each waits at most as many frames as
    editors are open. While some editor waits, a turn ends with the editor's first paint in the
    frame. An editor's repaints go through its Gate, the cached image of its root view. Message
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

        /** Whether its repaints go through now: from the start of its turn to its first paint. */
        bool isOpen() const noexcept { return open; }

        /** Whether repaints wait for the editor's next turn. */
        bool isWaiting() const noexcept { return ! held.isEmpty(); }

        /** What one paint of the editor costs lately, in milliseconds. */
        double costMs() const noexcept { return recentCostMs; }

        /** A paint that took the milliseconds given ended at the time given (ms). */
        void notePaintCost (double milliseconds, double atMs = 0.0);

        void paint (juce::Graphics&) override;
        bool invalidateAll() override;
        bool invalidate (const juce::Rectangle<int>& area) override;
        void releaseResources() override {}

    private:
        friend class PaintTurns;
        void takeTurn (bool given);

        juce::Component& owner;
        PaintTurns& turns;
        juce::RectangleList<int> held; // in the owner's coordinates
        double recentCostMs = 0.0, lastPaintMs = 0.0;
        bool turn = true, open = true, lastsTheFrame = true; // until the first frame decides

        JUCE_DECLARE_NON_COPYABLE (Gate)
    };

    explicit PaintTurns (double budgetMs = defaultBudgetMs);

    /** A new frame: gives this frame's turns and lets the repaints kept for them through. */
    void startFrame();

    /** The gate of the editor a view is in, or null. */
    static Gate* gateOf (const juce::Component& view);

    /** Whether the editor of the view has its turn: always for a view outside any gated editor. */
    static bool hasTurn (const juce::Component& view);

    static constexpr double defaultBudgetMs = 25.0; // a frame of every open editor at rest; a quarter of a long idle call

private:
    void add (Gate&);
    void remove (Gate&);

    const double budgetMs;
    std::vector<Gate*> gates;
    size_t firstNext = 0; // where the next frame's turns start: the first editor left out

    JUCE_DECLARE_NON_COPYABLE (PaintTurns)
};
} // namespace vandrelith
