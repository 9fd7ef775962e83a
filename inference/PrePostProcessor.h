#pragma once

#include "Buffer.h"
#include "InferenceBackend.h"
#include "InferenceConfig.h"
#include "MemoryBlock.h"
#include "RingBuffer.h"

#include <atomic>
#include <cstddef>
#include <vector>

namespace rtinfer
{
/** Turns the host's streams into model input tensors and model outputs back into streams. A model
    derives from it to shape its windows or decode its outputs.

    pre_process and post_process run on the audio thread (inside push_data and pop_data) and must
    neither allocate nor wait; before_inference and after_inference run on worker threads, possibly
    several at once for different slots. Values of non-streamed tensors are atomics so that any
    thread may set or read them. */
class PrePostProcessor
{
public:
    explicit PrePostProcessor (const InferenceConfig& config);
    virtual ~PrePostProcessor() = default;

    /** Fills the input tensors of one inference from the send rings. */
    virtual void pre_process (std::vector<RingBuffer>& input, std::vector<BufferF>& output, InferenceBackend current_inference_backend);
    /** Moves one inference's output tensors into the receive rings. */
    virtual void post_process (std::vector<BufferF>& input, std::vector<RingBuffer>& output, InferenceBackend current_inference_backend);
    virtual void before_inference (std::vector<BufferF>& input, InferenceBackend current_inference_backend);
    virtual void after_inference (std::vector<BufferF>& output, InferenceBackend current_inference_backend);

    /** Pops num_samples from every ring channel c into the tensor at c x num_samples. */
    void pop_samples_from_buffer (RingBuffer& input, BufferF& output, std::size_t num_samples) noexcept;
    /** One window, oldest first: the num_old_samples that precede the newest num_new_samples (read
        from the ring's past), then num_new_samples popped now. Missing past samples read as 0. */
    void pop_samples_from_buffer (RingBuffer& input, BufferF& output, std::size_t num_new_samples, std::size_t num_old_samples) noexcept;
    /** The same window written from offset. */
    void pop_samples_from_buffer (RingBuffer& input, BufferF& output, std::size_t num_new_samples, std::size_t num_old_samples,
                                  std::size_t offset) noexcept;
    /** num_batches consecutive windows, window b written from offset + b x (num_new + num_old). A ring
        with several channels has its channels' windows one after the other. */
    void pop_samples_from_buffer (RingBuffer& input, BufferF& output, std::size_t num_new_samples, std::size_t num_old_samples,
                                  std::size_t offset, std::size_t num_batches) noexcept;

    /** Pushes num_samples from the tensor at c x num_samples into every ring channel c. */
    void push_samples_to_buffer (const BufferF& input, RingBuffer& output, std::size_t num_samples) noexcept;

    /** Values of tensors that are not streamed (processing size 0). */
    void set_input (float value, std::size_t tensor_index, std::size_t sample_index) noexcept;
    float get_input (std::size_t tensor_index, std::size_t sample_index) const noexcept;
    void set_output (float value, std::size_t tensor_index, std::size_t sample_index) noexcept;
    float get_output (std::size_t tensor_index, std::size_t sample_index) const noexcept;

protected:
    const InferenceConfig& m_inference_config;
    std::vector<MemoryBlock<std::atomic<float>>> m_inputs;
    std::vector<MemoryBlock<std::atomic<float>>> m_outputs;
};
} // namespace rtinfer
