#pragma once

// The semaphore header relies on the queue header's portability macros.
#include <concurrentqueue/concurrentqueue.h>
#include <concurrentqueue/lightweightsemaphore.h>

namespace rtinfer
{
/** Counting semaphore that spins briefly (10000 tries by default) before it blocks in the system. */
using Semaphore = moodycamel::LightweightSemaphore;
} // namespace rtinfer
