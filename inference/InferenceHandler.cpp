/*
 * Adapts the host's calls, for one tensor or for the full set, to the per-tensor pointer and count
 * arrays that InferenceManager takes. The single-tensor calls fill member arrays in which the
 * other tensors have a count of zero; the multi-tensor calls copy only the counts and pass the
 * caller's pointers through. The manager writes the delivered counts back into the same output
 * array, and that is what pop_data and process return. Tensor counts are fixed at construction,
 * and prepare has to run before samples can flow.
 */
#include "InferenceHandler.h"

#include <algorithm>

namespace rtinfer
{
// Members are initialised in the order the class declares them, not the order written here. The
// input count is declared before the input arrays and can size them, while the output count is
// declared last, so the output arrays take their size from the config and the count is read from
// m_output_data. Reordering the declarations would size a vector from an unset value.
InferenceHandler::InferenceHandler (PrePostProcessor& pp_processor, InferenceConfig& inference_config, const ContextConfig& context_config)
    : m_inference_config (inference_config),
      m_inference_manager (pp_processor, inference_config, nullptr, context_config),
      m_num_input_tensors (inference_config.m_processing_spec.preprocess_input_size.size()),
      m_input_data (m_num_input_tensors, nullptr),
      m_num_input_samples (m_num_input_tensors, 0),
      m_output_data (inference_config.m_processing_spec.postprocess_output_size.size(), nullptr),
      m_num_output_samples (m_output_data.size(), 0),
      m_num_output_tensors (m_output_data.size())
{
}

// Differs from the other constructor only in handing on the address of custom_processor instead of
// nullptr; no copy is made and ownership stays with the caller.
InferenceHandler::InferenceHandler (PrePostProcessor& pp_processor, InferenceConfig& inference_config, BackendBase& custom_processor,
                                    const ContextConfig& context_config)
    : m_inference_config (inference_config),
      m_inference_manager (pp_processor, inference_config, &custom_processor, context_config),
      m_num_input_tensors (inference_config.m_processing_spec.preprocess_input_size.size()),
      m_input_data (m_num_input_tensors, nullptr),
      m_num_input_samples (m_num_input_tensors, 0),
      m_output_data (inference_config.m_processing_spec.postprocess_output_size.size(), nullptr),
      m_num_output_samples (m_output_data.size(), 0),
      m_num_output_tensors (m_output_data.size())
{
}

void InferenceHandler::prepare (const HostConfig& host_config)
{
    // The value -1 asks for a computed latency, which is why the list is signed 64-bit: it holds
    // that marker beside the full range of unsigned.
    m_inference_manager.prepare (host_config, std::vector<std::int64_t> (m_num_output_tensors, -1));
}

void InferenceHandler::prepare (const HostConfig& host_config, unsigned custom_latency, std::size_t tensor_index)
{
    // With two outputs, a custom latency of 512 and index 1, the list becomes {-1, 512}: output 0
    // is still computed.
    std::vector<std::int64_t> latencies (m_num_output_tensors, -1);
    if (tensor_index < m_num_output_tensors)
        latencies[tensor_index] = custom_latency;
    m_inference_manager.prepare (host_config, latencies);
}

void InferenceHandler::prepare (const HostConfig& host_config, const std::vector<unsigned>& custom_latency)
{
    // An output of size 0 is not streamed through a ring buffer, so a latency in samples has no
    // meaning for it and its entry is turned back into -1. With sizes {512, 0}, the list {256, 64}
    // becomes {256, -1}.
    const auto& out_size = m_inference_config.m_processing_spec.postprocess_output_size;
    std::vector<std::int64_t> latencies (custom_latency.begin(), custom_latency.end());
    // Bounded by both lists because the caller's length is unchecked; the list is passed on at its
    // own length.
    for (std::size_t j = 0; j < latencies.size() && j < out_size.size(); ++j)
        if (out_size[j] == 0)
            latencies[j] = -1;
    m_inference_manager.prepare (host_config, latencies);
}

void InferenceHandler::record_input (const float* const* data, std::size_t num_samples, std::size_t tensor_index) noexcept
{
    // Only the named tensor: another tensor's pointer from an earlier call may no longer be valid,
    // and its samples were pushed then.
    std::fill (m_num_input_samples.begin(), m_num_input_samples.end(), 0);
    // The index is not checked here, so callers must have compared it with the tensor count first.
    m_input_data[tensor_index] = data;
    m_num_input_samples[tensor_index] = num_samples;
}

// The output counterpart of record_input. A zero count makes the manager skip a tensor both when
// it delivers samples and when it clears buffers after an underrun, so an old pointer left in
// m_output_data is never written through.
void InferenceHandler::record_output (float* const* data, std::size_t num_samples, std::size_t tensor_index) noexcept
{
    std::fill (m_num_output_samples.begin(), m_num_output_samples.end(), 0);
    m_output_data[tensor_index] = data;
    m_num_output_samples[tensor_index] = num_samples;
}

void InferenceHandler::push_data (const float* const* data, std::size_t num_samples, std::size_t tensor_index)
{
    if (tensor_index >= m_num_input_tensors)
        return;
    record_input (data, num_samples, tensor_index);
    m_inference_manager.push_data (m_input_data.data(), m_num_input_samples.data());
}

void InferenceHandler::push_data (const float* const* const* data, const std::size_t* num_samples)
{
    // Reads one count for each input tensor, so the caller's array must hold m_num_input_tensors
    // entries, with 0 for a tensor that has nothing to push.
    std::copy_n (num_samples, m_num_input_tensors, m_num_input_samples.begin());
    m_inference_manager.push_data (data, m_num_input_samples.data());
}

std::size_t InferenceHandler::pop_data (float* const* data, std::size_t num_samples, std::size_t tensor_index)
{
    if (tensor_index >= m_num_output_tensors)
        return 0;
    record_output (data, num_samples, tensor_index);
    m_inference_manager.pop_data (m_output_data.data(), m_num_output_samples.data());
    // Not simply num_samples again: the manager sets this entry to 0 when the pop came too early.
    return m_num_output_samples[tensor_index];
}

std::size_t InferenceHandler::pop_data (float* const* data, std::size_t num_samples, std::chrono::steady_clock::time_point wait_until,
                                        std::size_t tensor_index)
{
    if (tensor_index >= m_num_output_tensors)
        return 0;
    record_output (data, num_samples, tensor_index);
    m_inference_manager.pop_data (m_output_data.data(), m_num_output_samples.data(), wait_until);
    return m_num_output_samples[tensor_index];
}

const std::size_t* InferenceHandler::pop_data (float* const* const* data, const std::size_t* num_samples)
{
    // The request is copied because the manager overwrites the counts, and the caller's array is
    // const. The returned pointer refers to this member array, so the next pop or process call
    // changes what it shows.
    std::copy_n (num_samples, m_num_output_tensors, m_num_output_samples.begin());
    m_inference_manager.pop_data (data, m_num_output_samples.data());
    return m_num_output_samples.data();
}

const std::size_t* InferenceHandler::pop_data (float* const* const* data, const std::size_t* num_samples,
                                               std::chrono::steady_clock::time_point wait_until)
{
    std::copy_n (num_samples, m_num_output_tensors, m_num_output_samples.begin());
    m_inference_manager.pop_data (data, m_num_output_samples.data(), wait_until);
    return m_num_output_samples.data();
}

std::size_t InferenceHandler::process (float* const* data, std::size_t num_samples, std::size_t tensor_index)
{
    // In place works because process stores the input samples before it writes output to the same
    // memory.
    return process (data, num_samples, data, num_samples, tensor_index);
}

std::size_t InferenceHandler::process (const float* const* input_data, std::size_t num_input_samples, float* const* output_data,
                                       std::size_t num_output_samples, std::size_t tensor_index)
{
    // One index names both the input and the output here, so it must exist on both sides;
    // otherwise nothing is pushed and the output buffer is left untouched.
    if (tensor_index >= m_num_input_tensors || tensor_index >= m_num_output_tensors)
        return 0;
    record_input (input_data, num_input_samples, tensor_index);
    record_output (output_data, num_output_samples, tensor_index);
    m_inference_manager.process (m_input_data.data(), m_num_input_samples.data(), m_output_data.data(), m_num_output_samples.data());
    return m_num_output_samples[tensor_index];
}

const std::size_t* InferenceHandler::process (const float* const* const* input_data, const std::size_t* num_input_samples,
                                              float* const* const* output_data, const std::size_t* num_output_samples)
{
    std::copy_n (num_input_samples, m_num_input_tensors, m_num_input_samples.begin());
    std::copy_n (num_output_samples, m_num_output_tensors, m_num_output_samples.begin());
    m_inference_manager.process (input_data, m_num_input_samples.data(), output_data, m_num_output_samples.data());
    return m_num_output_samples.data();
}

void InferenceHandler::set_inference_backend (InferenceBackend backend) noexcept { m_inference_manager.set_backend (backend); }

InferenceBackend InferenceHandler::get_inference_backend() const noexcept { return m_inference_manager.get_backend(); }

unsigned InferenceHandler::get_latency (std::size_t tensor_index) const noexcept
{
    // An index beyond the list gives 0, which also covers a list that is still empty.
    const auto& latency = m_inference_manager.get_latency();
    return tensor_index < latency.size() ? latency[tensor_index] : 0;
}

std::vector<unsigned> InferenceHandler::get_latency_vector() const { return m_inference_manager.get_latency(); }

std::size_t InferenceHandler::get_available_samples (std::size_t tensor_index, std::size_t channel)
{
    // More than a plain query: the manager first collects finished results, so the call can change
    // the session's state.
    return m_inference_manager.get_available_samples (tensor_index, channel);
}

void InferenceHandler::set_non_realtime (bool is_non_realtime) noexcept { m_inference_manager.set_non_realtime (is_non_realtime); }

// Asked of the context class rather than the session, so the number is not specific to this
// handler.
int InferenceHandler::get_num_inference_threads() const noexcept { return Context::get_num_inference_threads(); }

void InferenceHandler::reset() { m_inference_manager.reset(); }

void InferenceHandler::reset_non_blocking() { m_inference_manager.reset_non_blocking(); }
} // namespace rtinfer
