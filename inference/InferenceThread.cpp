#include "InferenceThread.h"

#include "WorkQueue.h"

#include <chrono>
#include <pthread.h>
#include <sched.h>

#if defined(__x86_64__) || defined(__i386__)
  #include <immintrin.h>
#endif

namespace rtinfer
{
namespace
{
inline void pause_hint() noexcept
{
#if defined(__x86_64__) || defined(__i386__)
    _mm_pause();
#elif defined(__aarch64__)
    asm volatile ("yield");
#endif
}
} // namespace

InferenceThread::InferenceThread (WorkQueue& next_inference, WaitStrategy wait_strategy)
    : m_next_inference (next_inference), m_wait_strategy (wait_strategy)
{
}

InferenceThread::~InferenceThread()
{
    // run() is ours: the thread must end before this part of the object goes.
    stop();
}

void InferenceThread::run()
{
#if defined(__linux__)
    // Named so a profiler or a host's thread list can tell the pool from the host's own threads.
    pthread_setname_np (pthread_self(), "rtinfer worker");
#endif
    s_num_active_threads.fetch_add (1, std::memory_order_acq_rel);

    if (m_wait_strategy == WaitStrategy::BLOCKING)
        run_loop_blocking();
    else
        while (! should_exit())
            exponential_backoff ({ 4, 32 });

    s_num_active_threads.fetch_sub (1, std::memory_order_acq_rel);
}

void InferenceThread::run_loop_blocking()
{
    while (! should_exit())
        if (m_next_inference.wait_dequeue_timed (m_inference_data, blocking_wait_usecs))
            process_dequeued_inference();
}

void InferenceThread::exponential_backoff (BackoffSteps steps)
{
    for (int i = 0; i < steps.tries; ++i)
    {
        if (should_exit() || execute())
            return;
    }

    for (int i = 0; i < steps.spins; ++i)
    {
        if (should_exit() || execute())
            return;
        pause_hint();
        pause_hint();
    }

    while (! should_exit())
    {
        if (execute())
            return;
        sched_yield();
        std::this_thread::sleep_for (std::chrono::microseconds (100));
    }
}

bool InferenceThread::execute()
{
    if (! m_next_inference.try_dequeue (m_inference_data))
        return false;
    process_dequeued_inference();
    return true;
}

void InferenceThread::process_dequeued_inference()
{
    auto& session = m_inference_data.m_session;
    auto& slot = *m_inference_data.m_thread_safe_struct;
    const auto epoch = m_inference_data.m_epoch;

    // Counting ourselves in before looking at the flags pairs with the drain, which clears the
    // flags before it waits for this count to reach zero: either the drain waits for us, or we
    // see that the session was reset, prepared again or closed and leave the slot alone.
    session->m_active_inferences.fetch_add (1, std::memory_order_seq_cst);
    session->m_queued_jobs.fetch_sub (1, std::memory_order_seq_cst);

    const bool current = session->m_initialized.load (std::memory_order_seq_cst)
                         && session->m_epoch.load (std::memory_order_seq_cst) == epoch;
    if (current)
    {
        if (session->m_stateful || slot.m_generation == session->m_generation.load (std::memory_order_acquire))
            do_inference (session, slot, epoch);
        else
            session->mark_complete (slot); // stale after a non-blocking reset: the audio thread reclaims it
    }

    session->m_active_inferences.fetch_sub (1, std::memory_order_seq_cst);
    m_inference_data = {}; // never keep a closed session alive
}

void InferenceThread::do_inference (const std::shared_ptr<SessionElement>& session, SessionElement::ThreadSafeStruct& slot, std::uint64_t epoch)
{
    const auto backend = session->m_current_backend.load (std::memory_order_relaxed);
    session->m_pp_processor.before_inference (slot.m_tensor_input_data, backend);
    if (backend == InferenceBackend::CUSTOM)
        inference (session, slot.m_tensor_input_data, slot.m_tensor_output_data);
    session->m_pp_processor.after_inference (slot.m_tensor_output_data, backend);
    session->mark_complete (slot);

    if (! session->m_stateful)
        return;

    // The next pending inference of a stateful model may run only now that this one is done.
    session->release_dispatch();
    if (auto next = session->try_acquire_next_dispatch())
    {
        if (! m_next_inference.try_enqueue (session->m_queue_token, InferenceData { session, next, epoch }))
        {
            session->complete_with_zeros (*next);
            session->release_dispatch();
        }
    }
}

void InferenceThread::inference (const std::shared_ptr<SessionElement>& session, std::vector<BufferF>& input, std::vector<BufferF>& output)
{
    session->m_custom_backend->process (input, output, session);
}
} // namespace rtinfer
