#pragma once

#include <cstddef>

/** Counts heap allocations and mutex locks made by the calling thread while a scope is alive, through
    a replaced global operator new and, outside sanitizer builds (whose runtimes own these symbols),
    replaced malloc, calloc, realloc and pthread_mutex_lock, so that the framework's containers and
    locks are seen too. Use it around audio-thread code that must neither allocate nor lock. */
class ScopedAllocationCounter
{
public:
    ScopedAllocationCounter() noexcept;
    ~ScopedAllocationCounter() noexcept;

    /** Heap allocations so far. */
    std::size_t count() const noexcept;

    /** Mutex locks so far (always 0 in sanitizer builds). */
    std::size_t lockCount() const noexcept;

    ScopedAllocationCounter (const ScopedAllocationCounter&) = delete;
    ScopedAllocationCounter& operator= (const ScopedAllocationCounter&) = delete;

private:
    std::size_t startCount, startLocks;
    bool wasCounting;
};
