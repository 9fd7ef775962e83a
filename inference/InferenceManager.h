#pragma once

#include "BackendBase.h"
#include "Context.h"
#include "ContextConfig.h"
#include "HostConfig.h"
#include "InferenceConfig.h"
#include "PrePostProcessor.h"
#include "SessionElement.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace rtinfer
{
/** Owns one session of the process-wide context and implements the host-side push and pop.

    In real-time mode a pop never waits for late results: the host gets zeros, and once the results
    arrive the same number of samples is discarded, so the output keeps the reported latency. A pop
    that fails again before the input has paid for another output sample is a retry of the same
    request (a caller polling for one frame): it is not counted twice, and when the late result is
    then delivered to it, nothing is discarded later. */
class InferenceManager
{
public:
    InferenceManager (PrePostProcessor& pp_processor, InferenceConfig& inference_config, BackendBase* custom_processor,
                      const ContextConfig& context_config);
    ~InferenceManager();

    InferenceManager (const InferenceManager&) = delete;
    InferenceManager& operator= (const InferenceManager&) = delete;

    void prepare (const HostConfig& host_config, const std::vector<std::int64_t>& custom_latency);

    void push_data (const float* const* const* input_data, const std::size_t* num_input_samples);
    void pop_data (float* const* const* output_data, std::size_t* num_output_samples);
    void pop_data (float* const* const* output_data, std::size_t* num_output_samples, std::chrono::steady_clock::time_point wait_until);
    void process (const float* const* const* input_data, const std::size_t* num_input_samples, float* const* const* output_data,
                  std::size_t* num_output_samples);

    void process_input (const float* const* const* input_data, const std::size_t* num_input_samples);
    void process_output (float* const* const* output_data, std::size_t* num_output_samples);
    void clear_data (float* const* const* data, const std::size_t* num_samples, const std::vector<std::size_t>& num_channels) noexcept;

    /** By reference: the pitch path asks from the audio thread. */
    const std::vector<unsigned>& get_latency() const noexcept;
    std::size_t get_available_samples (std::size_t tensor_index, std::size_t channel);
    int get_session_id() const;
    /** Hops dropped because every slot was busy, since the session opened (any thread). */
    std::uint64_t get_num_dropped_hops() const noexcept { return m_session->m_dropped_hop_count.load (std::memory_order_relaxed); }
    const std::shared_ptr<Context>& get_context() const noexcept { return m_context; }

    void set_backend (InferenceBackend backend) noexcept;
    InferenceBackend get_backend() const noexcept;
    void set_non_realtime (bool is_non_realtime) noexcept;

    void reset();
    void reset_non_blocking();

private:
    void collect_results (std::chrono::steady_clock::time_point deadline, bool timed);
    bool is_retry (std::size_t output_index) const noexcept;
    void forget_misses() noexcept;

    std::shared_ptr<Context> m_context;
    InferenceConfig& m_inference_config;
    PrePostProcessor& m_pp_processor;
    std::shared_ptr<SessionElement> m_session;
    HostConfig m_host_config;

    // The missing counts themselves live in the session (collection pays them too). Here: the
    // samples the last failed pop of each output counted as missing, and the host-tensor input
    // pushed since that pop.
    std::vector<std::uint64_t> m_retry_samples;
    std::uint64_t m_input_since_failed_pop = 0;
};
} // namespace rtinfer
