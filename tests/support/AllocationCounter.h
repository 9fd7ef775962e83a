#pragma once

#include <cstddef>

/** Counts heap allocations made by the calling thread while a scope is alive, through a replaced
    global operator new. Use it around audio-thread code that must not allocate. */
class ScopedAllocationCounter
{
public:
    ScopedAllocationCounter() noexcept;
    ~ScopedAllocationCounter() noexcept;

    std::size_t count() const noexcept;

    ScopedAllocationCounter (const ScopedAllocationCounter&) = delete;
    ScopedAllocationCounter& operator= (const ScopedAllocationCounter&) = delete;

private:
    std::size_t startCount;
    bool wasCounting;
};
