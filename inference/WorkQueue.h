#pragma once

#include "InferenceData.h"
#include "Semaphore.h"

#include <concurrentqueue/concurrentqueue.h>

#include <atomic>

#include <cstddef>
#include <cstdint>

namespace rtinfer
{
/** The process-wide queue of inference jobs: a lock-free queue plus a semaphore that counts the
    jobs in it, so idle workers can block.

    The queue starts small and grows only on preparation threads: reserve() gives a session's
    producer room for every job it can have in flight, after which try_enqueue from the audio thread
    never allocates (and a job that finds no room is refused, never blocked on). */
class WorkQueue
{
public:
    WorkQueue();

    WorkQueue (const WorkQueue&) = delete;
    WorkQueue& operator= (const WorkQueue&) = delete;

    /** A producer of its own for one session (preparation thread; allocates). */
    moodycamel::ProducerToken make_producer_token();

    /** Makes sure the producer can hold in_flight jobs at once without allocating (preparation thread). */
    void reserve (moodycamel::ProducerToken& token, std::size_t in_flight);

    /** Audio or worker thread: never allocates; false when there is no room. The job counts in
        its session's queued jobs until a worker takes it. */
    bool try_enqueue (moodycamel::ProducerToken& token, InferenceData&& job) noexcept;

    /** Takes a job if one is queued; never blocks. */
    bool try_dequeue (InferenceData& job);
    /** Waits at most timeout_usecs for a job. False without a job also when woken by wake_workers(). */
    bool wait_dequeue_timed (InferenceData& job, std::int64_t timeout_usecs);

    /** Wakes up to count waiting workers without a job, so they look at their exit requests now
        rather than at the end of their wait (preparation thread). A wake-up no worker takes is
        taken later by one, which then just waits again. */
    void wake_workers (std::size_t count);

    std::size_t size_approx() const noexcept { return m_queue.size_approx(); }

private:
    bool take_job_after_claim (InferenceData& job);
    bool take_wake_up() noexcept;

    moodycamel::ConcurrentQueue<InferenceData> m_queue;
    // One count per real job in m_queue. No spin phase before a worker sleeps: jobs come one per
    // hop (8 ms apart for the pitch model), so a spin of its usual 10000 tries almost never met a
    // job, yet every idle worker ran it again at each of its 5 ms wait-slices and after each job.
    // A job already queued is still taken without sleeping.
    Semaphore m_jobs { 0, 0 };
    // Counts of m_jobs given by wake_workers() rather than by jobs. Raised before its counts are
    // given and taken before any job, so a worker that finds none left always has a job to take.
    // Written by preparation threads and workers, read by workers.
    std::atomic<std::size_t> m_wake_ups { 0 };
};
} // namespace rtinfer
