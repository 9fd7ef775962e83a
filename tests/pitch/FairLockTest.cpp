#include "pitch/FairLock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

TEST (FairLock, WaitersAreServedInTheOrderTheyCame)
{
    FairLock lock;
    lock.lock();

    // Each waiter comes only once the one before it holds its ticket, so the order of arrival is
    // known; then every turn must go to the next in that order.
    constexpr int waiters = 6;
    std::vector<int> served;
    std::vector<std::thread> threads;
    for (int w = 0; w < waiters; ++w)
    {
        threads.emplace_back ([&, w] {
            lock.lock();
            served.push_back (w);
            lock.unlock();
        });
        while (lock.getNumHoldersAndWaiters() < (std::uint32_t) w + 2)
            std::this_thread::yield();
    }

    lock.unlock();
    for (auto& thread : threads)
        thread.join();

    EXPECT_EQ (served, (std::vector<int> { 0, 1, 2, 3, 4, 5 }));
}

TEST (FairLock, KeepsEveryTurnToItself)
{
    FairLock lock;
    constexpr int threads = 4, turns = 5000;
    long counter = 0; // guarded by the lock only
    std::atomic<int> inside { 0 }, most { 0 };

    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back ([&] {
            for (int i = 0; i < turns; ++i)
            {
                const std::scoped_lock turn (lock);
                const auto now = inside.fetch_add (1) + 1;
                if (now > most.load())
                    most.store (now);
                ++counter;
                inside.fetch_sub (1);
            }
        });
    for (auto& worker : workers)
        worker.join();

    EXPECT_EQ (counter, (long) threads * turns);
    EXPECT_EQ (most.load(), 1);
}
