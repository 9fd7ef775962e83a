#pragma once

#include <cstdint>

namespace rtinfer
{
/** Which backend runs a session's inferences. Only the caller's own backend (a BackendBase given to
    the handler) is built into this program. */
enum class InferenceBackend : std::int32_t
{
    CUSTOM = 0
};

/** How idle worker threads wait for the next job. */
enum class WaitStrategy : std::int32_t
{
    EXPONENTIAL_BACKOFF = 0, // spin, yield, then sleep in short steps
    BLOCKING = 1             // block on the work queue's semaphore
};
} // namespace rtinfer
