#include "Context.h"

#include <algorithm>
#include <thread>

namespace rtinfer
{
WorkQueue Context::m_next_inference;
ContextConfig Context::m_context_config;
std::vector<std::shared_ptr<SessionElement>> Context::m_sessions;
std::vector<std::unique_ptr<InferenceThread>> Context::m_thread_pool;
std::shared_ptr<Context> Context::m_context;
std::atomic<unsigned> Context::m_next_id { 0 };
std::atomic<int> Context::m_active_sessions { 0 };
std::atomic<std::size_t> Context::m_pool_size { 0 };
std::recursive_mutex Context::m_lifecycle_mutex;

namespace
{
constexpr auto start_poll_interval = std::chrono::microseconds (50);

// A machine that reports no hardware threads still needs one worker.
unsigned usable_thread_count (unsigned requested) noexcept { return std::max (1u, requested); }
} // namespace

Context::Context (const ContextConfig& context_config)
{
    m_context_config = context_config;
    m_context_config.num_threads = usable_thread_count (context_config.num_threads);
    new_num_threads (m_context_config.num_threads);
}

// --- life of the singleton and of the pool ------------------------------------------------

std::shared_ptr<Context> Context::get_instance (const ContextConfig& context_config)
{
    std::scoped_lock lock (m_lifecycle_mutex);

    if (m_context != nullptr)
    {
        set_runtime_log_level (std::min (runtime_log_level(), context_config.log_level));
        // Version texts are compared by nothing: every build of this program carries the same one.
        if (context_config.num_threads != 0 && context_config.num_threads < m_thread_pool.size())
        {
            new_num_threads (context_config.num_threads);
            m_context_config.num_threads = context_config.num_threads;
        }
        return m_context;
    }

    set_runtime_log_level (context_config.log_level);
    m_context = std::shared_ptr<Context> (new Context (context_config));
    return m_context;
}

std::shared_ptr<SessionElement> Context::create_session (PrePostProcessor& pp_processor, InferenceConfig& inference_config,
                                                         BackendBase* custom_backend)
{
    std::scoped_lock lock (m_lifecycle_mutex);

    const auto session_id = get_available_session_id();

    // Another instance may have closed the last session since this caller looked up the context.
    if (m_thread_pool.empty())
        new_num_threads (usable_thread_count (m_context_config.num_threads));

    if (! m_thread_pool.empty() && m_thread_pool.size() < inference_config.num_parallel_processors)
        inference_config.num_parallel_processors = static_cast<unsigned> (m_thread_pool.size());

    auto session = std::make_shared<SessionElement> (session_id, pp_processor, inference_config, m_next_inference.make_producer_token());

    if (custom_backend != nullptr)
    {
        custom_backend->prepare();
        session->m_custom_backend = custom_backend;
    }

    m_sessions.push_back (session);
    return session;
}

void Context::stop_serving (const std::shared_ptr<SessionElement>& session)
{
    session->m_initialized.store (false, std::memory_order_seq_cst);
    session->m_epoch.fetch_add (1, std::memory_order_seq_cst);
    drain_inference_queue (session);
}

void Context::prepare_session (const std::shared_ptr<SessionElement>& session, const HostConfig& host_config,
                               const std::vector<std::int64_t>& custom_latency)
{
    std::scoped_lock lock (m_lifecycle_mutex);

    stop_serving (session);
    session->prepare (host_config, custom_latency);
    m_next_inference.reserve (session->m_queue_token, session->m_num_structs);

    if (m_thread_pool.empty())
        new_num_threads (usable_thread_count (m_context_config.num_threads));
    start_thread_pool();

    session->m_initialized.store (true, std::memory_order_seq_cst);
}

void Context::release_session (const std::shared_ptr<SessionElement>& session)
{
    std::scoped_lock lock (m_lifecycle_mutex);

    stop_serving (session);

    const auto it = std::find (m_sessions.begin(), m_sessions.end(), session);
    if (it == m_sessions.end())
        return;
    m_sessions.erase (it);
    m_active_sessions.fetch_sub (1, std::memory_order_acq_rel);

    if (m_sessions.empty())
    {
        release_thread_pool();
        release_instance();
    }
}

void Context::release_instance()
{
    std::scoped_lock lock (m_lifecycle_mutex);
    m_context.reset();
}

void Context::drain_inference_queue (const std::shared_ptr<SessionElement>& session)
{
    // The session no longer serves (flag and epoch changed), so workers pass its queued jobs by
    // without touching them; wait until they have, and until its running inferences are done. The
    // queued count goes down only after the running count went up, so reading it first never
    // misses a job in between.
    for (;;)
    {
        const auto queued = session->m_queued_jobs.load (std::memory_order_seq_cst);
        const auto running = session->m_active_inferences.load (std::memory_order_seq_cst);
        if (queued == 0 && running == 0)
            return;
        std::this_thread::sleep_for (start_poll_interval);
    }
}

void Context::new_num_threads (unsigned num_threads)
{
    std::scoped_lock lock (m_lifecycle_mutex);

    while (m_thread_pool.size() < num_threads)
        m_thread_pool.push_back (make_inference_thread());

    if (m_thread_pool.size() > num_threads)
    {
        // Ask every leaving worker first, then wake the whole pool: a worker that stays just
        // waits again, and one that leaves sees its request now rather than at its wait's end.
        for (auto worker = m_thread_pool.begin() + num_threads; worker != m_thread_pool.end(); ++worker)
            (*worker)->request_exit();
        m_next_inference.wake_workers (m_thread_pool.size());
    }

    while (m_thread_pool.size() > num_threads)
    {
        auto& worker = m_thread_pool.back();
        worker->stop(); // a worker in the middle of an inference finishes it first
        while (worker->is_running())
            std::this_thread::sleep_for (start_poll_interval);
        m_thread_pool.pop_back();
    }

    m_pool_size.store (m_thread_pool.size(), std::memory_order_release);
}

void Context::start_thread_pool()
{
    std::scoped_lock lock (m_lifecycle_mutex);

    for (auto& worker : m_thread_pool)
    {
        if (worker->is_running())
            continue;
        worker->start();
        while (! worker->is_running())
            std::this_thread::sleep_for (start_poll_interval);
    }
}

void Context::release_thread_pool()
{
    std::scoped_lock lock (m_lifecycle_mutex);

    // Ask every worker first and wake them all, so none sleeps out its wait before it leaves.
    for (auto& worker : m_thread_pool)
        worker->request_exit();
    m_next_inference.wake_workers (m_thread_pool.size());
    m_thread_pool.clear();
    m_pool_size.store (0, std::memory_order_release);
}

std::unique_ptr<InferenceThread> Context::make_inference_thread()
{
    return std::make_unique<InferenceThread> (m_next_inference, m_context_config.wait_strategy);
}

int Context::get_available_session_id()
{
    m_active_sessions.fetch_add (1, std::memory_order_acq_rel);
    return static_cast<int> (m_next_id.fetch_add (1, std::memory_order_acq_rel) + 1);
}

std::size_t Context::get_num_sessions()
{
    std::scoped_lock lock (m_lifecycle_mutex);
    return m_sessions.size();
}

std::vector<std::shared_ptr<SessionElement>> Context::get_sessions()
{
    std::scoped_lock lock (m_lifecycle_mutex);
    return m_sessions;
}

int Context::get_num_inference_threads() noexcept
{
    return InferenceThread::get_num_active_threads();
}

bool Context::has_inference_threads() noexcept
{
    return m_pool_size.load (std::memory_order_acquire) > 0 || InferenceThread::get_num_active_threads() > 0;
}

// --- submitting --------------------------------------------------------------------------

void Context::new_data_submitted (const std::shared_ptr<SessionElement>& session)
{
    reclaim_stale_structs (session);

    const auto& spec = session->m_inference_config.m_processing_spec;
    const auto& in_size = spec.preprocess_input_size;
    bool any_streamed = false;
    for (const auto size : in_size)
        any_streamed = any_streamed || size != 0;
    if (! any_streamed || session->m_send_buffers.size() != in_size.size())
        return; // nothing here paces the model, or the session was never prepared

    for (;;)
    {
        for (std::size_t i = 0; i < in_size.size() && i < session->m_send_buffers.size(); ++i)
        {
            if (in_size[i] == 0)
                continue;
            const auto& ring = session->m_send_buffers[i];
            if (ring.get_num_channels() == 0)
                return;
            for (std::size_t c = 0; c < ring.get_num_channels(); ++c)
                if (ring.get_available_samples (c) < in_size[i])
                    return;
        }

        // Every slot busy: drop the hop (zeros in its place) so the output stays in step with the
        // input, and keep going until less than a hop is left, or the send ring would overflow.
        if (! pre_process (session))
            drop_hop (*session);
    }
}

void Context::drop_hop (SessionElement& session) noexcept
{
    session.m_dropped_hop_count.store (session.m_dropped_hop_count.load (std::memory_order_relaxed) + 1, std::memory_order_relaxed);

    const auto& spec = session.m_inference_config.m_processing_spec;
    for (std::size_t i = 0; i < session.m_send_buffers.size() && i < spec.preprocess_input_size.size(); ++i)
    {
        auto& ring = session.m_send_buffers[i];
        for (std::size_t c = 0; c < ring.get_num_channels(); ++c)
            for (std::size_t k = 0; k < spec.preprocess_input_size[i]; ++k)
                ring.pop_sample (c);
    }

    // The zeros belong after the results still in flight, so they wait their turn in the
    // collection order rather than jumping ahead in the receive rings.
    auto& order = session.m_time_stamps;
    if (order.empty() || order.size() == order.capacity())
        push_dropped_zeros (session, 1);
    else if (order.front().m_dropped_hops > 0)
        ++order.front().m_dropped_hops;
    else
        order.insert (order.begin(), SessionElement::PendingResult { 0, 1 });
}

namespace
{
// Pushes into a receive ring; when it is full, the oldest sample goes. If the host is still owed
// a discard for that output, the lost sample pays it: it is the one the discard would have taken.
void push_or_pay_missing (RingBuffer& ring, std::uint64_t& missing, float sample) noexcept
{
    const auto full = ring.get_available_samples (0) >= ring.get_capacity();
    if (full && missing > 0)
    {
        for (std::size_t c = 0; c < ring.get_num_channels(); ++c)
            ring.pop_sample (c);
        --missing;
    }
    for (std::size_t c = 0; c < ring.get_num_channels(); ++c)
        ring.push_sample (c, sample);
}
} // namespace

void Context::push_dropped_zeros (SessionElement& session, std::size_t hops) noexcept
{
    const auto& out_size = session.m_inference_config.m_processing_spec.postprocess_output_size;
    for (std::size_t j = 0; j < session.m_receive_buffers.size() && j < out_size.size(); ++j)
    {
        auto& ring = session.m_receive_buffers[j];
        if (ring.get_num_channels() == 0)
            continue;
        auto& missing = session.m_missing_samples[j];
        for (std::size_t k = 0; k < hops * out_size[j]; ++k)
            push_or_pay_missing (ring, missing, 0.0f);
    }
}

void Context::make_room_for_hop (SessionElement& session) noexcept
{
    const auto& out_size = session.m_inference_config.m_processing_spec.postprocess_output_size;
    for (std::size_t j = 0; j < session.m_receive_buffers.size() && j < out_size.size(); ++j)
    {
        auto& ring = session.m_receive_buffers[j];
        auto& missing = session.m_missing_samples[j];
        while (missing > 0 && ring.get_available_samples (0) > 0 && ring.get_capacity() - ring.get_available_samples (0) < out_size[j])
        {
            for (std::size_t c = 0; c < ring.get_num_channels(); ++c)
                ring.pop_sample (c);
            --missing;
        }
    }
}

bool Context::pre_process (const std::shared_ptr<SessionElement>& session)
{
    std::shared_ptr<SessionElement::ThreadSafeStruct> slot;
    for (const auto& candidate : session->m_inference_slots)
    {
        bool expected = true;
        if (candidate->m_free.compare_exchange_strong (expected, false, std::memory_order_acq_rel))
        {
            slot = candidate;
            break;
        }
    }
    if (slot == nullptr)
        return false;

    const auto backend = session->m_current_backend.load (std::memory_order_relaxed);
    session->m_pp_processor.pre_process (session->m_send_buffers, slot->m_tensor_input_data, backend);

    // Room for this entry was reserved in prepare: there are never more entries than slots.
    session->m_time_stamps.insert (session->m_time_stamps.begin(), SessionElement::PendingResult { session->m_time_stamp, 0 });
    slot->m_time_stamp = session->m_time_stamp;
    slot->m_generation = session->m_generation.load (std::memory_order_relaxed);

    if (session->m_stateful)
    {
        session->enqueue_pending_dispatch (slot);
        try_dispatch_stateful (session);
    }
    else
    {
        enqueue_inference_or_drop (session, slot);
    }

    session->m_time_stamp = session->m_time_stamp < 0xffff ? session->m_time_stamp + 1 : 0;
    return true;
}

bool Context::enqueue_inference_or_drop (const std::shared_ptr<SessionElement>& session,
                                         const std::shared_ptr<SessionElement::ThreadSafeStruct>& slot)
{
    if (m_next_inference.try_enqueue (session->m_queue_token, InferenceData { session, slot, session->m_epoch.load (std::memory_order_relaxed) }))
        return true;

    session->complete_with_zeros (*slot);
    return false;
}

void Context::try_dispatch_stateful (const std::shared_ptr<SessionElement>& session)
{
    if (! session->m_stateful)
        return;

    if (const auto slot = session->try_acquire_next_dispatch())
        // A slot that cannot be queued is completed with zeros, so collection never waits for it.
        if (! enqueue_inference_or_drop (session, slot))
            session->release_dispatch();
}

void Context::reclaim_stale_structs (const std::shared_ptr<SessionElement>& session) noexcept
{
    const auto generation = session->m_generation.load (std::memory_order_relaxed);
    for (const auto& slot : session->m_inference_slots)
    {
        if (slot->m_free.load (std::memory_order_acquire) || slot->m_generation == generation)
            continue;
        if (! session->take_completion (*slot))
            continue; // its worker is still busy
        session->remove_completion (*slot);
        slot->m_time_stamp = 0;
        slot->m_free.store (true, std::memory_order_release);
    }
}

// --- collecting --------------------------------------------------------------------------

SessionElement::ThreadSafeStruct* Context::find_slot (SessionElement& session, std::uint64_t time_stamp) noexcept
{
    const auto generation = session.m_generation.load (std::memory_order_relaxed);
    for (const auto& slot : session.m_inference_slots)
        if (! slot->m_free.load (std::memory_order_acquire) && slot->m_time_stamp == time_stamp && slot->m_generation == generation)
            return slot.get();
    return nullptr;
}

template <typename TakeCompletion>
bool Context::collect (const std::shared_ptr<SessionElement>& session, TakeCompletion&& take_completion)
{
    auto& order = session->m_time_stamps;
    while (! order.empty())
    {
        const auto oldest = order.back();
        if (oldest.m_dropped_hops > 0)
        {
            order.pop_back();
            push_dropped_zeros (*session, oldest.m_dropped_hops);
            continue;
        }

        auto* slot = find_slot (*session, oldest.m_time_stamp);
        if (slot == nullptr)
        {
            order.pop_back();
            continue;
        }

        if (session->m_is_non_realtime.load (std::memory_order_relaxed))
            wait_for_completion (session, *slot);
        else if (! take_completion (*slot))
            return false; // results come in order: later ones wait behind this one

        order.pop_back();
        make_room_for_hop (*session);
        post_process (session, *slot);
    }
    return true;
}

bool Context::new_data_request (const std::shared_ptr<SessionElement>& session)
{
    return collect (session, [&] (SessionElement::ThreadSafeStruct& slot) { return session->take_completion (slot); });
}

bool Context::new_data_request (const std::shared_ptr<SessionElement>& session, std::chrono::steady_clock::time_point deadline)
{
    const bool no_wait = deadline.time_since_epoch().count() == 0;
    return collect (session, [&] (SessionElement::ThreadSafeStruct& slot) {
        if (! session->m_uses_semaphore || no_wait)
            return session->take_completion (slot);

        const auto left = std::chrono::duration_cast<std::chrono::microseconds> (deadline - std::chrono::steady_clock::now()).count();
        return slot.m_semaphore.wait (std::max<std::int64_t> (0, left));
    });
}

void Context::wait_for_completion (const std::shared_ptr<SessionElement>& session, SessionElement::ThreadSafeStruct& slot)
{
    try_dispatch_stateful (session);

    if (session->m_uses_semaphore)
    {
        slot.m_semaphore.wait();
        return;
    }
    while (! session->take_completion (slot))
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
}

void Context::post_process (const std::shared_ptr<SessionElement>& session, SessionElement::ThreadSafeStruct& slot)
{
    session->m_pp_processor.post_process (slot.m_tensor_output_data, session->m_receive_buffers,
                                          session->m_current_backend.load (std::memory_order_relaxed));
    slot.m_free.store (true, std::memory_order_release);
}

// --- resets ------------------------------------------------------------------------------

void Context::reset_session (const std::shared_ptr<SessionElement>& session)
{
    std::scoped_lock lock (m_lifecycle_mutex);

    stop_serving (session);
    session->clear();
    session->m_initialized.store (true, std::memory_order_seq_cst);
}

void Context::reset_session_non_blocking (const std::shared_ptr<SessionElement>& session)
{
    if (session->m_stateful)
    {
        // A stateful model must not see an old inference finish after a new one started.
        reset_session (session);
        return;
    }

    session->m_generation.fetch_add (1, std::memory_order_acq_rel);
    session->clear_non_blocking();
}
} // namespace rtinfer
