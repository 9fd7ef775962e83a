#include "BlasBufferPool.h"

#include <cblas.h>

#include <atomic>
#include <vector>

#ifdef OPENBLAS_VERSION
  #include <mutex>

// The library's own pool functions, under the names the linker gives them when it leads their
// callers to the functions below.
extern "C" void* __real_blas_memory_alloc (int position);
extern "C" void __real_blas_memory_free (void* buffer);

namespace
{
std::mutex poolLock;                          // taken by inference threads around the library's search
std::atomic<unsigned long> guardedCalls { 0 }; // counted under the lock, read by the check below
} // namespace

// Every call of the library's products to its pool comes here: the search for a free buffer and its
// release happen under one lock. Products themselves still run side by side; only taking and giving
// back a buffer (a few instructions) takes turns.
extern "C" void* __wrap_blas_memory_alloc (int position)
{
    const std::scoped_lock lock (poolLock);
    guardedCalls.fetch_add (1, std::memory_order_relaxed);
    return __real_blas_memory_alloc (position);
}

extern "C" void __wrap_blas_memory_free (void* buffer)
{
    const std::scoped_lock lock (poolLock);
    __real_blas_memory_free (buffer);
}

namespace crepe_blas
{
bool blasBufferPoolIsThreadSafe() noexcept
{
    static const bool threadSafe = [] {
        if (openblas_get_parallel() != 0)
            return true; // a threaded build locks its pool itself

        // A product too large for the small-matrix kernels takes a packing buffer from the pool; a
        // library whose products call their pool directly (a shared copy) goes past the lock.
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
bool blasBufferPoolIsThreadSafe() noexcept { return true; }
} // namespace crepe_blas

#endif
