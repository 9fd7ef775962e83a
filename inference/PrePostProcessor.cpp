/*
 * Moves samples between the per-channel rings and the flat tensors of one inference, and holds the
 * values of tensors that are not streamed. Streamed tensors go through the pop and push helpers,
 * which lay channels one after another. A tensor with processing size 0 is copied to or from an
 * array of atomics that the setters and getters reach by index. Each element is atomic only by
 * itself, so a tensor copied while another thread sets it can mix old and new values.
 */
#include "PrePostProcessor.h"

#include <algorithm>

namespace rtinfer
{
namespace
{
std::size_t total_size (const BufferF& buffer) noexcept { return buffer.get_num_channels() * buffer.get_num_samples(); }
} // namespace

PrePostProcessor::PrePostProcessor (const InferenceConfig& config)
    : m_inference_config (config)
{
    // The tensor sizes must already have been derived, so the configuration has to be validated
    // before this runs. Just the tensors with processing size 0 get storage: tensor sizes { 2048,
    // 4 } with processing sizes { 512, 0 } give arrays of 0 and 4 values.
    const auto& spec = config.m_processing_spec;
    m_inputs.resize (spec.tensor_input_size.size());
    for (std::size_t i = 0; i < m_inputs.size(); ++i)
        m_inputs[i].resize (i < spec.preprocess_input_size.size() && spec.preprocess_input_size[i] == 0 ? spec.tensor_input_size[i] : 0);

    m_outputs.resize (spec.tensor_output_size.size());
    for (std::size_t j = 0; j < m_outputs.size(); ++j)
        m_outputs[j].resize (j < spec.postprocess_output_size.size() && spec.postprocess_output_size[j] == 0 ? spec.tensor_output_size[j] : 0);
}

void PrePostProcessor::pre_process (std::vector<RingBuffer>& input, std::vector<BufferF>& output, InferenceBackend)
{
    const auto& spec = m_inference_config.m_processing_spec;
    // The lists are read from the referenced configuration at each call, while the atomic arrays
    // keep the size they got at construction. Hence the loop stops at the shortest list, and count
    // below at the smaller of array and tensor.
    const auto tensors = std::min ({ input.size(), output.size(), spec.preprocess_input_size.size() });
    for (std::size_t i = 0; i < tensors; ++i)
    {
        if (spec.preprocess_input_size[i] != 0)
        {
            // Writes one hop per channel and no history; a model whose window is longer than its
            // hop overrides this method and uses an overload with num_old_samples.
            pop_samples_from_buffer (input[i], output[i], spec.preprocess_input_size[i]);
            continue;
        }

        auto* tensor = output[i].data();
        const auto count = std::min (m_inputs[i].size(), total_size (output[i]));
        for (std::size_t k = 0; k < count; ++k)
            tensor[k] = m_inputs[i][k].load (std::memory_order_relaxed);
    }
}

void PrePostProcessor::post_process (std::vector<BufferF>& input, std::vector<RingBuffer>& output, InferenceBackend)
{
    const auto& spec = m_inference_config.m_processing_spec;
    const auto tensors = std::min ({ input.size(), output.size(), spec.postprocess_output_size.size() });
    for (std::size_t j = 0; j < tensors; ++j)
    {
        if (spec.postprocess_output_size[j] != 0)
        {
            push_samples_to_buffer (input[j], output[j], spec.postprocess_output_size[j]);
            continue;
        }

        const auto* tensor = input[j].data();
        const auto count = std::min (m_outputs[j].size(), total_size (input[j]));
        for (std::size_t k = 0; k < count; ++k)
            m_outputs[j][k].store (tensor[k], std::memory_order_relaxed);
    }
}

void PrePostProcessor::before_inference (std::vector<BufferF>&, InferenceBackend) {}

void PrePostProcessor::after_inference (std::vector<BufferF>&, InferenceBackend) {}

void PrePostProcessor::pop_samples_from_buffer (RingBuffer& input, BufferF& output, std::size_t num_samples) noexcept
{
    auto* tensor = output.data();
    const auto size = total_size (output);
    for (std::size_t c = 0; c < input.get_num_channels(); ++c)
        for (std::size_t k = 0; k < num_samples; ++k)
        {
            // Popped before the range check, so the ring advances by num_samples even when the
            // tensor is too short to take them.
            const auto sample = input.pop_sample (c);
            // Lists changed without validation may not fit the tensor: never write past it.
            if (const auto index = c * num_samples + k; index < size)
                tensor[index] = sample;
        }
}

void PrePostProcessor::pop_samples_from_buffer (RingBuffer& input, BufferF& output, std::size_t num_new_samples,
                                                std::size_t num_old_samples) noexcept
{
    pop_samples_from_buffer (input, output, num_new_samples, num_old_samples, 0, 1);
}

void PrePostProcessor::pop_samples_from_buffer (RingBuffer& input, BufferF& output, std::size_t num_new_samples,
                                                std::size_t num_old_samples, std::size_t offset) noexcept
{
    pop_samples_from_buffer (input, output, num_new_samples, num_old_samples, offset, 1);
}

void PrePostProcessor::pop_samples_from_buffer (RingBuffer& input, BufferF& output, std::size_t num_new_samples,
                                                std::size_t num_old_samples, std::size_t offset, std::size_t num_batches) noexcept
{
    auto* tensor = output.data();
    const auto size = total_size (output);
    const auto window = num_new_samples + num_old_samples;
    const auto write = [&] (std::size_t index, float sample) {
        if (index < size)
            tensor[index] = sample;
    };

    for (std::size_t c = 0; c < input.get_num_channels(); ++c)
        for (std::size_t b = 0; b < num_batches; ++b)
        {
            // With 2 new and 3 old samples, offset 0 and one channel, the window is 5 and batch 1
            // starts at 5: the popped samples go to 8 and 9, then past samples 3, 4 and 5 go to 7,
            // 6 and 5. The pops must come first, because the past is counted back from the read
            // position.
            const auto start = offset + (c * num_batches + b) * window;
            for (std::size_t k = 0; k < num_new_samples; ++k)
                write (start + num_old_samples + k, input.pop_sample (c));
            // The popped samples are now the newest past; count back beyond them.
            for (std::size_t k = 1; k <= num_old_samples; ++k)
                write (start + num_old_samples - k, input.get_past_sample (c, num_new_samples + k));
        }
}

void PrePostProcessor::push_samples_to_buffer (const BufferF& input, RingBuffer& output, std::size_t num_samples) noexcept
{
    const auto* tensor = input.data();
    const auto size = total_size (input);
    for (std::size_t c = 0; c < output.get_num_channels(); ++c)
        for (std::size_t k = 0; k < num_samples; ++k)
        {
            // Beyond the end of the tensor a zero is pushed rather than nothing, so each channel
            // still gains num_samples and the stream keeps its timing.
            const auto index = c * num_samples + k;
            output.push_sample (c, index < size ? tensor[index] : 0.0f);
        }
}

void PrePostProcessor::set_input (float value, std::size_t tensor_index, std::size_t sample_index) noexcept
{
    // An index out of range is ignored, which covers every index of a streamed tensor, since its
    // array has size 0.
    if (tensor_index < m_inputs.size() && sample_index < m_inputs[tensor_index].size())
        m_inputs[tensor_index][sample_index].store (value, std::memory_order_relaxed);
}

float PrePostProcessor::get_input (std::size_t tensor_index, std::size_t sample_index) const noexcept
{
    if (tensor_index < m_inputs.size() && sample_index < m_inputs[tensor_index].size())
        return m_inputs[tensor_index][sample_index].load (std::memory_order_relaxed);
    return 0.0f;
}

void PrePostProcessor::set_output (float value, std::size_t tensor_index, std::size_t sample_index) noexcept
{
    if (tensor_index < m_outputs.size() && sample_index < m_outputs[tensor_index].size())
        m_outputs[tensor_index][sample_index].store (value, std::memory_order_relaxed);
}

float PrePostProcessor::get_output (std::size_t tensor_index, std::size_t sample_index) const noexcept
{
    if (tensor_index < m_outputs.size() && sample_index < m_outputs[tensor_index].size())
        return m_outputs[tensor_index][sample_index].load (std::memory_order_relaxed);
    return 0.0f;
}
} // namespace rtinfer
