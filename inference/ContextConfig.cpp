/*
 * Halves the machine's hardware threads for the pool's default size, so 8 give 4 and an unknown
 * count of 0 gives 1, and holds one process-wide log level.
 */
#include "ContextConfig.h"

#include "InferenceConfig.h"

#include <atomic>
#include <thread>

namespace rtinfer
{
namespace
{
// Written on preparation threads, read anywhere.
std::atomic<int> log_level { 3 };
} // namespace

unsigned default_num_threads() noexcept
{
    return default_parallel_processors (std::thread::hardware_concurrency());
}

int runtime_log_level() noexcept { return log_level.load (std::memory_order_relaxed); }

void set_runtime_log_level (int level) noexcept { log_level.store (level, std::memory_order_relaxed); }
} // namespace rtinfer
