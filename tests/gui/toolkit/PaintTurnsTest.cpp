#include "gui/toolkit/PaintTurns.h"

#include "gui/toolkit/BlurBackdrop.h"
#include "gui/toolkit/FrameUpdates.h"
#include "gui/toolkit/UiClock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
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

/** A clock of the test's, so that what a paint costs does not depend on how busy the machine is. */
struct TestClock
{
    double nowMs = 1000.0;
    PaintTurns::WorkClock reader() { return [this] { return nowMs; }; }
};

/** An editor's root view whose whole paint costs the milliseconds given on the test's clock, and
    a paint of part of it its share of them. */
struct CostlyView : juce::Component
{
    void paint (juce::Graphics& g) override
    {
        const auto painted = g.getClipBounds().getIntersection (getLocalBounds());
        if (clock != nullptr)
            clock->nowMs += costMs * (double) (painted.getWidth() * painted.getHeight()) / (double) (getWidth() * getHeight());
    }

    TestClock* clock = nullptr;
    double costMs = 0.0;
};

/** What the turns know of an editor's window: whether it has come on screen without showing its
    editor whole since, and its first frames. */
struct TestWindow : PaintTurns::Window
{
    bool waitsForFirstFrame() override { return onScreen && ! shown; }
    void showFirstFrame() override
    {
        shown = true;
        if (onShowing)
            onShowing();
    }
    void paintFirstFrameNow() override { ++firstFramesPainted; }

    bool onScreen = false, shown = false;
    int firstFramesPainted = 0;
    std::function<void()> onShowing; // the content showing (its views polled, say)
};

/** One open editor: its window, and its root view with the gate, whose whole paint costs what is
    given on the test's clock (measured as it paints, its first paint included). */
struct GatedEditor
{
    GatedEditor (PaintTurns& turns, double wholePaintCostMs, TestClock& clock)
    {
        window.setBounds (0, 0, 200, 100);
        window.setVisible (true);
        window.setCachedComponentImage (windowRecord = new RecordedWindow());
        window.addAndMakeVisible (root);
        root.setBounds (window.getLocalBounds());
        root.clock = &clock;
        root.costMs = wholePaintCostMs;
        root.setCachedComponentImage (gate = new PaintTurns::Gate (root, turns));
        gate->setWindow (&shownIn);
        paintWhatReached(); // the window's first paint
    }

    ~GatedEditor() { gate->setWindow (nullptr); }

    /** The window comes on screen: it waits to show its first frame. */
    void comeOnScreen()
    {
        shownIn.onScreen = true;
        shownIn.shown = false;
    }

    bool reachedWindow() const { return ! windowRecord->reached.isEmpty(); }
    void forget() { windowRecord->reached.clear(); }

    /** What the window does at its display refresh: paints whatever reached it, in one paint. */
    juce::RectangleList<int> paintWhatReached()
    {
        const auto painted = windowRecord->reached;
        if (! painted.isEmpty())
            window.createComponentSnapshot (painted.getBounds());
        forget();
        return painted;
    }

    TestWindow shownIn;
    juce::Component window;
    CostlyView root;
    RecordedWindow* windowRecord = nullptr;
    PaintTurns::Gate* gate = nullptr;
};

std::vector<std::unique_ptr<GatedEditor>> openGatedEditors (PaintTurns& turns, int count, double wholePaintCostMs, TestClock& clock)
{
    std::vector<std::unique_ptr<GatedEditor>> editors;
    for (int i = 0; i < count; ++i)
        editors.push_back (std::make_unique<GatedEditor> (turns, wholePaintCostMs, clock));
    return editors;
}

/** A frame in which every editor has work waiting for its turn (its views' updates), as under
    automation: each looks as costly as its recent turns. */
void startBusyFrame (PaintTurns& turns, std::vector<std::unique_ptr<GatedEditor>>& editors)
{
    for (auto& editor : editors)
        editor->gate->askForNextTurn();
    turns.startFrame();
}

juce::RectangleList<int> listOf (std::initializer_list<juce::Rectangle<int>> areas)
{
    juce::RectangleList<int> list;
    for (const auto& area : areas)
        list.add (area);
    return list;
}

bool covers (const juce::RectangleList<int>& painted, const juce::RectangleList<int>& askedFor)
{
    auto missed = askedFor;
    missed.subtract (painted);
    return missed.isEmpty();
}
} // namespace

TEST (PaintTurns, underLoadEditorsTakeWholeTurnsTheOneWaitingLongestFirstAndEachPaintsAllItAskedForInOnePaint)
{
    // Every frame each editor has work waiting for its turn (its views' updates), which then asks
    // for a third of it: a strip and a cell that moves in it; the windows paint at their display
    // refresh whatever reached them. A paint always holds everything its editor asked for since its
    // previous one, no editor waits longer than the editors open, and once the turns have learnt
    // what the editors paint, as many share a frame as the budget fits.
    struct Case
    {
        const char* what;
        int editors;
        double wholePaintCostMs, budgetMs;
        int paintsPerFrame;
    };
    const Case cases[] = {
        { "cheap editors all paint on every frame", 4, 3.0, 8.0, 4 },
        { "editors that cost nothing all paint", 3, 0.0, 8.0, 3 },
        { "one editor paints however costly", 1, 120.0, 8.0, 1 },
        { "eight busy editors: two a frame", 8, 30.0, 25.0, 2 },
        { "four editors over a budget of nothing: one a frame", 4, 15.0, 0.0, 1 },
        { "three editors each over the budget: one a frame", 3, 60.0, 8.0, 1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        TestClock clock;
        PaintTurns turns (c.budgetMs, clock.reader());
        auto editors = openGatedEditors (turns, c.editors, c.wholePaintCostMs, clock);
        std::vector<juce::RectangleList<int>> askedSincePaint ((size_t) c.editors);
        std::vector<int> framesSincePaint ((size_t) c.editors, 0);
        const auto learnt = 3 * c.editors;

        for (int frame = 0; frame < 2 * learnt; ++frame)
        {
            for (auto& editor : editors)
                editor->gate->askForNextTurn();
            turns.startFrame();
            if (frame >= learnt)
            {
                EXPECT_EQ (turns.everyEditorFits(), c.paintsPerFrame == c.editors) << "frame " << frame;
            }
            for (size_t e = 0; e < editors.size(); ++e)
            {
                const juce::Rectangle<int> strip (0, 0, 200, 30), cell (10 + 20 * (frame % 5), 0, 30, 30);
                editors[e]->root.repaint (strip);
                editors[e]->root.repaint (cell);
                askedSincePaint[e].add (strip);
                askedSincePaint[e].add (cell);
            }

            int painted = 0;
            for (size_t e = 0; e < editors.size(); ++e)
            {
                const auto paint = editors[e]->paintWhatReached();
                if (paint.isEmpty())
                {
                    EXPECT_LT (++framesSincePaint[e], c.editors) << "editor " << e << " starves, frame " << frame;
                    continue;
                }

                ++painted;
                EXPECT_TRUE (covers (paint, askedSincePaint[e])) << "editor " << e << " painted part of a picture, frame " << frame;
                askedSincePaint[e].clear();
                framesSincePaint[e] = 0;
            }
            if (frame >= learnt)
            {
                EXPECT_EQ (painted, c.paintsPerFrame) << "frame " << frame;
            }
        }
    }
}

TEST (PaintTurns, editorsWithSmallChangesShareAFrameHoweverCostlyTheirLastWholePictureWas)
{
    // Four editors whose whole picture costs 20 ms, over a budget of 25 ms. Under ordinary automation
    // each repaints a cell and its meters, a twentieth of it, and all four paint on every frame; a
    // whole picture of one (a popup opening) takes a turn of its own, and the frame after it they
    // share again.
    TestClock clock;
    PaintTurns turns (25.0, clock.reader());
    auto editors = openGatedEditors (turns, 4, 20.0, clock);
    const auto frame = [&] (const std::vector<juce::Rectangle<int>>& asked)
    {
        for (auto& editor : editors)
            editor->gate->askForNextTurn();
        turns.startFrame();
        std::vector<bool> painted;
        for (size_t e = 0; e < editors.size(); ++e)
        {
            editors[e]->root.repaint (asked[e]);
            painted.push_back (! editors[e]->paintWhatReached().isEmpty());
        }
        return painted;
    };
    const juce::Rectangle<int> small (0, 0, 20, 50), whole (0, 0, 200, 100);
    const std::vector<bool> all (4, true);

    for (int f = 0; f < 12; ++f)
        frame ({ small, small, small, small });
    for (int f = 0; f < 4; ++f)
    {
        EXPECT_EQ (frame ({ small, small, small, small }), all) << "small changes, frame " << f;
        EXPECT_TRUE (turns.everyEditorFits());
    }

    frame ({ whole, small, small, small });
    for (int f = 0; f < 3; ++f)
        frame ({ small, small, small, small });
    for (int f = 0; f < 4; ++f)
        EXPECT_EQ (frame ({ small, small, small, small }), all) << "small changes after a whole picture, frame " << f;
}

TEST (PaintTurns, whatAnEditorAskedForWithoutATurnIsKeptWholeAndReachesItsWindowOnItsNextTurnWhereItsPaintEndsTheTurn)
{
    TestClock clock;
    PaintTurns turns (8.0, clock.reader());
    auto editors = openGatedEditors (turns, 2, 20.0, clock);
    startBusyFrame (turns, editors); // one turn a frame: the first editor's
    ASSERT_TRUE (editors[0]->gate->hasTurn());
    ASSERT_FALSE (editors[1]->gate->hasTurn());
    editors[0]->paintWhatReached();

    auto& waiting = *editors[1];
    waiting.forget();
    const auto askedFor = listOf ({ { 0, 0, 10, 10 }, { 150, 60, 30, 30 }, { 0, 50, 200, 50 } });
    for (const auto& area : askedFor)
        waiting.root.repaint (area);
    waiting.root.repaint (400, 0, 10, 10); // beyond the view: nothing to repaint
    EXPECT_FALSE (waiting.reachedWindow());
    EXPECT_TRUE (waiting.gate->isWaiting());

    turns.startFrame();
    ASSERT_TRUE (waiting.gate->hasTurn());
    EXPECT_FALSE (waiting.gate->isWaiting());
    const auto painted = waiting.paintWhatReached();
    EXPECT_TRUE (covers (painted, askedFor)) << "everything asked for in the one paint of the turn";
    auto extra = painted;
    extra.subtract (askedFor);
    EXPECT_TRUE (extra.isEmpty()) << "and nothing else";

    // After its paint, what is asked for waits for the editor's next turn, held whole.
    waiting.root.repaint (0, 0, 5, 5);
    EXPECT_FALSE (waiting.reachedWindow());
    EXPECT_TRUE (waiting.gate->isWaiting());

    // With nobody left out, a turn lasts the frame: repaints go straight through, also after a paint.
    editors.erase (editors.begin());
    turns.startFrame();
    EXPECT_TRUE (turns.everyEditorFits());
    EXPECT_TRUE (covers (waiting.paintWhatReached(), listOf ({ { 0, 0, 5, 5 } })));
    waiting.root.repaint (5, 5, 5, 5);
    EXPECT_TRUE (waiting.reachedWindow());
}

TEST (PaintTurns, aTurnLastsUntilItsWindowHasPaintedAndAWindowJustShownDrawsItsWholeEditorAtOnce)
{
    // The frame that gives the turns may come at another window's display refresh: the turn goes on
    // until its own window has painted what it let through, so nothing let through waits a turn.
    TestClock clock;
    PaintTurns turns (8.0, clock.reader());
    auto editors = openGatedEditors (turns, 2, 20.0, clock);
    startBusyFrame (turns, editors);
    auto& first = *editors[0];
    ASSERT_TRUE (first.gate->hasTurn());
    first.root.repaint (0, 0, 50, 50);
    ASSERT_TRUE (first.reachedWindow());
    editors[1]->root.repaint (0, 0, 10, 10);

    startBusyFrame (turns, editors); // before the first editor's window painted
    EXPECT_TRUE (first.gate->hasTurn());
    first.root.repaint (50, 50, 50, 50);
    EXPECT_TRUE (covers (first.paintWhatReached(), listOf ({ { 0, 0, 50, 50 }, { 50, 50, 50, 50 } })));
    startBusyFrame (turns, editors);
    EXPECT_FALSE (first.gate->hasTurn()) << "painted: the other editor's turn";
    EXPECT_TRUE (editors[1]->gate->hasTurn());
}

TEST (PaintTurns, windowsComingOnScreenShowTheirWholeFirstFramesOnTurnsAheadOfTheChangesOfWindowsShowingAPicture)
{
    // Each whole picture costs 10 ms; the windows of four editors come on screen together, beside
    // editors whose changes waited longer or began to wait later. Each first frame comes on a turn of
    // its own, whole, ahead of the changes of windows that show a picture already, as many a frame as
    // the budget fits, and at least one however little it fits.
    struct Case
    {
        const char* what;
        double budgetMs;
        int waitingBefore, waitingAfter; // busy editors that began to wait before and after the windows came on screen
        std::vector<int> firstFramesPerFrame;
    };
    const Case cases[] = {
        { "four together, two fit a frame", 25.0, 0, 0, { 2, 2, 0 } },
        { "four together over a budget of nothing: one a frame", 0.0, 0, 0, { 1, 1, 1, 1, 0 } },
        { "ahead of three whose changes waited longer", 25.0, 3, 0, { 2, 2, 0 } },
        { "ahead of two that began to wait later", 25.0, 0, 2, { 2, 2, 0 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        TestClock clock;
        PaintTurns turns (c.budgetMs, clock.reader());
        auto editors = openGatedEditors (turns, 4 + c.waitingBefore + c.waitingAfter, 10.0, clock);
        const auto busy = [&] (int from, int count)
        {
            for (int e = from; e < from + count; ++e)
                editors[(size_t) e]->root.repaint();
        };

        busy (4, c.waitingBefore);
        turns.startFrame(); // they wait from this frame on
        for (int e = 0; e < 4 + c.waitingBefore; ++e)
            editors[(size_t) e]->paintWhatReached();
        for (int e = 0; e < 4; ++e)
            editors[(size_t) e]->comeOnScreen();
        busy (4 + c.waitingBefore, c.waitingAfter);

        std::vector<int> shownPerFrame;
        for (size_t frame = 0; frame < c.firstFramesPerFrame.size(); ++frame)
        {
            turns.startFrame();
            auto shown = (int) turns.firstFramesOfThisFrame().size();
            turns.paintFirstFramesNow();
            for (int e = 0; e < 4; ++e)
            {
                auto& editor = *editors[(size_t) e];
                const auto painted = editor.paintWhatReached();
                if (editor.shownIn.firstFramesPainted == 1 && ! painted.isEmpty())
                {
                    EXPECT_TRUE (covers (painted, listOf ({ editor.root.getLocalBounds() }))) << "editor " << e << ": whole";
                }
            }
            for (int e = 4; e < (int) editors.size(); ++e)
                editors[(size_t) e]->paintWhatReached();
            shownPerFrame.push_back (shown);
        }
        EXPECT_EQ (shownPerFrame, c.firstFramesPerFrame);
        for (int e = 0; e < 4; ++e)
            EXPECT_EQ (editors[(size_t) e]->shownIn.firstFramesPainted, 1) << "editor " << e;
    }

    // An editor alone shows its first frame on the frame its window comes on screen.
    TestClock clock;
    PaintTurns turns (0.0, clock.reader());
    auto alone = openGatedEditors (turns, 1, 10.0, clock);
    alone.front()->comeOnScreen();
    turns.startFrame();
    EXPECT_EQ (turns.firstFramesOfThisFrame().size(), 1u);
}

TEST (PaintTurns, anEditorsViewsAllComeUpToDateBeforeItsTurnOrItsWindowsFirstFramePaintsAndThoseOfAnEditorWithoutATurnWaitForIt)
{
    // Two editors whose updates take 1 ms each on the test's clock, in frames whose updates have a
    // budget of 1 ms and whose turns fit one editor. An editor with a turn runs all its views'
    // updates in the frame, so its paint shows one moment; the other editor's views keep their marks.
    vandrelith::ManualUiClock uiClock;
    TestClock clock;
    PaintTurns turns (8.0, clock.reader());
    vandrelith::FrameUpdates updates (1.0, &turns, nullptr, clock.reader());
    auto editors = openGatedEditors (turns, 2, 20.0, clock);

    struct ViewClient : vandrelith::FrameUpdates::Client
    {
        ViewClient (vandrelith::FrameUpdates& frameUpdates, juce::Component& shownIn, TestClock& testClock)
            : Client (frameUpdates), view (shownIn), clock (testClock)
        {
        }
        void updateForFrame() override
        {
            clock.nowMs += 1.0;
            ++updates;
            view.repaint();
        }
        const juce::Component* viewUpdated() const noexcept override { return &view; }

        juce::Component& view;
        TestClock& clock;
        int updates = 0;
    };

    std::vector<std::unique_ptr<juce::Component>> views;
    std::vector<std::unique_ptr<ViewClient>> clients;
    for (auto& editor : editors)
        for (int v = 0; v < 5; ++v)
        {
            views.push_back (std::make_unique<juce::Component>());
            editor->root.addAndMakeVisible (*views.back());
            views.back()->setBounds (40 * v, 0, 40, 100);
            clients.push_back (std::make_unique<ViewClient> (updates, *views.back(), clock));
        }
    const auto updatesOf = [&] (size_t editor)
    {
        std::vector<int> counts;
        for (size_t v = 0; v < 5; ++v)
            counts.push_back (clients[editor * 5 + v]->updates);
        return counts;
    };

    for (auto& client : clients)
        client->markChanged();
    uiClock.advance (vandrelith::ManualUiClock::frameMs);
    const auto turnIndex = editors[0]->gate->hasTurn() ? 0u : 1u;
    const auto otherIndex = 1u - turnIndex;
    ASSERT_FALSE (editors[otherIndex]->gate->hasTurn());
    EXPECT_EQ (updatesOf (turnIndex), (std::vector<int> (5, 1))) << "every view of the editor with the turn";
    EXPECT_EQ (updatesOf (otherIndex), (std::vector<int> (5, 0))) << "none of the other's";
    EXPECT_TRUE (covers (editors[turnIndex]->paintWhatReached(), listOf ({ editors[turnIndex]->root.getLocalBounds() })));
    EXPECT_FALSE (editors[otherIndex]->reachedWindow());

    uiClock.advance (vandrelith::ManualUiClock::frameMs);
    ASSERT_TRUE (editors[otherIndex]->gate->hasTurn()) << "its views waiting, it goes next";
    EXPECT_EQ (updatesOf (otherIndex), (std::vector<int> (5, 1)));
    EXPECT_TRUE (covers (editors[otherIndex]->paintWhatReached(), listOf ({ editors[otherIndex]->root.getLocalBounds() })));
    EXPECT_FALSE (updates.hasPendingChanges());

    // A window that has just come on screen shows its editor whole on its first frame's turn: its
    // views come up to date first, those marked as its content shows too (their values polled), and
    // the other editor's keep waiting for its turn.
    const auto shownIndex = turnIndex; // its last turn is the older one
    const auto busyIndex = otherIndex;
    editors[busyIndex]->paintWhatReached();
    auto& shown = *editors[shownIndex];
    shown.comeOnScreen();
    shown.shownIn.onShowing = [&] { clients[shownIndex * 5]->markChanged(); };
    for (size_t v = 1; v < 5; ++v)
        clients[shownIndex * 5 + v]->markChanged();
    for (size_t v = 0; v < 5; ++v)
        clients[busyIndex * 5 + v]->markChanged();
    uiClock.advance (vandrelith::ManualUiClock::frameMs);
    EXPECT_EQ (shown.shownIn.firstFramesPainted, 1);
    EXPECT_EQ (updatesOf (shownIndex), (std::vector<int> (5, 2))) << "every view of the editor shown, the polled one too";
    EXPECT_EQ (updatesOf (busyIndex), (std::vector<int> (5, 1))) << "none of the other's";
    EXPECT_TRUE (covers (shown.paintWhatReached(), listOf ({ shown.root.getLocalBounds() })));
    EXPECT_FALSE (editors[busyIndex]->reachedWindow());
}

TEST (PaintTurns, nothingHeldIsLostAndOnceTheLoadStopsEveryEditorShowsAllItAskedForWithinAsManyFramesAsEditors)
{
    // Four editors over a budget that fits one, each asking for scattered areas on every frame for
    // a while; then nothing more is asked. Within four frames every editor has painted everything
    // it ever asked for and keeps nothing.
    TestClock clock;
    PaintTurns turns (0.0, clock.reader());
    auto editors = openGatedEditors (turns, 4, 3.0, clock);
    std::vector<juce::RectangleList<int>> askedFor (editors.size()), painted (editors.size());
    juce::Random random (45);

    const auto frame = [&] (bool asking)
    {
        turns.startFrame();
        for (size_t e = 0; e < editors.size(); ++e)
        {
            if (asking)
                for (int area = 0; area < 1 + random.nextInt (90); ++area)
                {
                    const juce::Rectangle<int> asked (random.nextInt (200), random.nextInt (100), 1 + random.nextInt (60), 1 + random.nextInt (30));
                    editors[e]->root.repaint (asked);
                    askedFor[e].add (asked.getIntersection (editors[e]->root.getLocalBounds()));
                }
            painted[e].add (editors[e]->paintWhatReached());
        }
    };

    for (int f = 0; f < 40; ++f)
        frame (true);
    for (int f = 0; f < 4; ++f)
        frame (false);

    for (size_t e = 0; e < editors.size(); ++e)
    {
        EXPECT_FALSE (editors[e]->gate->isWaiting()) << "editor " << e;
        EXPECT_TRUE (covers (painted[e], askedFor[e])) << "editor " << e;
    }
}

TEST (PaintTurns, aLiveViewAsksForATurnItHasNotGotAndAViewOutsideAnyEditorAlwaysHasOne)
{
    TestClock clock;
    PaintTurns turns (8.0, clock.reader());
    auto editors = openGatedEditors (turns, 2, 20.0, clock);
    juce::Component liveView, loose;
    editors[1]->root.addAndMakeVisible (liveView);
    editors[1]->paintWhatReached();
    editors[0]->gate->askForNextTurn(); // the other editor is busy
    turns.startFrame();
    editors[0]->paintWhatReached();
    ASSERT_FALSE (editors[1]->gate->hasTurn());

    // Nothing held: only its asking makes it wait, and so take the next turn.
    EXPECT_FALSE (editors[1]->gate->isWaiting());
    EXPECT_FALSE (PaintTurns::hasTurn (liveView));
    EXPECT_TRUE (editors[1]->gate->isWaiting());
    turns.startFrame();
    EXPECT_TRUE (PaintTurns::hasTurn (liveView));
    EXPECT_TRUE (PaintTurns::hasTurn (loose));
}

TEST (PaintTurns, aLiveViewOfAnEditorAloneHasATurnAlsoBeforeAnyFrame)
{
    // An editor drawn off screen (a snapshot of it) may never see a frame: its live views must
    // still take in what they show.
    TestClock clock;
    PaintTurns turns (8.0, clock.reader());
    auto editors = openGatedEditors (turns, 1, 20.0, clock);
    juce::Component liveView;
    editors[0]->root.addAndMakeVisible (liveView);
    EXPECT_TRUE (PaintTurns::hasTurn (liveView));
}

TEST (PaintTurns, theBudgetFromTheEnvironmentIsTakenOnlyWhenItIsAPlainNumberInRange)
{
    const struct
    {
        const char* text;
        double budgetMs;
    } cases[] = {
        { nullptr, PaintTurns::defaultBudgetMs }, { "", PaintTurns::defaultBudgetMs }, { "0", 0.0 },
        { "2.5", 2.5 }, { "1000", 1000.0 }, { "1001", PaintTurns::defaultBudgetMs }, { "-1", PaintTurns::defaultBudgetMs },
        { "nan", PaintTurns::defaultBudgetMs }, { "inf", PaintTurns::defaultBudgetMs }, { "3ms", PaintTurns::defaultBudgetMs },
        { "1e400", PaintTurns::defaultBudgetMs },
    };
    for (const auto& c : cases)
    {
        if (c.text == nullptr)
            ::unsetenv ("VANDRELITH_PAINT_BUDGET_MS");
        else
            ::setenv ("VANDRELITH_PAINT_BUDGET_MS", c.text, 1);
        EXPECT_EQ (PaintTurns::budgetFromEnvironment(), c.budgetMs) << (c.text == nullptr ? "unset" : c.text);
    }
    ::unsetenv ("VANDRELITH_PAINT_BUDGET_MS");
}

TEST (PaintTurns, aBackdropTakesItsBlurOnlyOnATurnOfItsEditor)
{
    vandrelith::ManualUiClock clock;
    TestClock workClock;
    PaintTurns turns (8.0, workClock.reader()); // one turn a frame
    auto editors = openGatedEditors (turns, 2, 20.0, workClock);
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
    editor.paintWhatReached(); // the window shows the editor as built

    startBusyFrame (turns, editors); // the other editor's turn
    ASSERT_FALSE (editor.gate->hasTurn());
    editors[0]->paintWhatReached();
    backdrop.openAfterAFrame (&popup, &content);
    clock.advance (200.0);
    EXPECT_TRUE (backdrop.isCapturePending()) << "no blur while the editor shows nothing new";
    EXPECT_FALSE (backdrop.getCurrentBlur().isValid());

    turns.startFrame();
    ASSERT_TRUE (editor.gate->hasTurn());
    clock.advance (1000.0 / vandrelith::BlurBackdrop::timerHz);
    EXPECT_FALSE (backdrop.isCapturePending());
    EXPECT_TRUE (backdrop.getCurrentBlur().isValid());
    EXPECT_TRUE (editor.reachedWindow()) << "the blur shows in the turn's paint";
}

namespace
{
/** Has every editor paint all of itself on turns in the host's idle calls (of the budget given, on
    the test's clock), one call after another until each has: then what each costs is known, and
    nothing waits. */
void paintWholeInCalls (PaintTurns& turns, vandrelith::IdleCallBudget& budget, std::vector<std::unique_ptr<GatedEditor>>& editors,
                        TestClock& clock)
{
    std::vector<bool> painted (editors.size(), false);
    for (auto& editor : editors)
        editor->root.repaint();
    while (std::find (painted.begin(), painted.end(), false) != painted.end())
    {
        const vandrelith::IdleCallBudget::IdleCall call (budget);
        turns.startFrame();
        for (size_t e = 0; e < editors.size(); ++e)
            painted[e] = ! editors[e]->paintWhatReached().isEmpty() || painted[e];
        clock.nowMs += 100.0;
    }
    const vandrelith::IdleCallBudget::IdleCall call (budget);
    turns.startFrame();
}
} // namespace

TEST (PaintTurns, turnsFitInWhatIsLeftOfTheHostsIdleCallAndWhatDoesNotWaitsForTheNextCall)
{
    // Editors whose whole picture costs what is given, each wanting the share given of it painted
    // (all of it, or less than half), in the host's idle calls of 50 ms on the test's clock (which
    // their paints advance); the frame's own budget is no limit here. Turns are given in the call's
    // first frame, some time into it. The one waiting longest comes in every call, spent or not.
    const struct
    {
        const char* what;
        int editors;
        double wholePaintCostMs, repaintedShare, intoTheCallMs;
        std::vector<int> turnsPerCall;
    } cases[] = {
        { "two that fit, then one that does not", 3, 50.0, 0.4, 5.0, { 2, 1 } },
        { "whole paints that fit share a call", 3, 10.0, 1.0, 5.0, { 3 } },
        { "one that fits in what is left, one that waits", 2, 20.0, 1.0, 25.0, { 1, 1 } },
        { "late in the call one turn overruns it: one a call", 2, 20.0, 1.0, 40.0, { 1, 1 } },
        { "costlier than a whole call: one call each", 3, 200.0, 1.0, 5.0, { 1, 1, 1 } },
        { "spent: the one waiting longest still comes, one a call", 2, 20.0, 1.0, 50.0, { 1, 1 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        TestClock clock;
        vandrelith::IdleCallBudget budget (50.0, clock.reader(), [] { return false; });
        PaintTurns turns (1000.0, clock.reader(), {}, &budget);
        auto editors = openGatedEditors (turns, c.editors, c.wholePaintCostMs, clock);
        paintWholeInCalls (turns, budget, editors, clock); // what each costs is known
        for (auto& editor : editors)
            editor->root.repaint (editor->root.getLocalBounds().withHeight (juce::roundToInt (c.repaintedShare * editor->root.getHeight())));

        std::vector<bool> painted (editors.size(), false);
        for (const auto expectedTurns : c.turnsPerCall)
        {
            const vandrelith::IdleCallBudget::IdleCall call (budget);
            clock.nowMs += c.intoTheCallMs;
            turns.startFrame();
            int given = 0;
            for (size_t e = 0; e < editors.size(); ++e)
                if (! painted[e] && ! editors[e]->paintWhatReached().isEmpty())
                {
                    painted[e] = true;
                    ++given;
                }
            EXPECT_EQ (given, expectedTurns);
            clock.nowMs += 100.0; // between the host's calls
        }
    }
}

TEST (PaintTurns, noTurnPassesTheEditorWaitingLongestWhenItsPaintDoesNotFitTheCall)
{
    // The editor waiting longest wants a whole paint of 40 ms; one that began to wait after it wants
    // a small one. In host's idle calls of 50 ms whose one overrun went to their messages, 20 ms in,
    // the whole paint does not fit: neither gets a turn then (a small turn given now would go on
    // into the next call and keep the whole one waiting there too). A call with its overrun left
    // brings the whole paint, the next the small one.
    TestClock clock;
    vandrelith::IdleCallBudget budget (50.0, clock.reader(), [] { return false; });
    PaintTurns turns (25.0, clock.reader(), {}, &budget);
    auto editors = openGatedEditors (turns, 2, 40.0, clock);
    editors[1]->root.costMs = 2.0;
    paintWholeInCalls (turns, budget, editors, clock); // what each costs is known

    const auto paintedInCall = [&] (bool overrunLeft)
    {
        const vandrelith::IdleCallBudget::IdleCall call (budget);
        if (! overrunLeft)
            budget.overrunTaken(); // the messages went first
        clock.nowMs += 20.0;
        turns.startFrame();
        std::vector<bool> painted;
        for (auto& editor : editors)
            painted.push_back (! editor->paintWhatReached().isEmpty());
        clock.nowMs += 100.0;
        return painted;
    };
    using Painted = std::vector<bool>;
    editors[0]->root.repaint();
    EXPECT_EQ (paintedInCall (false), (Painted { false, false })); // the whole one waits from here
    editors[1]->root.repaint (0, 0, 10, 10);
    EXPECT_EQ (paintedInCall (false), (Painted { false, false })) << "the small one passed the one waiting longest";
    EXPECT_EQ (paintedInCall (true), (Painted { true, false }));
    EXPECT_EQ (paintedInCall (false), (Painted { false, true }));
}

TEST (PaintTurns, anEditorAloneKeepsWhatItAsksForOnceTheIdleCallIsSpentButWhatJoinsAPaintLetThrough)
{
    TestClock clock;
    vandrelith::IdleCallBudget budget (50.0, clock.reader(), [] { return false; });
    PaintTurns turns (25.0, clock.reader(), {}, &budget);
    std::vector<std::unique_ptr<GatedEditor>> editors;
    editors.push_back (std::make_unique<GatedEditor> (turns, 2.0, clock));
    paintWholeInCalls (turns, budget, editors, clock);
    auto& editor = *editors.front();
    const juce::Rectangle<int> letThrough (0, 0, 50, 50), touching (40, 40, 30, 30), apart (150, 50, 40, 40);
    {
        const vandrelith::IdleCallBudget::IdleCall call (budget);
        turns.startFrame();
        editor.root.repaint (letThrough);
        EXPECT_TRUE (editor.reachedWindow());
        clock.nowMs += 60.0;
        editor.root.repaint (apart);
        editor.root.repaint (touching);
        const auto painted = editor.paintWhatReached();
        EXPECT_TRUE (covers (painted, listOf ({ letThrough, touching }))) << "a view is never painted partly";
        EXPECT_FALSE (painted.intersectsRectangle (apart)) << "spent: it waits";
    }

    const vandrelith::IdleCallBudget::IdleCall next (budget);
    turns.startFrame();
    EXPECT_TRUE (covers (editor.paintWhatReached(), listOf ({ apart }))) << "the next call's frame";
}
