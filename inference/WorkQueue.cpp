// GCC 12 misreads the queue's bulk enqueue (a block index it cannot prove non-empty) as an overflow.
#if defined(__GNUC__) && ! defined(__clang__)
  #pragma GCC diagnostic ignored "-Wstringop-overflow"
#endif

#include "WorkQueue.h"

#include <iterator>
#include <vector>

namespace rtinfer
{
namespace
{
using Queue = moodycamel::ConcurrentQueue<InferenceData>;

// A few blocks to start with; every session reserves the room it needs when it is prepared.
constexpr std::size_t initial_capacity = 4 * Queue::BLOCK_SIZE;
} // namespace

WorkQueue::WorkQueue()
    : m_queue (initial_capacity)
{
}

moodycamel::ProducerToken WorkQueue::make_producer_token()
{
    return moodycamel::ProducerToken (m_queue);
}

void WorkQueue::reserve (moodycamel::ProducerToken& token, std::size_t in_flight)
{
    // An explicit producer reuses a block once every job in it has been taken. With room for one
    // block more than it can ever have queued, the block after its tail is always empty when it
    // needs it. Queue placeholders to make it take (or allocate) that many blocks now, then take
    // them back out. A worker that meets a placeholder gives its semaphore count back.
    const auto count = in_flight + Queue::BLOCK_SIZE;
    std::vector<InferenceData> placeholders (count);
    m_queue.enqueue_bulk (token, std::make_move_iterator (placeholders.begin()), count);

    std::size_t taken = 0;
    while (taken < count)
    {
        const auto got = m_queue.try_dequeue_bulk_from_producer (token, placeholders.begin(), count - taken);
        if (got == 0)
            break; // the rest went to workers
        taken += got;
    }
}

bool WorkQueue::try_enqueue (moodycamel::ProducerToken& token, InferenceData&& job) noexcept
{
    auto& queued = job.m_session->m_queued_jobs;
    queued.fetch_add (1, std::memory_order_seq_cst);
    if (! m_queue.try_enqueue (token, std::move (job)))
    {
        queued.fetch_sub (1, std::memory_order_seq_cst);
        return false;
    }
    m_jobs.signal();
    return true;
}

bool WorkQueue::take_wake_up() noexcept
{
    auto pending = m_wake_ups.load (std::memory_order_acquire);
    while (pending > 0)
        if (m_wake_ups.compare_exchange_weak (pending, pending - 1, std::memory_order_acq_rel))
            return true;
    return false;
}

void WorkQueue::wake_workers (std::size_t count)
{
    if (count == 0)
        return;
    m_wake_ups.fetch_add (count, std::memory_order_acq_rel);
    m_jobs.signal (static_cast<Semaphore::ssize_t> (count));
}

bool WorkQueue::take_job_after_claim (InferenceData& job)
{
    // A count taken while wake-ups are pending may be a job's; it stays in the semaphore for the
    // next wait, which finds it at once.
    if (take_wake_up())
        return false;

    // The count guarantees a real job is in the queue, though another consumer may hold the slot
    // it sits in for a moment: keep trying.
    while (! m_queue.try_dequeue (job))
        continue;

    if (job.m_session != nullptr)
        return true;

    // A placeholder: the count belonged to some real job, so hand it back.
    job = {};
    m_jobs.signal();
    return false;
}

bool WorkQueue::try_dequeue (InferenceData& job)
{
    return m_jobs.tryWait() && take_job_after_claim (job);
}

bool WorkQueue::wait_dequeue_timed (InferenceData& job, std::int64_t timeout_usecs)
{
    return m_jobs.wait (timeout_usecs) && take_job_after_claim (job);
}
} // namespace rtinfer
