/*
 * Checks a helper that prepares items ahead on several threads while the calling thread finishes
 * them in order. The first test runs it with different counts, helpers and windows and records
 * which thread did what and when. The second lets a finish throw and checks that the exception
 * reaches the caller while most items are still unprepared.
 */
#include "presets/ReadAhead.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <stdexcept>
#include <thread>

using plain_preset_manager::presets::prepareAheadAndFinishInOrder;

TEST (ReadAhead, finishesEveryItemOnceInOrderOnTheCallingThreadWithinTheWindow)
{
    struct Case
    {
        size_t count;
        int helpers;
        size_t window;
    };

    // Covers no items at all, no helpers, where the caller has to prepare everything itself, and a
    // window of one shared by three helpers.
    for (const auto& c : { Case { 0, 3, 4 }, Case { 1, 0, 1 }, Case { 100, 0, 8 }, Case { 100, 3, 1 }, Case { 2000, 3, 64 } })
    {
        SCOPED_TRACE (testing::Message() << c.count << " items, " << c.helpers << " helpers, window " << c.window);
        const auto caller = std::this_thread::get_id();
        std::atomic<size_t> prepared { 0 };
        std::atomic<bool> preparedTooEarly { false };
        // Needs no lock, unlike the set of preparing threads, because finishing happens on the
        // calling thread only.
        std::vector<size_t> finishedOrder;
        std::set<std::thread::id> preparingThreads;
        std::mutex threadsLock;
        // Bounds how far preparing may run ahead. With a window of 4 and no finish counted yet,
        // items 0 to 4 pass and item 5 sets the flag.
        std::atomic<size_t> finishesStarted { 0 };

        prepareAheadAndFinishInOrder<size_t> (
            c.count, c.helpers, c.window,
            [&] (size_t item)
            {
                {
                    const std::scoped_lock held (threadsLock);
                    preparingThreads.insert (std::this_thread::get_id());
                }
                ++prepared;
                // Not before the item `window` places earlier is being finished.
                if (item > finishesStarted.load() + c.window)
                    preparedTooEarly = true;
                return item * 10;
            },
            [&] (size_t item, size_t&& value)
            {
                ++finishesStarted;
                EXPECT_EQ (std::this_thread::get_id(), caller);
                EXPECT_EQ (value, item * 10);
                finishedOrder.push_back (item);
            });

        // Stops here on a wrong size, since the loop below indexes up to the count.
        ASSERT_EQ (finishedOrder.size(), c.count);
        for (size_t i = 0; i < c.count; ++i)
            EXPECT_EQ (finishedOrder[i], i);
        EXPECT_EQ (prepared.load(), c.count) << "each item is prepared once";
        EXPECT_FALSE (preparedTooEarly.load()) << "no more than the window waits prepared";
        if (c.helpers == 0 && c.count > 0)
            EXPECT_EQ (preparingThreads, std::set<std::thread::id> { caller });
    }
}

TEST (ReadAhead, aFailingFinishStopsTheHelpersAndReachesTheCaller)
{
    std::atomic<size_t> prepared { 0 };
    const auto run = [&]
    {
        prepareAheadAndFinishInOrder<int> (
            10000, 3, 16,
            [&] (size_t) { ++prepared; return 0; },
            [] (size_t item, int&&)
            {
                if (item == 100)
                    throw std::runtime_error ("out of memory, say");
            });
    };

    EXPECT_THROW (run(), std::runtime_error);
    // With a window of 16, preparing can't be far past item 116 when item 100 fails.
    EXPECT_LT (prepared.load(), (size_t) 10000) << "the helpers stopped instead of reading on";
}
