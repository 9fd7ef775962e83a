#pragma once

#include "HighPriorityThread.h"
#include "InferenceBackend.h"
#include "InferenceData.h"

#include <atomic>
#include <memory>
#include <vector>

namespace rtinfer
{
class WorkQueue;

/** A worker of the shared pool: takes jobs from the global queue and runs the session's backend on
    them. It waits by blocking on the queue (woken by a job, or by the pool when it asks the worker
    to exit) or by spinning, yielding and short sleeps. */
class InferenceThread : public HighPriorityThread
{
public:
    InferenceThread (WorkQueue& next_inference, WaitStrategy wait_strategy);
    ~InferenceThread() override;

    struct BackoffSteps
    {
        int tries;
        int spins;
    };

    void run_loop() { run(); }
    void run_loop_blocking();
    /** Returns once one job was processed or an exit is requested. */
    void exponential_backoff (BackoffSteps steps);
    /** Processes one job if one is queued; never blocks. */
    bool execute();

    void process_dequeued_inference();
    void do_inference (const std::shared_ptr<SessionElement>& session, SessionElement::ThreadSafeStruct& slot, std::uint64_t epoch);
    static void inference (const std::shared_ptr<SessionElement>& session, std::vector<BufferF>& input, std::vector<BufferF>& output);

    static int get_num_active_threads() noexcept { return s_num_active_threads.load (std::memory_order_acquire); }

    /** How long a blocked worker waits before it looks at its exit request again, unless woken
        sooner. The pool wakes its workers when it asks them to exit, so this is only a backstop:
        a short slice woke every idle worker two hundred times a second for nothing. */
    static constexpr std::int64_t blocking_wait_usecs = 100000;

protected:
    void run() override;

private:
    static inline std::atomic<int> s_num_active_threads { 0 }; // counted by workers, read anywhere

    WorkQueue& m_next_inference;
    InferenceData m_inference_data;
    const WaitStrategy m_wait_strategy;
};
} // namespace rtinfer
