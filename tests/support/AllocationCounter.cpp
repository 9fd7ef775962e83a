/*
 * Replaces the global operator new and delete and, outside sanitizer builds, malloc, calloc,
 * realloc and pthread_mutex_lock, so that calls made while a scope is alive are tallied before
 * being passed on. The flag and both tallies belong to the thread, so a scope has to be read on
 * the thread that opened it. The tallies just grow; a scope remembers where they stood and reports
 * the difference, which lets scopes nest.
 */
#include "AllocationCounter.h"

#include <atomic>
#include <cstdlib>
#include <new>

#if ! defined (__SANITIZE_ADDRESS__) && ! defined (__SANITIZE_THREAD__)
 // Left undefined in sanitizer builds, where the #if tests below read it as 0.
 #define VANDRELITH_COUNT_C_ALLOCATIONS_AND_LOCKS 1
 #include <dlfcn.h>
 #include <pthread.h>
#endif

namespace
{
thread_local bool counting = false;
thread_local std::size_t allocations = 0;
thread_local std::size_t locks = 0;

// Counts here just when malloc is not replaced; doing both would count one new twice. A size of 0
// asks for one byte, since malloc (0) may return null and that would look like a failure.
void* allocate (std::size_t size)
{
   #if ! VANDRELITH_COUNT_C_ALLOCATIONS_AND_LOCKS // else the malloc below counts it
    if (counting)
        ++allocations;
   #endif

    if (auto* p = std::malloc (size == 0 ? 1 : size))
        return p;

    throw std::bad_alloc();
}

void* allocateAligned (std::size_t size, std::align_val_t alignment)
{
    // Counted in all builds, because aligned_alloc is not among the replaced functions.
    if (counting)
        ++allocations;

    const auto a = static_cast<std::size_t> (alignment);
    // Rounds the size up to a multiple of the alignment: 20 bytes at 16 give 35 / 16 * 16 = 32.
    const auto rounded = ((size == 0 ? 1 : size) + a - 1) / a * a;
    if (auto* p = std::aligned_alloc (a, rounded))
        return p;

    throw std::bad_alloc();
}
} // namespace

ScopedAllocationCounter::ScopedAllocationCounter() noexcept
    : startCount (allocations), startLocks (locks), wasCounting (counting)
{
    counting = true;
}

// Puts back the earlier state instead of false, so an outer scope goes on counting.
ScopedAllocationCounter::~ScopedAllocationCounter() noexcept { counting = wasCounting; }

std::size_t ScopedAllocationCounter::count() const noexcept { return allocations - startCount; }

std::size_t ScopedAllocationCounter::lockCount() const noexcept { return locks - startLocks; }

void* operator new (std::size_t size) { return allocate (size); }
void* operator new[] (std::size_t size) { return allocate (size); }
void* operator new (std::size_t size, std::align_val_t a) { return allocateAligned (size, a); }
void* operator new[] (std::size_t size, std::align_val_t a) { return allocateAligned (size, a); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    try { return allocate (size); } catch (...) { return nullptr; }
}
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    try { return allocate (size); } catch (...) { return nullptr; }
}
// Plain free suits all the forms, as both malloc and aligned_alloc memory is released with it.
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }
void operator delete (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }

#if VANDRELITH_COUNT_C_ALLOCATIONS_AND_LOCKS
// The C library's own entry points, which the replacements below forward to.
extern "C" void* __libc_malloc (std::size_t);
extern "C" void* __libc_calloc (std::size_t, std::size_t);
extern "C" void* __libc_realloc (void*, std::size_t);

extern "C" void* malloc (std::size_t size) noexcept
{
    if (counting)
        ++allocations;
    return __libc_malloc (size);
}

extern "C" void* calloc (std::size_t count, std::size_t size) noexcept
{
    if (counting)
        ++allocations;
    return __libc_calloc (count, size);
}

extern "C" void* realloc (void* p, std::size_t size) noexcept
{
    if (counting)
        ++allocations;
    return __libc_realloc (p, size);
}

extern "C" int pthread_mutex_lock (pthread_mutex_t* mutex) noexcept
{
    using Lock = int (*) (pthread_mutex_t*);
    static std::atomic<Lock> real { nullptr };

    if (counting)
        ++locks;

    auto lock = real.load (std::memory_order_relaxed);
    if (lock == nullptr)
    {
        // RTLD_NEXT skips the replacement itself, which would otherwise call itself without end.
        // Threads racing here look up the same function, so relaxed order is enough.
        lock = reinterpret_cast<Lock> (dlsym (RTLD_NEXT, "pthread_mutex_lock"));
        real.store (lock, std::memory_order_relaxed);
    }
    return lock (mutex);
}
#endif
