#include "gui/toolkit/FrameUpdates.h"
#include "gui/toolkit/UiClock.h"

#include <gtest/gtest.h>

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
    CountingClient (FrameUpdates& updates, std::vector<int>* order = nullptr, int id = 0, double costMs = 0.0,
                     double* workClockMs = nullptr)
        : FrameUpdates::Client (updates), log (order), number (id), cost (costMs), workTime (workClockMs)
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
