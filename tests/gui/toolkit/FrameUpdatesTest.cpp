#include "gui/toolkit/FramePacer.h"
#include "gui/toolkit/FrameUpdates.h"
#include "gui/toolkit/UiClock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

using vandrelith::FrameUpdates;
using vandrelith::ManualUiClock;

namespace
{
/** Counts its updates; each may take some time of its own on a work clock of the test's, so that
    what fits in a budget does not depend on how busy the machine is. */
struct CountingClient : FrameUpdates::Client
{
    CountingClient (FrameUpdates& frameUpdates, std::vector<int>* order = nullptr, int id = 0, double costMs = 0.0,
                     double* workClockMs = nullptr)
        : FrameUpdates::Client (frameUpdates), log (order), number (id), cost (costMs), workTime (workClockMs)
    {
    }

    void updateForFrame() override
    {
        ++updates;
        if (log != nullptr)
            log->push_back (number);
        if (workTime != nullptr)
            *workTime += cost;
    }

    std::vector<int>* log;
    int number;
    double cost;
    double* workTime;
    int updates = 0;
};
} // namespace

TEST (FrameUpdates, aClientUpdatesOnceOnTheFrameAfterAnyNumberOfChangesFromAnyThread)
{
    ManualUiClock clock;
    FrameUpdates updates;
    CountingClient client (updates), quiet (updates);

    std::thread automation ([&client] { for (int i = 0; i < 10000; ++i) client.markChanged(); });
    automation.join();
    EXPECT_EQ (client.updates, 0) << "nothing before the frame";

    clock.advance (ManualUiClock::frameMs);
    EXPECT_EQ (client.updates, 1);
    EXPECT_EQ (quiet.updates, 0) << "a client without changes is left alone";

    // Changes within the frame wait for the next one, however often frames are asked for.
    client.markChanged();
    updates.displayRefreshed();
    updates.displayRefreshed();
    EXPECT_EQ (client.updates, 1);
    clock.advance (ManualUiClock::frameMs);
    EXPECT_EQ (client.updates, 2);

    clock.advance (10 * ManualUiClock::frameMs);
    EXPECT_EQ (client.updates, 2) << "no change, no update";
}

TEST (FrameUpdates, whatTheFramesBudgetLeavesWaitsForTheNextFrameAndGoesFirstThere)
{
    ManualUiClock clock;
    double workTimeMs = 0.0;
    FrameUpdates updates (1.0, nullptr, nullptr, [&workTimeMs] { return workTimeMs; });
    std::vector<int> order;
    std::vector<std::unique_ptr<CountingClient>> clients;
    for (int i = 0; i < 4; ++i)
        clients.push_back (std::make_unique<CountingClient> (updates, &order, i, 0.6, &workTimeMs));

    for (auto& client : clients)
        client->markChanged();
    clock.advance (ManualUiClock::frameMs);
    EXPECT_EQ (order, (std::vector<int> { 0, 1 })) << "the budget of 1 ms is spent after two updates of 0.6 ms";

    clients[0]->markChanged(); // changed again: goes after those still waiting
    clock.advance (ManualUiClock::frameMs);
    EXPECT_EQ (order, (std::vector<int> { 0, 1, 2, 3 }));
    clock.advance (ManualUiClock::frameMs);
    EXPECT_EQ (order, (std::vector<int> { 0, 1, 2, 3, 0 }));

    // A client that goes away while it waits is simply left out.
    for (auto& client : clients)
        client->markChanged();
    clients.erase (clients.begin());
    clock.advance (3 * ManualUiClock::frameMs);
    EXPECT_EQ (order.size(), 8u);
}

TEST (FrameUpdates, aFrameWaitsUntilTheMessageThreadHasHadItsIdleShareSinceThePreviousOne)
{
    // A host keeps running its idle call while messages wait: frames whose work (their paints, in
    // real time) keeps the thread busy must leave it idle between them, or one idle call runs frame
    // after frame.
    const auto dueAfter30Ms = 30.0 / FrameUpdates::threadShare;
    const struct
    {
        const char* what;
        double workMs, sinceLastFrameMs;
        bool runs;
    } cases[] = {
        { "a light frame: the next at the display's pace", 3.0, 16.0, true },
        { "30 ms of work: not before the thread had its idle share", 30.0, dueAfter30Ms - 2.0, false },
        { "30 ms of work: once it had it (and the updates' own time, which a sanitizer makes felt)", 30.0, dueAfter30Ms + 2.0, true },
        { "a frame that took a second: a quarter of a second later at the most", 1000.0, FrameUpdates::longestBusyGapMs, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        vandrelith::FramePacer::shared().reset();
        double workDoneMs = 500.0;
        FrameUpdates updates (FrameUpdates::defaultBudgetMs, nullptr, nullptr, juce::Time::getMillisecondCounterHiRes,
                              [&workDoneMs] { return workDoneMs; });
        CountingClient client (updates);

        client.markChanged();
        updates.runFrame (10000.0);
        ASSERT_EQ (client.updates, 1);

        workDoneMs += c.workMs;
        client.markChanged();
        updates.runFrame (10000.0 + c.sinceLastFrameMs);
        EXPECT_EQ (client.updates == 2, c.runs);
    }

    // Under a test's clock frames come as the test drives them, whatever the thread did meanwhile.
    ManualUiClock clock;
    double workDoneMs = 0.0;
    FrameUpdates updates (FrameUpdates::defaultBudgetMs, nullptr, nullptr, juce::Time::getMillisecondCounterHiRes,
                          [&workDoneMs] { return workDoneMs; });
    CountingClient client (updates);
    client.markChanged();
    clock.advance (ManualUiClock::frameMs);
    workDoneMs += 100.0;
    client.markChanged();
    clock.advance (ManualUiClock::frameMs);
    EXPECT_EQ (client.updates, 2);
}

TEST (FrameUpdates, underATestsClockEveryFrameRunsAllItsUpdatesHoweverSlowlyTheyRun)
{
    // A sanitizer or a busy machine makes updates slow in real time: a test that moves its clock one
    // frame still sees every view updated.
    struct SlowClient : FrameUpdates::Client
    {
        void updateForFrame() override
        {
            std::this_thread::sleep_for (std::chrono::milliseconds (4));
            ++updates;
        }
        int updates = 0;
    };

    ManualUiClock clock;
    std::vector<std::unique_ptr<SlowClient>> clients;
    for (int i = 0; i < 4; ++i)
        clients.push_back (std::make_unique<SlowClient>());
    for (auto& client : clients)
        client->markChanged();

    clock.advance (ManualUiClock::frameMs);
    for (auto& client : clients)
        EXPECT_EQ (client->updates, 1);
}
