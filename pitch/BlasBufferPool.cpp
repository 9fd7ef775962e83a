#include "BlasBufferPool.h"

#include <cblas.h>

#include <atomic>
#include <vector>

#if defined(OPENBLAS_VERSION) && defined(__linux__)
  #include <dlfcn.h>

  #include <mutex>

namespace
{
/** The library's own pool functions, found past this program's definitions below. */
struct LibraryPool
{
    using Alloc = void* (*) (int);
    using Release = void (*) (void*);

    Alloc alloc = reinterpret_cast<Alloc> (dlsym (RTLD_NEXT, "blas_memory_alloc"));
    Release release = reinterpret_cast<Release> (dlsym (RTLD_NEXT, "blas_memory_free"));
};

const LibraryPool& libraryPool()
{
    static const LibraryPool pool;
    return pool;
}

std::mutex poolLock;                          // taken by inference threads around the library's search
std::atomic<unsigned long> guardedCalls { 0 }; // counted under the lock, read by the check below
} // namespace

// The library calls these through the dynamic linker, so these definitions stand in for its own:
// the search for a free buffer and its release happen under one lock. Products themselves still
// run side by side; only taking and giving back a buffer (a few instructions) takes turns.
extern "C" __attribute__ ((visibility ("default"))) void* blas_memory_alloc (int position)
{
    const auto& pool = libraryPool();
    const std::scoped_lock lock (poolLock);
    guardedCalls.fetch_add (1, std::memory_order_relaxed);
    return pool.alloc (position);
}

extern "C" __attribute__ ((visibility ("default"))) void blas_memory_free (void* buffer)
{
    const auto& pool = libraryPool();
    const std::scoped_lock lock (poolLock);
    pool.release (buffer);
}

namespace crepe_blas
{
bool blasBufferPoolIsThreadSafe() noexcept
{
    static const bool threadSafe = [] {
        if (openblas_get_parallel() != 0)
            return true; // a threaded build locks its pool itself
        if (libraryPool().alloc == nullptr || libraryPool().release == nullptr)
            return false;

        // A product too large for the small-matrix kernels takes a packing buffer from the pool.
        constexpr int n = 128;
        std::vector<float> a ((size_t) (n * n), 0.0f), b ((size_t) (n * n), 0.0f), c ((size_t) (n * n), 0.0f);
        const auto before = guardedCalls.load (std::memory_order_relaxed);
        cblas_sgemm (CblasRowMajor, CblasNoTrans, CblasNoTrans, n, n, n, 1.0f, a.data(), n, b.data(), n, 0.0f, c.data(), n);
        return guardedCalls.load (std::memory_order_relaxed) != before;
    }();
    return threadSafe;
}
} // namespace crepe_blas

#else

namespace crepe_blas
{
bool blasBufferPoolIsThreadSafe() noexcept
{
  #ifdef OPENBLAS_VERSION
    return openblas_get_parallel() != 0;
  #else
    return true;
  #endif
}
} // namespace crepe_blas

#endif
