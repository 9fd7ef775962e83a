#include "gui/toolkit/IdleCallBudget.h"

#include "gui/toolkit/FramePacer.h"
#include "gui/toolkit/FrameUpdates.h"
#include "gui/toolkit/UiClock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using vandrelith::IdleCallBudget;

namespace
{
/** The budget on a clock of the test's, whose thread never waits unless the test says so. */
struct BudgetOnTestClock
{
    double nowMs = 1000.0;
    bool waited = false;
    IdleCallBudget budget { 50.0, [this] { return nowMs; }, [this] { return std::exchange (waited, false); } };
};
} // namespace

TEST (IdleCallBudget, anIdleCallIsSpentOnceItHasRunItsBudgetAndTheNextStartsAfresh)
{
    BudgetOnTestClock test;
    {
        const IdleCallBudget::IdleCall call (test.budget);
        EXPECT_FALSE (test.budget.isSpent());
        test.nowMs += 30.0;
        EXPECT_DOUBLE_EQ (test.budget.remainingMs(), 20.0);
        test.waited = true; // a wait inside the host's call does not start another stretch
        test.nowMs += 20.0;
        EXPECT_TRUE (test.budget.isSpent());
        EXPECT_DOUBLE_EQ (test.budget.remainingMs(), 0.0);
    }

    test.nowMs += 5.0;
    const IdleCallBudget::IdleCall next (test.budget);
    EXPECT_FALSE (test.budget.isSpent());
    EXPECT_DOUBLE_EQ (test.budget.remainingMs(), 50.0);
}

TEST (IdleCallBudget, withoutTheHostsIdleCallsARunOfMessagesLastsUntilTheThreadWaits)
{
    // The stand-alone application: its own loop runs messages back to back while they come.
    BudgetOnTestClock test;
    test.waited = true;
    EXPECT_FALSE (test.budget.isSpent());
    test.nowMs += 60.0;
    EXPECT_TRUE (test.budget.isSpent()) << "busy for 60 ms without a wait";
    test.waited = true;
    EXPECT_FALSE (test.budget.isSpent()) << "the thread waited: a new run";

    // Messages that never stop coming: the editors' work still has its budget of every longest run.
    test.nowMs += 60.0;
    EXPECT_TRUE (test.budget.isSpent());
    test.nowMs += IdleCallBudget::longestStretchMs - 60.0;
    EXPECT_FALSE (test.budget.isSpent());
}

TEST (IdleCallBudget, workCostlierThanWhatIsLeftMayStartOnceACallBeforeItIsSpent)
{
    const struct
    {
        const char* what;
        double elapsedMs, costMs;
        bool takenBefore, admitted;
    } cases[] = {
        { "fits in what is left", 10.0, 40.0, false, true },
        { "fits, however many overran before", 10.0, 40.0, true, true },
        { "too costly, early in the call: the call's one overrun", 10.0, 300.0, false, true },
        { "too costly after another overran", 10.0, 300.0, true, false },
        { "too costly late in the call: the call's one overrun", 45.0, 300.0, false, true },
        { "anything once the call is spent: the next call", 50.0, 1.0, false, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        BudgetOnTestClock test;
        const IdleCallBudget::IdleCall call (test.budget);
        test.nowMs += c.elapsedMs;
        if (c.takenBefore)
            test.budget.overrunTaken();
        EXPECT_EQ (test.budget.admits (c.costMs), c.admitted);
        if (c.admitted && c.costMs > 50.0 - c.elapsedMs)
        {
            EXPECT_FALSE (test.budget.mayOverrun()) << "the overrun is taken";
        }
    }
}

TEST (IdleCallBudget, aWholePaintIsOneAHostsIdleCallHoweverEarlyInIt)
{
    BudgetOnTestClock test;
    {
        const IdleCallBudget::IdleCall call (test.budget);
        EXPECT_TRUE (test.budget.mayPaintWhole());
        test.budget.wholePaintTaken();
        EXPECT_FALSE (test.budget.mayPaintWhole()) << "the call has had its whole paint";
    }
    {
        const IdleCallBudget::IdleCall next (test.budget);
        EXPECT_TRUE (test.budget.mayPaintWhole()) << "a new call";
        test.budget.wholePaintTaken();
    }

    // Without the host's calls (the stand-alone application's one window) nothing waits for one.
    test.budget.wholePaintTaken();
    EXPECT_TRUE (test.budget.mayPaintWhole());
}

TEST (IdleCallBudget, underATestsClockItIsNeverSpent)
{
    BudgetOnTestClock test;
    vandrelith::ManualUiClock clock;
    const IdleCallBudget::IdleCall call (test.budget);
    test.nowMs += 10000.0;
    EXPECT_FALSE (test.budget.isSpent());
    EXPECT_TRUE (test.budget.admits (1.0e6));
    test.budget.wholePaintTaken();
    EXPECT_TRUE (test.budget.mayPaintWhole());
}

TEST (IdleCallBudget, theThreadWaitsWhenItSleepsNotWhenItWorksHoweverLong)
{
    IdleCallBudget::ThreadWaits waits;
    waits(); // the first answer says nothing
    std::this_thread::sleep_for (std::chrono::milliseconds (20));
    EXPECT_TRUE (waits()) << "slept 20 ms";

    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds (30);
    volatile unsigned long spins = 0;
    while (std::chrono::steady_clock::now() < until)
        spins = spins + 1;
    EXPECT_FALSE (waits()) << "worked 30 ms, however often the machine kept it from running";
}

TEST (IdleCallBudget, onceSpentNoFrameStartsAndChangedViewsKeepTheirMarksForTheNextCall)
{
    // Frames come from display refreshes on the real clock here (a test's clock would never spend
    // the budget); they are at least a refresh apart.
    struct Client : vandrelith::FrameUpdates::Client
    {
        using vandrelith::FrameUpdates::Client::Client;
        void updateForFrame() override { ++updates; }
        int updates = 0;
    };
    const auto refreshLater = [] { std::this_thread::sleep_for (std::chrono::milliseconds (20)); };

    vandrelith::FramePacer::shared().reset();
    double nowMs = 1000.0;
    IdleCallBudget budget (50.0, [&nowMs] { return nowMs; }, [] { return false; });
    vandrelith::FrameUpdates updates (vandrelith::FrameUpdates::defaultBudgetMs, nullptr, nullptr,
                                      juce::Time::getMillisecondCounterHiRes, {}, &budget);
    Client first (updates), second (updates);
    {
        const IdleCallBudget::IdleCall call (budget);
        first.markChanged();
        updates.displayRefreshed();
        EXPECT_EQ (first.updates, 1);

        nowMs += 50.0;
        first.markChanged();
        second.markChanged();
        refreshLater();
        updates.displayRefreshed();
        EXPECT_EQ (first.updates + second.updates, 1) << "spent: no frame";
        EXPECT_TRUE (first.isMarked() && second.isMarked());
    }

    const IdleCallBudget::IdleCall next (budget);
    refreshLater();
    updates.displayRefreshed();
    EXPECT_EQ (first.updates, 2);
    EXPECT_EQ (second.updates, 1);
}
