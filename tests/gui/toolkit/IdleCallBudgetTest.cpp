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

TEST (IdleCallBudget, workCostlierThanWhatIsLeftMayStartOnceACallWhateverIsLeft)
{
    // The call's one overrun: early, late or once the call is spent, so that every call brings the
    // turn that has waited longest; never a second in the same call.
    const struct
    {
        const char* what;
        double elapsedMs;
        bool takenBefore, mayOverrun;
    } cases[] = {
        { "early in the call", 10.0, false, true },
        { "late in the call", 45.0, false, true },
        { "once the call is spent", 80.0, false, true },
        { "after another overran", 10.0, true, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        BudgetOnTestClock test;
        {
            const IdleCallBudget::IdleCall call (test.budget);
            test.nowMs += c.elapsedMs;
            if (c.takenBefore)
                test.budget.overrunTaken();
            EXPECT_EQ (test.budget.mayOverrun(), c.mayOverrun);
            test.budget.overrunTaken();
            EXPECT_FALSE (test.budget.mayOverrun()) << "one a call";
        }
        const IdleCallBudget::IdleCall next (test.budget);
        EXPECT_TRUE (test.budget.mayOverrun()) << "a new call";
    }
}

TEST (IdleCallBudget, underATestsClockItIsNeverSpent)
{
    BudgetOnTestClock test;
    vandrelith::ManualUiClock clock;
    const IdleCallBudget::IdleCall call (test.budget);
    test.nowMs += 10000.0;
    EXPECT_FALSE (test.budget.isSpent());
    EXPECT_GT (test.budget.remainingMs(), 1.0e6);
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
