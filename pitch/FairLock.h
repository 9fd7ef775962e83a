#pragma once

#include <concurrentqueue/concurrentqueue.h> // portability macros the semaphore header relies on
#include <concurrentqueue/lightweightsemaphore.h>

#include <array>
#include <atomic>
#include <cstdint>

/** A lock that serves its waiters in the order they came and wakes only the next one when it is
    released. A plain mutex lets a thread that comes late overtake one that was woken, so under a
    steady queue of short turns a waiter can be passed over again and again; here the longest wait
    is one turn per thread ahead. At most maxWaiters threads may wait at once. Not for the audio
    thread: lock() sleeps. */
class FairLock
{
public:
    static constexpr std::uint32_t maxWaiters = 256;

    FairLock() = default;
    FairLock (const FairLock&) = delete;
    FairLock& operator= (const FairLock&) = delete;

    void lock() noexcept
    {
        // One atomic step takes a ticket and sees whether it is already being served, so the
        // releasing thread (which looks at the tickets taken in one atomic step too) wakes exactly
        // the waiters that went to sleep.
        const auto before = state.fetch_add (ticketUnit, std::memory_order_acquire);
        const auto ticket = ticketOf (before);
        if (ticket != servingOf (before))
            turns[ticket % maxWaiters].wait();
    }

    void unlock() noexcept
    {
        // The served half wraps without carrying into the tickets.
        auto before = state.load (std::memory_order_relaxed);
        while (! state.compare_exchange_weak (before, (before & ticketMask) | (std::uint32_t) (servingOf (before) + 1),
                                              std::memory_order_release, std::memory_order_relaxed))
            continue;

        const auto next = (std::uint32_t) (servingOf (before) + 1);
        if (ticketOf (before) != next) // someone took that ticket and sleeps on it
            turns[next % maxWaiters].signal();
    }

    /** Threads holding or waiting for the lock (any thread; changes at once). */
    std::uint32_t getNumHoldersAndWaiters() const noexcept
    {
        const auto now = state.load (std::memory_order_relaxed);
        return ticketOf (now) - servingOf (now);
    }

private:
    // Tickets taken in the upper half, the ticket being served in the lower; both wrap around.
    static constexpr std::uint64_t ticketUnit = std::uint64_t { 1 } << 32;
    static constexpr std::uint64_t ticketMask = ~std::uint64_t { 0xffffffffu };
    static std::uint32_t ticketOf (std::uint64_t s) noexcept { return (std::uint32_t) (s >> 32); }
    static std::uint32_t servingOf (std::uint64_t s) noexcept { return (std::uint32_t) s; }

    std::atomic<std::uint64_t> state { 0 };
    std::array<moodycamel::LightweightSemaphore, maxWaiters> turns {};
};
