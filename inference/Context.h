#pragma once

#include "BackendBase.h"
#include "ContextConfig.h"
#include "HostConfig.h"
#include "InferenceConfig.h"
#include "InferenceThread.h"
#include "PrePostProcessor.h"
#include "SessionElement.h"
#include "WorkQueue.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace rtinfer
{
/** The process-wide heart of the inference runtime, shared by every plug-in instance: the pool of
    worker threads, the open sessions and the global work queue, plus the protocol by which one
    inference travels from the audio thread to a worker and back.

    Opening, preparing, resetting and closing sessions run on preparation threads and are serialised
    by one lock, so instances may do them at the same moment; the audio-thread calls
    (new_data_submitted, new_data_request, reset_session_non_blocking of a stateless model) take no
    lock, never allocate and, in real-time mode, never wait. The pool is created with the first
    session and destroyed with the last. */
class Context
{
public:
    ~Context() = default;

    Context (const Context&) = delete;
    Context& operator= (const Context&) = delete;

    // --- life of the singleton and of the pool (preparation threads) ---
    static std::shared_ptr<Context> get_instance (const ContextConfig& context_config);
    static std::shared_ptr<SessionElement> create_session (PrePostProcessor& pp_processor, InferenceConfig& inference_config, BackendBase* custom_backend);
    static void prepare_session (const std::shared_ptr<SessionElement>& session, const HostConfig& host_config,
                                 const std::vector<std::int64_t>& custom_latency = {});
    static void release_session (const std::shared_ptr<SessionElement>& session);
    static void release_instance();

    static void new_num_threads (unsigned num_threads);
    static void start_thread_pool();
    static void release_thread_pool();
    static std::unique_ptr<InferenceThread> make_inference_thread();

    static int get_available_session_id();
    static std::size_t get_num_sessions();
    static std::vector<std::shared_ptr<SessionElement>> get_sessions();
    static WorkQueue& get_static_inference_queue() noexcept { return m_next_inference; }
    static int get_num_inference_threads() noexcept;
    /** Lock-free: the host may ask from its audio thread. */
    static bool has_inference_threads() noexcept;
    /** Workers in the pool (started or not). */
    static std::size_t get_thread_pool_size() noexcept { return m_pool_size.load (std::memory_order_acquire); }

    /** Held by a handler while it looks up the singleton and opens its session, so that another
        instance closing the last session in between cannot leave it without workers. */
    static std::recursive_mutex& get_lifecycle_mutex() noexcept { return m_lifecycle_mutex; }

    // --- scheduling (audio thread unless noted) ---
    static void new_data_submitted (const std::shared_ptr<SessionElement>& session);
    static bool pre_process (const std::shared_ptr<SessionElement>& session);
    static bool enqueue_inference_or_drop (const std::shared_ptr<SessionElement>& session,
                                           const std::shared_ptr<SessionElement::ThreadSafeStruct>& slot);
    /** Collects finished results in submission order; stops at the first unfinished one in
        real-time mode, waits for each in offline mode. */
    static bool new_data_request (const std::shared_ptr<SessionElement>& session);
    /** The same, taking completions from the slot semaphores; a deadline of the clock's epoch means
        "do not wait", a past deadline waits no longer than the semaphore's spin. */
    static bool new_data_request (const std::shared_ptr<SessionElement>& session, std::chrono::steady_clock::time_point deadline);
    static void wait_for_completion (const std::shared_ptr<SessionElement>& session, SessionElement::ThreadSafeStruct& slot);
    static void post_process (const std::shared_ptr<SessionElement>& session, SessionElement::ThreadSafeStruct& slot);
    static void try_dispatch_stateful (const std::shared_ptr<SessionElement>& session);
    static void reclaim_stale_structs (const std::shared_ptr<SessionElement>& session) noexcept;

    /** Waits for the session's running inferences (preparation thread, or an offline audio thread). */
    static void reset_session (const std::shared_ptr<SessionElement>& session);
    static void reset_session_non_blocking (const std::shared_ptr<SessionElement>& session);

private:
    explicit Context (const ContextConfig& context_config);

    static void drain_inference_queue (const std::shared_ptr<SessionElement>& session);
    static void stop_serving (const std::shared_ptr<SessionElement>& session);
    static void drop_hop (SessionElement& session) noexcept;
    static void push_dropped_zeros (SessionElement& session, std::size_t hops) noexcept;
    static void make_room_for_hop (SessionElement& session) noexcept;
    static SessionElement::ThreadSafeStruct* find_slot (SessionElement& session, std::uint64_t time_stamp) noexcept;
    template <typename TakeCompletion>
    static bool collect (const std::shared_ptr<SessionElement>& session, TakeCompletion&& take_completion);

    // Definition order matters at exit: the pool stops before the sessions and the queue go.
    static WorkQueue m_next_inference;
    static ContextConfig m_context_config;
    static std::vector<std::shared_ptr<SessionElement>> m_sessions;
    static std::vector<std::unique_ptr<InferenceThread>> m_thread_pool;
    static std::shared_ptr<Context> m_context;
    static std::atomic<unsigned> m_next_id;
    static std::atomic<int> m_active_sessions;
    static std::atomic<std::size_t> m_pool_size; // written under the lock, read anywhere
    static std::recursive_mutex m_lifecycle_mutex;
};
} // namespace rtinfer
