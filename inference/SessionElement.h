#pragma once

#include "BackendBase.h"
#include "Buffer.h"
#include "HostConfig.h"
#include "InferenceBackend.h"
#include "InferenceConfig.h"
#include "PrePostProcessor.h"
#include "RingBuffer.h"
#include "Semaphore.h"

#include <concurrentqueue/concurrentqueue.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace rtinfer
{
/** One model session: what a handler shares with the worker threads. It holds the send rings (host
    audio waiting to become model input), the receive rings (model output waiting for the host), a
    fixed set of in-flight slots, the order in which slots were submitted and the latency it adds.
    prepare() derives from the host's block size and rate how many slots, how much ring space and how
    much latency the session needs so that a real-time host always finds a result.

    The rings and the submission order belong to the audio thread; slots pass between the audio
    thread and the workers through their atomic flags; prepare() runs while no worker can touch the
    session. */
class SessionElement
{
public:
    /** One in-flight inference. */
    struct ThreadSafeStruct
    {
        ThreadSafeStruct (const std::vector<std::size_t>& tensor_input_size, const std::vector<std::size_t>& tensor_output_size);

        std::atomic<bool> m_free { true };  // claimed and freed by the audio thread
        Semaphore m_semaphore { 0, 10000 }; // completion when the host may wait (blocking_ratio > 0): a worker signals, the audio thread takes
        std::atomic<bool> m_done { false }; // completion when it never waits: set by a worker, taken by the audio thread
        std::uint64_t m_time_stamp = 0;
        std::uint64_t m_generation = 0;
        std::vector<BufferF> m_tensor_input_data;
        std::vector<BufferF> m_tensor_output_data;
    };

    /** One entry of the collection order: a submitted slot, or a run of hops that were dropped
        because every slot was busy (they come out as zeros in their place). */
    struct PendingResult
    {
        std::uint64_t m_time_stamp = 0;
        std::uint32_t m_dropped_hops = 0;
    };

    using PendingDispatchQueue = moodycamel::ConcurrentQueue<std::shared_ptr<ThreadSafeStruct>>;

    SessionElement (int session_id, PrePostProcessor& pp_processor, InferenceConfig& inference_config, moodycamel::ProducerToken&& queue_token);

    SessionElement (const SessionElement&) = delete;
    SessionElement& operator= (const SessionElement&) = delete;

    /** Sizes rings, slots and latency for the host. custom_latency has one entry per output tensor
        (-1 = computed); a list of another length is ignored. */
    void prepare (const HostConfig& host_config, const std::vector<std::int64_t>& custom_latency = {});

    // --- latency model ---
    std::vector<float> calculate_latency (const HostConfig& host_config) const;
    std::vector<unsigned> sync_latencies (const std::vector<float>& latencies) const;
    int calculate_num_structs (const HostConfig& host_config) const;
    float calculate_wait_time (float host_buffer_size, float host_sample_rate) const;
    float max_num_inferences (const HostConfig& host_config) const;
    float calculate_inference_caused_latency (float num_inferences, float host_buffer_size, float host_sample_rate, float wait_time,
                                              float tensor_size) const;
    std::vector<std::size_t> calculate_send_buffer_sizes (const HostConfig& host_config) const;
    std::vector<std::size_t> calculate_receive_buffer_sizes() const;
    static float calculate_buffer_adaptation (float host_buffer_size, int postprocess_output_size);
    static std::int64_t least_common_multiple (std::int64_t a, std::int64_t b);
    static std::int64_t greatest_common_divisor (std::int64_t a, std::int64_t b);

    // --- scheduling helpers (see Context) ---
    /** Blocking reset: only while no worker runs an inference of this session. */
    void clear();
    /** Audio-thread reset: leaves in-flight slots to finish and be reclaimed as stale. */
    void clear_non_blocking() noexcept;
    void enqueue_pending_dispatch (const std::shared_ptr<ThreadSafeStruct>& slot) noexcept;
    void complete_with_zeros (ThreadSafeStruct& slot) noexcept;
    std::shared_ptr<ThreadSafeStruct> try_acquire_next_dispatch() noexcept;
    void release_dispatch() noexcept;

    /** Completion in the form the configuration uses (flag or semaphore). */
    void mark_complete (ThreadSafeStruct& slot) noexcept;
    bool take_completion (ThreadSafeStruct& slot) noexcept;
    /** Removes any completion a slot still holds. */
    void remove_completion (ThreadSafeStruct& slot) noexcept;

    std::size_t num_input_tensors() const noexcept { return m_send_buffers.size(); }
    std::size_t num_output_tensors() const noexcept { return m_receive_buffers.size(); }

    std::vector<RingBuffer> m_send_buffers;
    std::vector<RingBuffer> m_receive_buffers;
    std::vector<std::shared_ptr<ThreadSafeStruct>> m_inference_slots;
    std::atomic<InferenceBackend> m_current_backend { InferenceBackend::CUSTOM }; // set by the host, read by workers
    std::uint64_t m_time_stamp = 0;
    std::vector<PendingResult> m_time_stamps; // newest first
    const int m_session_id;
    // Written on preparation threads, read by workers before they touch a slot.
    std::atomic<bool> m_initialized { false };
    std::atomic<int> m_active_inferences { 0 };    // counted by workers, awaited by drains
    std::atomic<int> m_queued_jobs { 0 };          // jobs in the global queue: up when queued, down when a worker takes one
    std::atomic<std::uint64_t> m_generation { 0 }; // bumped by every non-blocking reset (audio thread)
    std::atomic<std::uint64_t> m_epoch { 0 };      // bumped by every blocking reset, prepare and release
    moodycamel::ProducerToken m_queue_token;       // used by whoever holds the dispatch (one thread at a time)
    std::atomic<bool> m_dispatch_busy { false };   // stateful models: claimed by the audio thread or a worker
    PendingDispatchQueue m_pending_dispatch;
    moodycamel::ProducerToken m_pending_token;
    PrePostProcessor& m_pp_processor;
    InferenceConfig& m_inference_config;
    BackendBase m_default_backend;
    BackendBase* m_custom_backend;
    std::atomic<bool> m_is_non_realtime { false }; // set by the host's thread, read by the audio thread
    std::vector<unsigned> m_latency;
    unsigned m_num_structs = 0;
    std::vector<std::size_t> m_send_buffer_size;
    std::vector<std::size_t> m_receive_buffer_size;
    HostConfig m_host_config;

    // Per output tensor: samples the host was given zeros for, still to be discarded when their
    // results arrive (audio thread). Kept here so that collection can discard them before a burst
    // of late results overflows the receive ring.
    std::vector<std::uint64_t> m_missing_samples;

    // Hops dropped since the session opened because every slot was busy: written by the audio
    // thread, read anywhere (a benchmark or a load display).
    std::atomic<std::uint64_t> m_dropped_hop_count { 0 };

    // Copied at construction: workers may still look at a session whose configuration is gone.
    const bool m_stateful;
    const bool m_uses_semaphore; // blocking_ratio > 0

private:
    /** Samples of a tensor of the given size per host call, and per second. */
    float per_call_samples (const HostConfig& host_config, std::size_t tensor_size) const;
    float per_second_samples (const HostConfig& host_config, std::size_t tensor_size) const;
    float scaled_to_tensor (const HostConfig& host_config, float host_samples, std::size_t tensor_size) const;
    void prefill_receive_buffers() noexcept;
    void reset_slot (ThreadSafeStruct& slot) noexcept;
};
} // namespace rtinfer
