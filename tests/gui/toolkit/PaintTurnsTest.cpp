#include "gui/toolkit/PaintTurns.h"

#include "gui/toolkit/BlurBackdrop.h"
#include "gui/toolkit/FrameUpdates.h"
#include "gui/toolkit/UiClock.h"

#include <gtest/gtest.h>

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

TEST (PaintTurns, aFrameLetsOnlyAsManyEditorsRepaintAsItsBudgetAllowsAndEachWaitingOneGetsATurnInTime)
{
    struct Case
    {
        const char* what;
        int editors;
        double paintCostMs, budgetMs;
        int turnsPerFrame;
    };
    const Case cases[] = {
        { "three fit in the budget", 8, 2.5, 8.0, 3 },
        { "a paint beyond the budget still gets a frame of its own", 5, 40.0, 8.0, 1 },
        { "cheap editors all paint on every frame", 4, 1.0, 8.0, 4 },
        { "editors not yet measured all paint", 3, 0.0, 8.0, 3 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        PaintTurns turns (c.budgetMs);
        auto editors = openGatedEditors (turns, c.editors, c.paintCostMs);
        std::vector<int> framesSinceRepainted ((size_t) c.editors, 0);
        const auto mostFramesWaited = (c.editors + c.turnsPerFrame - 1) / c.turnsPerFrame;

        for (int frame = 0; frame < 3 * c.editors; ++frame)
        {
            // What reaches the windows from the start of a frame to the next: what was kept for the
            // frame's turns, and each editor's animations asking for a repaint within the frame.
            for (auto& editor : editors)
                editor->forget();
            turns.startFrame();
            for (auto& editor : editors)
                editor->root.repaint (10, 10, 20, 20);

            int repainted = 0;
            for (size_t e = 0; e < editors.size(); ++e)
            {
                const auto reached = editors[e]->reachedWindow();
                repainted += reached ? 1 : 0;
                framesSinceRepainted[e] = reached ? 0 : framesSinceRepainted[e] + 1;
                EXPECT_LT (framesSinceRepainted[e], mostFramesWaited) << "editor " << e << " starves, frame " << frame;
            }
            EXPECT_EQ (repainted, c.turnsPerFrame) << "frame " << frame;
        }
    }
}

TEST (PaintTurns, smallRepaintsBetweenWholeOnesDoNotMakeAnEditorLookCheap)
{
    // Eight editors whose whole paints cost 10 ms, each also repainting a meter at 1 ms a few times
    // a frame: a 25 ms frame has room for two of them, not for all eight.
    PaintTurns turns (25.0);
    auto editors = openGatedEditors (turns, 8, 0.0);
    double now = 1000.0;
    for (auto& editor : editors)
    {
        editor->gate->notePaintCost (10.0, now);
        for (int meter = 0; meter < 6; ++meter)
            editor->gate->notePaintCost (1.0, now += 5.0);
    }
    turns.startFrame();
    int given = 0;
    for (auto& editor : editors)
        given += editor->gate->hasTurn() ? 1 : 0;
    EXPECT_EQ (given, 2);

    // Cheap for seconds, an editor is cheap again.
    for (auto& editor : editors)
        editor->gate->notePaintCost (1.0, now + 10000.0);
    turns.startFrame();
    for (auto& editor : editors)
        EXPECT_TRUE (editor->gate->hasTurn());
}

TEST (PaintTurns, whatAnEditorAskedForWithoutATurnReachesItsWindowWhole)
{
    PaintTurns turns (8.0);
    auto editors = openGatedEditors (turns, 2, 20.0);
    turns.startFrame(); // one turn: the first editor's
    ASSERT_TRUE (editors[0]->gate->hasTurn());
    ASSERT_FALSE (editors[1]->gate->hasTurn());

    auto& waiting = *editors[1];
    waiting.forget();
    waiting.root.repaint (0, 0, 10, 10);
    waiting.root.repaint (150, 60, 30, 30);
    waiting.root.repaint (400, 0, 10, 10); // beyond the view: nothing to repaint
    EXPECT_FALSE (waiting.reachedWindow());
    EXPECT_TRUE (waiting.gate->isWaiting());

    turns.startFrame();
    ASSERT_TRUE (waiting.gate->hasTurn());
    EXPECT_FALSE (waiting.gate->isWaiting());
    using Areas = std::vector<juce::Rectangle<int>>;
    EXPECT_EQ (areasOf (waiting.windowRecord->reached), (Areas { { 0, 0, 10, 10 }, { 150, 60, 30, 30 } }));

    // With its turn, a repaint goes straight through; once the window has painted the editor, the
    // turn is used up and the next repaint waits for another frame.
    waiting.forget();
    waiting.root.repaint (5, 5, 5, 5);
    EXPECT_EQ (areasOf (waiting.windowRecord->reached), (Areas { { 5, 5, 5, 5 } }));
    waiting.window.createComponentSnapshot (waiting.window.getLocalBounds());
    EXPECT_TRUE (waiting.gate->hasTurn()) << "the frame's work goes on";
    EXPECT_FALSE (waiting.gate->isOpen());
    waiting.forget();
    waiting.root.repaint (5, 5, 5, 5);
    EXPECT_FALSE (waiting.reachedWindow());
    EXPECT_TRUE (waiting.gate->isWaiting());

    // With nobody left out, a turn lasts the frame: repaints after a paint go through too.
    editors.erase (editors.begin());
    turns.startFrame();
    waiting.window.createComponentSnapshot (waiting.window.getLocalBounds());
    waiting.forget();
    waiting.root.repaint (5, 5, 5, 5);
    EXPECT_TRUE (waiting.reachedWindow());
}

TEST (PaintTurns, theSharedFramesGiveTheTurnsAndAViewOutsideAnyEditorAlwaysHasOne)
{
    vandrelith::ManualUiClock clock;
    PaintTurns turns (8.0);
    vandrelith::FrameUpdates updates (vandrelith::FrameUpdates::defaultBudgetMs, &turns);
    struct Quiet : vandrelith::FrameUpdates::Client
    {
        using Client::Client;
        void updateForFrame() override {}
    } client (updates);

    auto editors = openGatedEditors (turns, 3, 6.0);
    juce::Component view, loose;
    editors[2]->root.addAndMakeVisible (view);

    int turnsOfThird = 0;
    for (int frame = 0; frame < 6; ++frame)
    {
        clock.advance (vandrelith::ManualUiClock::frameMs);
        EXPECT_EQ (PaintTurns::hasTurn (view), editors[2]->gate->hasTurn());
        turnsOfThird += PaintTurns::hasTurn (view) ? 1 : 0;
    }
    EXPECT_EQ (turnsOfThird, 2) << "one editor of 6 ms fits in a frame of 8 ms: every third frame";
    EXPECT_TRUE (PaintTurns::hasTurn (loose));
}

TEST (PaintTurns, aBackdropTakesItsBlurOnlyOnATurnOfItsEditor)
{
    vandrelith::ManualUiClock clock;
    PaintTurns turns (8.0);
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
    editor.window.createComponentSnapshot (editor.window.getLocalBounds()); // the turn's paint comes first
    clock.advance (1000.0 / vandrelith::BlurBackdrop::timerHz);
    EXPECT_FALSE (backdrop.isCapturePending());
    EXPECT_TRUE (backdrop.getCurrentBlur().isValid());
}
