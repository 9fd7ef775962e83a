#include "gui/toolkit/PaintTurns.h"

#include "gui/toolkit/BlurBackdrop.h"
#include "gui/toolkit/FrameUpdates.h"
#include "gui/toolkit/UiClock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

using vandrelith::PaintTurns;

namespace
{
/** Stands for an editor's window: records every repaint that reaches it from the editor inside. */
struct RecordedWindow : juce::CachedComponentImage
{
    void paint (juce::Graphics&) override {}
    bool invalidateAll() override { return invalidate ({ 0, 0, 1, 1 }); }
    bool invalidate (const juce::Rectangle<int>& area) override
    {
        reached.add (area);
        return false;
    }
    void releaseResources() override {}

    juce::RectangleList<int> reached;
};

/** One open editor: its window, and its root view with the gate, painting at the cost given. */
struct GatedEditor
{
    GatedEditor (PaintTurns& turns, double paintCostMs)
    {
        window.setBounds (0, 0, 200, 100);
        window.setVisible (true);
        window.setCachedComponentImage (windowRecord = new RecordedWindow());
        window.addAndMakeVisible (root);
        root.setBounds (window.getLocalBounds());
        root.setCachedComponentImage (gate = new PaintTurns::Gate (root, turns));
        gate->notePaintCost (paintCostMs);
    }

    bool reachedWindow() const { return ! windowRecord->reached.isEmpty(); }
    void forget() { windowRecord->reached.clear(); }

    juce::Component window, root;
    RecordedWindow* windowRecord = nullptr;
    PaintTurns::Gate* gate = nullptr;
};

std::vector<juce::Rectangle<int>> areasOf (const juce::RectangleList<int>& list)
{
    return { list.begin(), list.end() };
}

std::vector<std::unique_ptr<GatedEditor>> openGatedEditors (PaintTurns& turns, int count, double paintCostMs)
{
    std::vector<std::unique_ptr<GatedEditor>> editors;
    for (int i = 0; i < count; ++i)
        editors.push_back (std::make_unique<GatedEditor> (turns, paintCostMs));
    return editors;
}
} // namespace

TEST (PaintTurns, whileEveryEditorFitsEachPaintsWholeAndOtherwiseAsManyShareTheFrameAsFitAndNoneStarves)
{
    struct Case
    {
        const char* what;
        int editors;
        double paintCostMs, budgetMs;
        bool shares;
        int turnsPerFrame;
    };
    const Case cases[] = {
        { "cheap editors all paint whole on every frame", 4, 1.0, 8.0, false, 4 },
        { "editors not yet measured all paint whole", 3, 0.0, 8.0, false, 4 },
        { "one editor paints whole however costly", 1, 40.0, 8.0, false, 1 },
        { "eight busy editors all take a share on every frame", 8, 10.0, 25.0, true, 8 },
        { "more editors than shares fit: ten a frame", 16, 10.0, 8.0, true, 10 },
        { "a share as costly as the budget: one a frame", 3, 20.0, 0.75, true, 1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        PaintTurns turns (c.budgetMs);
        auto editors = openGatedEditors (turns, c.editors, c.paintCostMs);
        std::vector<int> framesSinceRepainted ((size_t) c.editors, 0);
        const auto turnsPerFrame = std::min (c.turnsPerFrame, c.editors);
        const auto mostFramesWaited = (c.editors + turnsPerFrame - 1) / turnsPerFrame;

        for (int frame = 0; frame < 3 * c.editors; ++frame)
        {
            // What reaches the windows from the start of a frame to the next: what was kept for the
            // frame's turns, and each editor's views asking for a repaint in the frame's updates.
            for (auto& editor : editors)
                editor->forget();
            turns.startFrame();
            EXPECT_EQ (turns.turnsAreShares(), c.shares);
            for (auto& editor : editors)
                editor->root.repaint (10, 10, 20, 20);
            turns.finishFrame();

            int repainted = 0;
            for (size_t e = 0; e < editors.size(); ++e)
            {
                const auto reached = editors[e]->reachedWindow();
                repainted += reached ? 1 : 0;
                framesSinceRepainted[e] = reached ? 0 : framesSinceRepainted[e] + 1;
                EXPECT_LT (framesSinceRepainted[e], mostFramesWaited) << "editor " << e << " starves, frame " << frame;
            }
            EXPECT_EQ (repainted, turnsPerFrame) << "frame " << frame;
        }
    }
}

TEST (PaintTurns, aShareLetsThroughOnlyWhatItPaintsOldestFirstAndTheRestOnTheEditorsNextTurns)
{
    // Two editors whose whole paints cost 20 ms, in a budget of 8: each frame both take a share of
    // 1 ms. A pixel costs 1/2000 ms, so a share paints 2,000 pixels.
    PaintTurns turns (8.0);
    auto editors = openGatedEditors (turns, 2, 0.0);
    for (auto& editor : editors)
        editor->gate->notePaintCost (20.0, 0.0, 40000.0);
    auto& editor = *editors[0];

    turns.startFrame();
    ASSERT_TRUE (turns.turnsAreShares());
    editor.forget();
    editor.root.repaint (0, 0, 20, 20);     //   400 pixels
    editor.root.repaint (100, 0, 40, 40);   // 1,600
    editor.root.repaint (0, 50, 100, 50);   // 5,000
    editor.root.repaint (105, 5, 10, 10);   // inside one kept already: nothing new
    EXPECT_FALSE (editor.reachedWindow()) << "the frame's updates have not all run yet";
    turns.finishFrame();

    using Areas = std::vector<juce::Rectangle<int>>;
    const Areas expectedTurns[] = {
        { { 0, 0, 20, 20 }, { 100, 0, 40, 40 } },
        { { 0, 50, 100, 20 } }, // larger than a share: bands from its top
        { { 0, 70, 100, 20 } },
        { { 0, 90, 100, 10 } },
    };
    juce::RectangleList<int> reached;
    for (const auto& expected : expectedTurns)
    {
        EXPECT_EQ (areasOf (editor.windowRecord->reached), expected);
        reached.add (editor.windowRecord->reached);
        editor.forget();
        turns.startFrame();
        EXPECT_TRUE (turns.turnsAreShares()) << "what it still asks for would cost more than the frame";
        turns.finishFrame();
    }
    EXPECT_FALSE (editor.gate->isWaiting());
    EXPECT_FALSE (editor.reachedWindow());

    juce::RectangleList<int> askedFor;
    askedFor.add ({ 0, 0, 20, 20 });
    askedFor.add ({ 100, 0, 40, 40 });
    askedFor.add ({ 0, 50, 100, 50 });
    auto missed = askedFor, extra = reached;
    missed.subtract (reached);
    extra.subtract (askedFor);
    EXPECT_TRUE (missed.isEmpty()) << "everything asked for reached the window";
    EXPECT_TRUE (extra.isEmpty());

    // What is asked for after the share went through waits for the next turn.
    editor.root.repaint (0, 0, 5, 5);
    EXPECT_FALSE (editor.reachedWindow());
    EXPECT_TRUE (editor.gate->isWaiting());
}

TEST (PaintTurns, smallRepaintsBetweenWholeOnesDoNotMakeEditorsLookCheapAndBusyOnesKeepTheirShares)
{
    // Eight editors whose whole paints cost 10 ms, each also repainting a meter at 1 ms a few times
    // a frame: a 25 ms frame cannot paint them all whole.
    PaintTurns turns (25.0);
    auto editors = openGatedEditors (turns, 8, 0.0);
    double now = 1000.0;
    for (auto& editor : editors)
    {
        editor->gate->notePaintCost (10.0, now, 200.0 * 100.0);
        for (int meter = 0; meter < 6; ++meter)
            editor->gate->notePaintCost (1.0, now += 5.0, 200.0 * 10.0);
    }
    turns.startFrame();
    EXPECT_TRUE (turns.turnsAreShares());

    // A second on, their paints are shares of 1 ms; while each still asks for the whole of itself on
    // every frame, the frames stay shared instead of giving all eight a whole paint in one.
    now += 1000.0;
    for (int frame = 0; frame < 20; ++frame)
    {
        turns.startFrame();
        EXPECT_TRUE (turns.turnsAreShares()) << "frame " << frame;
        for (auto& editor : editors)
            editor->root.repaint();
        turns.finishFrame();
        for (auto& editor : editors)
            editor->gate->notePaintCost (1.0, now += 5.0, 200.0 * 10.0);
    }

    // Quiet and cheap for seconds, every editor paints whole again.
    for (auto& editor : editors)
        while (editor->gate->isWaiting())
        {
            turns.startFrame();
            turns.finishFrame();
        }
    for (auto& editor : editors)
        editor->gate->notePaintCost (1.0, now + 10000.0, 200.0 * 10.0);
    turns.startFrame();
    EXPECT_FALSE (turns.turnsAreShares());
    for (auto& editor : editors)
        EXPECT_TRUE (editor->gate->hasTurn());
}

TEST (PaintTurns, whatAnEditorAskedForWithoutATurnReachesItsWindowWholeAndATurnEndsWithItsPaint)
{
    PaintTurns turns (0.75);
    auto editors = openGatedEditors (turns, 2, 20.0);
    turns.startFrame(); // one share: the first editor's
    ASSERT_TRUE (editors[0]->gate->hasTurn());
    ASSERT_FALSE (editors[1]->gate->hasTurn());

    auto& waiting = *editors[1];
    waiting.forget();
    waiting.root.repaint (0, 0, 10, 10);
    waiting.root.repaint (150, 60, 30, 30);
    waiting.root.repaint (400, 0, 10, 10); // beyond the view: nothing to repaint
    turns.finishFrame();
    EXPECT_FALSE (waiting.reachedWindow());
    EXPECT_TRUE (waiting.gate->isWaiting());

    turns.startFrame();
    ASSERT_TRUE (waiting.gate->hasTurn());
    turns.finishFrame(); // not measured yet: its share lets everything through
    EXPECT_FALSE (waiting.gate->isWaiting());
    using Areas = std::vector<juce::Rectangle<int>>;
    EXPECT_EQ (areasOf (waiting.windowRecord->reached), (Areas { { 0, 0, 10, 10 }, { 150, 60, 30, 30 } }));

    // With nobody left out, a turn lasts the frame: repaints go straight through, also after a paint.
    editors.erase (editors.begin());
    turns.startFrame();
    EXPECT_FALSE (turns.turnsAreShares());
    waiting.forget();
    waiting.root.repaint (5, 5, 5, 5);
    EXPECT_EQ (areasOf (waiting.windowRecord->reached), (Areas { { 5, 5, 5, 5 } }));
    waiting.window.createComponentSnapshot (waiting.window.getLocalBounds());
    waiting.forget();
    waiting.root.repaint (5, 5, 5, 5);
    EXPECT_TRUE (waiting.reachedWindow());
}

TEST (PaintTurns, aWindowJustShownDrawsItsWholeEditorAtOnceWhateverTheTurns)
{
    PaintTurns turns (0.75);
    auto editors = openGatedEditors (turns, 2, 20.0);
    for (auto& editor : editors)
        editor->gate->notePaintCost (20.0, 0.0, 20000.0); // a share would paint 750 pixels
    turns.startFrame();
    auto& shown = *editors[1];
    ASSERT_FALSE (shown.gate->hasTurn());
    shown.root.repaint (0, 0, 10, 10);

    shown.forget();
    shown.gate->paintWholeNow();
    using Areas = std::vector<juce::Rectangle<int>>;
    EXPECT_EQ (areasOf (shown.windowRecord->reached), (Areas { shown.root.getLocalBounds() }));
    EXPECT_FALSE (shown.gate->isWaiting());
}

TEST (PaintTurns, theSharedFramesLetAnUpdatesRepaintsThroughInTheSameFrameAndAViewOutsideAnyEditorAlwaysHasATurn)
{
    vandrelith::ManualUiClock clock;
    PaintTurns turns (8.0);
    vandrelith::FrameUpdates updates (vandrelith::FrameUpdates::defaultBudgetMs, &turns);
    auto editors = openGatedEditors (turns, 3, 6.0); // 18 ms: shares
    juce::Component view, loose;
    editors[2]->root.addAndMakeVisible (view);
    view.setBounds (10, 10, 20, 20);

    struct Repainting : vandrelith::FrameUpdates::Client
    {
        Repainting (vandrelith::FrameUpdates& frameUpdates, juce::Component& toRepaint) : Client (frameUpdates), target (toRepaint) {}
        void updateForFrame() override { target.repaint(); }
        juce::Component& target;
    } client (updates, view);

    for (int frame = 0; frame < 4; ++frame)
    {
        editors[2]->forget();
        client.markChanged();
        clock.advance (vandrelith::ManualUiClock::frameMs);
        EXPECT_TRUE (turns.turnsAreShares());
        EXPECT_TRUE (PaintTurns::hasTurn (view));
        EXPECT_TRUE (editors[2]->reachedWindow()) << "frame " << frame;
    }
    EXPECT_TRUE (PaintTurns::hasTurn (loose));
}

TEST (PaintTurns, aBackdropTakesItsBlurOnlyOnATurnOfItsEditor)
{
    vandrelith::ManualUiClock clock;
    PaintTurns turns (0.75); // one share a frame
    auto editors = openGatedEditors (turns, 2, 20.0);
    auto& editor = *editors[1];
    struct Filled : juce::Component
    {
        void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::blue); }
    } content;
    vandrelith::BlurBackdrop backdrop;
    juce::Component popup;
    editor.root.addAndMakeVisible (content);
    content.setBounds (editor.root.getLocalBounds());
    editor.root.addAndMakeVisible (backdrop);
    backdrop.setBounds (editor.root.getLocalBounds());
    editor.root.addAndMakeVisible (popup);

    turns.startFrame(); // the other editor's turn
    ASSERT_FALSE (editor.gate->hasTurn());
    backdrop.openAfterAFrame (&popup, &content);
    clock.advance (200.0);
    EXPECT_TRUE (backdrop.isCapturePending()) << "no blur while the editor shows nothing new";
    EXPECT_FALSE (backdrop.getCurrentBlur().isValid());

    turns.startFrame();
    ASSERT_TRUE (editor.gate->hasTurn());
    turns.finishFrame();
    editor.window.createComponentSnapshot (editor.window.getLocalBounds()); // the turn's paint comes first
    clock.advance (1000.0 / vandrelith::BlurBackdrop::timerHz);
    EXPECT_FALSE (backdrop.isCapturePending());
    EXPECT_TRUE (backdrop.getCurrentBlur().isValid());
}
