#pragma once

#include <cstddef>
#include <new>

namespace crepe_blas
{
/** Allocator whose blocks start on a cache line. The BLAS library's small-matrix kernels read and
    write whole vectors from the start of a row, and run about a fifth slower on rows that straddle
    two lines; the default allocator aligns large blocks to 16 bytes only. */
template <typename T>
struct CacheLineAllocator
{
    using value_type = T;
    static constexpr std::size_t kAlignment = 64;

    CacheLineAllocator() = default;
    template <typename U>
    CacheLineAllocator (const CacheLineAllocator<U>&) noexcept {}

    T* allocate (std::size_t n) { return static_cast<T*> (::operator new (n * sizeof (T), std::align_val_t { kAlignment })); }
    void deallocate (T* p, std::size_t) noexcept { ::operator delete (p, std::align_val_t { kAlignment }); }

    template <typename U>
    bool operator== (const CacheLineAllocator<U>&) const noexcept { return true; }
};
} // namespace crepe_blas
