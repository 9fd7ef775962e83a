#pragma once

#include "BackendBase.h"
#include "ContextConfig.h"
#include "HostConfig.h"
#include "InferenceConfig.h"
#include "InferenceManager.h"
#include "PrePostProcessor.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace rtinfer
{
/** What a plug-in holds to run a model in real time: construct it (which opens a session in the
    process-wide context), prepare it for the host, then push input and pop output from the audio
    thread. The output is delayed by get_latency() samples. In real-time mode a late result comes
    out as zeros (the pop returns 0) and the stream stays aligned; in offline mode pops wait.

    Construction, prepare, reset and destruction belong on preparation threads; everything else on
    the audio thread, where nothing allocates or locks. */
class InferenceHandler
{
public:
    InferenceHandler (PrePostProcessor& pp_processor, InferenceConfig& inference_config, const ContextConfig& context_config = ContextConfig());
    InferenceHandler (PrePostProcessor& pp_processor, InferenceConfig& inference_config, BackendBase& custom_processor,
                      const ContextConfig& context_config = ContextConfig());
    ~InferenceHandler() = default;

    InferenceHandler (const InferenceHandler&) = delete;
    InferenceHandler& operator= (const InferenceHandler&) = delete;

    /** Every output's latency computed. */
    void prepare (const HostConfig& host_config);
    /** A custom latency for one output tensor (ignored for an index beyond the outputs). */
    void prepare (const HostConfig& host_config, unsigned custom_latency, std::size_t tensor_index = 0);
    /** One custom latency per output tensor; a list of another length is ignored. */
    void prepare (const HostConfig& host_config, const std::vector<unsigned>& custom_latency);

    /** Pushes num_samples of every channel of one input tensor. */
    void push_data (const float* const* data, std::size_t num_samples, std::size_t tensor_index = 0);
    /** All input tensors at once. */
    void push_data (const float* const* const* data, const std::size_t* num_samples);

    /** Returns the samples delivered for that tensor: num_samples, or 0 (with zeros) when late. */
    std::size_t pop_data (float* const* data, std::size_t num_samples, std::size_t tensor_index = 0);
    std::size_t pop_data (float* const* data, std::size_t num_samples, std::chrono::steady_clock::time_point wait_until,
                          std::size_t tensor_index = 0);
    /** All output tensors at once; returns the per-tensor counts. */
    const std::size_t* pop_data (float* const* const* data, const std::size_t* num_samples);
    const std::size_t* pop_data (float* const* const* data, const std::size_t* num_samples, std::chrono::steady_clock::time_point wait_until);

    /** Push, collect and pop in one call (in place). */
    std::size_t process (float* const* data, std::size_t num_samples, std::size_t tensor_index = 0);
    std::size_t process (const float* const* input_data, std::size_t num_input_samples, float* const* output_data, std::size_t num_output_samples,
                         std::size_t tensor_index = 0);
    const std::size_t* process (const float* const* const* input_data, const std::size_t* num_input_samples, float* const* const* output_data,
                                const std::size_t* num_output_samples);

    void set_inference_backend (InferenceBackend backend) noexcept;
    InferenceBackend get_inference_backend() const noexcept;

    unsigned get_latency (std::size_t tensor_index = 0) const noexcept;
    std::vector<unsigned> get_latency_vector() const;

    std::size_t get_available_samples (std::size_t tensor_index, std::size_t channel);
    /** In offline mode pops wait for every result. Ignored (when switching on) while the process has
        no inference threads. */
    void set_non_realtime (bool is_non_realtime) noexcept;
    int get_num_inference_threads() const noexcept;
    /** Hops whose result came out as zeros because every slot was busy, since construction. */
    std::uint64_t get_num_dropped_hops() const noexcept { return m_inference_manager.get_num_dropped_hops(); }

    void reset();
    void reset_non_blocking();

private:
    void record_input (const float* const* data, std::size_t num_samples, std::size_t tensor_index) noexcept;
    void record_output (float* const* data, std::size_t num_samples, std::size_t tensor_index) noexcept;

    InferenceConfig& m_inference_config;
    InferenceManager m_inference_manager;
    std::size_t m_num_input_tensors;
    std::vector<const float* const*> m_input_data;
    std::vector<std::size_t> m_num_input_samples;
    std::vector<float* const*> m_output_data;
    std::vector<std::size_t> m_num_output_samples;
    std::size_t m_num_output_tensors;
};
} // namespace rtinfer
