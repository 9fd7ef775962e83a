#pragma once

// The semaphore header relies on the queue header's portability macros.
#include <concurrentqueue.h>
#include <lightweightsemaphore.h>

namespace rtinfer
{
/** Counting semaphore that spins briefly (10000 tries by default) before it blocks in the system. */
using Semaphore = moodycamel::LightweightSemaphore;
} // namespace rtinfer
