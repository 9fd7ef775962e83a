#include "inference/WorkQueue.h"

#include "../support/AllocationCounter.h"
#include "FakeBackends.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

using namespace rtinfer;

namespace
{
struct Job
{
    Job() : config (fakes::make_stream_config (4)), processor (config) {}

    InferenceData make (WorkQueue& queue)
    {
        if (session == nullptr)
            session = std::make_shared<SessionElement> (7, processor, config, queue.make_producer_token());
        return InferenceData { session, std::make_shared<SessionElement::ThreadSafeStruct> (config.get_tensor_input_size(), config.get_tensor_output_size()), 0 };
    }

    InferenceConfig config;
    PrePostProcessor processor;
    std::shared_ptr<SessionElement> session;
};
} // namespace

TEST (WorkQueue, ReservedProducerTakesItsJobsWithoutAllocatingAndRefusesWhenFull)
{
    WorkQueue queue;
    auto token = queue.make_producer_token();
    queue.reserve (token, 8);

    InferenceData taken;
    EXPECT_FALSE (queue.try_dequeue (taken)); // the reservation left nothing behind

    Job job;
    std::vector<InferenceData> jobs;
    for (int i = 0; i < 200; ++i)
        jobs.push_back (job.make (queue));

    // Eight in flight at a time, for many rounds: the producer's blocks are reused, never added.
    {
        ScopedAllocationCounter allocations;
        for (int round = 0; round < 20; ++round)
        {
            for (int i = 0; i < 8; ++i)
                ASSERT_TRUE (queue.try_enqueue (token, InferenceData (jobs[static_cast<std::size_t> (i)])));
            for (int i = 0; i < 8; ++i)
                ASSERT_TRUE (queue.try_dequeue (taken));
            taken = {};
        }
        EXPECT_EQ (allocations.count(), 0u);
        EXPECT_EQ (allocations.lockCount(), 0u);
    }

    // Far more than reserved at once: refused rather than allocated, and nothing is lost.
    int accepted = 0;
    {
        ScopedAllocationCounter allocations;
        for (auto& j : jobs)
            accepted += queue.try_enqueue (token, InferenceData (j)) ? 1 : 0;
        EXPECT_EQ (allocations.count(), 0u);
        EXPECT_EQ (allocations.lockCount(), 0u);
    }
    EXPECT_GE (accepted, 8);
    EXPECT_LT (accepted, 200);

    int drained = 0;
    while (queue.try_dequeue (taken))
        ++drained;
    EXPECT_EQ (drained, accepted);
    EXPECT_FALSE (queue.wait_dequeue_timed (taken, 1000));
    EXPECT_EQ (job.session->m_queued_jobs.load(), 20 * 8 + accepted); // only a worker counts a job out
}

TEST (WorkQueue, AWakeUpEndsAWaitWithoutAJobAndNeverHidesOne)
{
    WorkQueue queue;
    auto token = queue.make_producer_token();
    queue.reserve (token, 4);

    // A worker asleep on an empty queue returns at once when woken, long before its wait ends.
    bool took = true;
    const auto start = std::chrono::steady_clock::now();
    std::thread worker ([&] {
        InferenceData job;
        took = queue.wait_dequeue_timed (job, 60 * 1000 * 1000);
    });
    std::this_thread::sleep_for (std::chrono::milliseconds (5));
    queue.wake_workers (1);
    worker.join();
    EXPECT_FALSE (took);
    EXPECT_LT (std::chrono::steady_clock::now() - start, std::chrono::seconds (30));

    // Wake-ups and jobs pending together: every wake-up ends one wait empty-handed, and every job
    // is still taken, each once.
    Job job;
    queue.wake_workers (3);
    for (int i = 0; i < 2; ++i)
        ASSERT_TRUE (queue.try_enqueue (token, job.make (queue)));

    int jobs = 0, wakeUps = 0;
    InferenceData taken;
    for (int i = 0; i < 5; ++i)
    {
        if (queue.wait_dequeue_timed (taken, 1000))
            ++jobs;
        else
            ++wakeUps;
    }
    EXPECT_EQ (jobs, 2);
    EXPECT_EQ (wakeUps, 3);
    EXPECT_FALSE (queue.wait_dequeue_timed (taken, 1000));
}
