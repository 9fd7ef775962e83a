/*
 * Moves samples between the host's buffers and one session's ring buffers, and leaves scheduling
 * of the model to Context. Input is written to the send rings and announced, finished results are
 * collected, and output is then read from the receive rings. Tensors with a configured size of 0
 * bypass the rings and exchange single values with the PrePostProcessor. When a pop finds too
 * little output it delivers zeros and books the gap, so that the late samples can be discarded
 * afterwards. A repeated request for the same output is recognised, so it is not booked twice.
 */
#include "InferenceManager.h"

#include <algorithm>
#include <cstring>
#include <mutex>

namespace rtinfer
{
namespace
{
std::shared_ptr<Context> context_for (const ContextConfig& config) { return Context::get_instance (config); }
} // namespace

InferenceManager::InferenceManager (PrePostProcessor& pp_processor, InferenceConfig& inference_config, BackendBase* custom_processor,
                                    const ContextConfig& context_config)
    : m_inference_config (inference_config), m_pp_processor (pp_processor)
{
    // Held across both steps: an instance closing the last session in between would take the pool away.
    std::scoped_lock lock (Context::get_lifecycle_mutex());
    m_context = context_for (context_config);
    m_session = Context::create_session (pp_processor, inference_config, custom_processor);
}

// The session is released while this object still holds its share of the context, and the context
// pointer is let go last.
InferenceManager::~InferenceManager()
{
    Context::release_session (m_session);
    m_session.reset();
    m_context.reset();
}

void InferenceManager::prepare (const HostConfig& host_config, const std::vector<std::int64_t>& custom_latency)
{
    m_host_config = host_config;
    Context::prepare_session (m_session, host_config, custom_latency);
    // One entry for each output, since is_retry indexes this list without a check. Clearing it
    // also keeps a failed pop from before the prepare from counting as one to be retried.
    m_retry_samples.assign (m_inference_config.m_processing_spec.postprocess_output_size.size(), 0);
    m_input_since_failed_pop = 0;
}

void InferenceManager::process_input (const float* const* const* input_data, const std::size_t* num_input_samples)
{
    const auto& spec = m_inference_config.m_processing_spec;
    // Bounded by the send rings as well, so without rings nothing is written and no input pointer
    // is read.
    for (std::size_t i = 0; i < spec.preprocess_input_size.size() && i < m_session->m_send_buffers.size(); ++i)
    {
        // The zero test has to come before input_data[i] is touched: single-tensor calls leave
        // null or outdated pointers in the entries they don't use.
        const auto count = num_input_samples[i];
        if (count == 0)
            continue;

        if (spec.preprocess_input_size[i] != 0)
        {
            auto& ring = m_session->m_send_buffers[i];
            const auto channels = std::min<std::size_t> (spec.preprocess_input_channels[i], ring.get_num_channels());
            for (std::size_t c = 0; c < channels; ++c)
                for (std::size_t k = 0; k < count; ++k)
                    ring.push_sample (c, input_data[i][c][k]);
        }
        else
        {
            // An input that is not streamed has one value per index k, read from channel 0 only. A
            // later push overwrites values instead of queueing them, as k starts at 0 each time.
            for (std::size_t k = 0; k < count; ++k)
                m_pp_processor.set_input (input_data[i][0][k], i, k);
        }
    }

    // Counts input on the host's reference tensor only; is_retry uses it to tell a repeated pop
    // from a request for new output.
    if (m_host_config.tensor_index < spec.preprocess_input_size.size())
        m_input_since_failed_pop += num_input_samples[m_host_config.tensor_index];
}

void InferenceManager::push_data (const float* const* const* input_data, const std::size_t* num_input_samples)
{
    process_input (input_data, num_input_samples);
    Context::new_data_submitted (m_session);
}

void InferenceManager::collect_results (std::chrono::steady_clock::time_point deadline, bool timed)
{
    if (timed)
        Context::new_data_request (m_session, deadline);
    else
        Context::new_data_request (m_session);
}

void InferenceManager::pop_data (float* const* const* output_data, std::size_t* num_output_samples)
{
    // With a blocking ratio the completions come through semaphores; a pop alone still never waits.
    collect_results ({}, m_inference_config.blocking_ratio > 0.0f);
    process_output (output_data, num_output_samples);
}

void InferenceManager::pop_data (float* const* const* output_data, std::size_t* num_output_samples,
                                 std::chrono::steady_clock::time_point wait_until)
{
    // The deadline is passed on only with a positive blocking ratio; otherwise wait_until has no
    // effect.
    collect_results (wait_until, m_inference_config.blocking_ratio > 0.0f);
    process_output (output_data, num_output_samples);
}

void InferenceManager::process (const float* const* const* input_data, const std::size_t* num_input_samples, float* const* const* output_data,
                                std::size_t* num_output_samples)
{
    process_input (input_data, num_input_samples);
    Context::new_data_submitted (m_session);

    if (m_inference_config.blocking_ratio > 0.0f)
    {
        const auto host_samples = m_host_config.tensor_index < m_inference_config.m_processing_spec.preprocess_input_size.size()
                                      ? num_input_samples[m_host_config.tensor_index]
                                      : 0;
        // The wait is a share of the block's duration. A ratio of 0.5 with 480 samples at 48000 Hz
        // gives 0.5 * 480 / 48000 s, or 5000 microseconds. A sample rate of 0 gives no wait rather
        // than a division by zero.
        const auto wait_usecs = m_host_config.sample_rate > 0.0f
                                    ? static_cast<std::int64_t> (m_inference_config.blocking_ratio * static_cast<float> (host_samples)
                                                                 / m_host_config.sample_rate * 1000000.0f)
                                    : 0;
        // The clock is read after the input was submitted, so time spent copying it does not
        // shorten the wait.
        collect_results (std::chrono::steady_clock::now() + std::chrono::microseconds (wait_usecs), true);
    }
    else
    {
        collect_results ({}, false);
    }

    process_output (output_data, num_output_samples);
}

// Tells whether a pop of output j repeats the last failed one. Input since the failure is scaled
// by the output/input size ratio, cross-multiplied to avoid rounding. With input size 2048 and
// output size 1, 512 new samples give 512 < 2048, a retry; at 2048 a new output sample is due and
// it no longer is one. With equal sizes a single new input sample ends the retry.
bool InferenceManager::is_retry (std::size_t j) const noexcept
{
    if (m_retry_samples[j] == 0)
        return false;

    const auto& spec = m_inference_config.m_processing_spec;
    const auto h = m_host_config.tensor_index;
    if (h >= spec.preprocess_input_size.size() || spec.preprocess_input_size[h] == 0)
        return false;
    // No new output sample has been paid for since the failed pop: this asks for the same one.
    return m_input_since_failed_pop * spec.postprocess_output_size[j] < spec.preprocess_input_size[h];
}

// Used after a reset, when the booked gaps belong to a stream that no longer exists. Keeping them
// would make process_output discard good samples of the new one.
void InferenceManager::forget_misses() noexcept
{
    std::fill (m_session->m_missing_samples.begin(), m_session->m_missing_samples.end(), 0);
    std::fill (m_retry_samples.begin(), m_retry_samples.end(), 0);
    m_input_since_failed_pop = 0;
}

void InferenceManager::clear_data (float* const* const* data, const std::size_t* num_samples, const std::vector<std::size_t>& num_channels) noexcept
{
    for (std::size_t t = 0; t < num_channels.size(); ++t)
    {
        if (num_samples[t] == 0)
            continue;
        // At least one channel is cleared even if the list says 0, because an output that is not
        // streamed is written to channel 0.
        const auto channels = std::max<std::size_t> (1, num_channels[t]);
        for (std::size_t c = 0; c < channels; ++c)
            std::memset (data[t][c], 0, num_samples[t] * sizeof (float));
    }
}

void InferenceManager::process_output (float* const* const* output_data, std::size_t* num_output_samples)
{
    const auto& spec = m_inference_config.m_processing_spec;
    const auto& out_size = spec.postprocess_output_size;
    const auto outputs = std::min (out_size.size(), m_session->m_receive_buffers.size());
    auto& rings = m_session->m_receive_buffers;
    auto& missing = m_session->m_missing_samples;

    if (m_session->m_receive_buffers.size() != out_size.size())
    {
        // Not prepared: nothing can be delivered.
        clear_data (output_data, num_output_samples, spec.postprocess_output_channels);
        // Zero counts tell the caller that the buffers hold silence rather than results.
        std::fill (num_output_samples, num_output_samples + out_size.size(), 0);
        return;
    }

    // Decided for all streamed outputs together before anything is popped: one short ring fails
    // the whole pop, so no output runs ahead of another. Channel 0 stands for its ring because
    // channels are popped in equal numbers.
    bool underrun = false;
    for (std::size_t j = 0; j < outputs; ++j)
        if (out_size[j] != 0 && rings[j].get_available_samples (0) < num_output_samples[j])
            underrun = true;

    // If a pop of 512 failed and its retry now finds 512, the booked gap of 512 is removed, and
    // the samples are delivered instead of being discarded below.
    if (! underrun)
    {
        // A retry that now gets its late result: it was never a gap in the caller's stream.
        for (std::size_t j = 0; j < outputs; ++j)
            if (out_size[j] != 0 && is_retry (j))
                missing[j] -= std::min (missing[j], m_retry_samples[j]);
    }

    // Make up earlier gaps by discarding what arrived for them.
    for (std::size_t j = 0; j < outputs; ++j)
    {
        if (out_size[j] == 0)
            continue;
        auto& ring = rings[j];
        // Strictly greater, so discarding never takes samples that this pop needs. With 512
        // missing, 1024 available and 512 requested, the 512 oldest go and the rest are delivered.
        // What can't be made up yet stays booked for a later pop.
        while (missing[j] > 0 && ring.get_available_samples (0) > num_output_samples[j])
        {
            for (std::size_t c = 0; c < ring.get_num_channels(); ++c)
                ring.pop_sample (c);
            --missing[j];
        }
    }

    if (underrun)
    {
        clear_data (output_data, num_output_samples, spec.postprocess_output_channels);
        for (std::size_t j = 0; j < outputs; ++j)
        {
            if (out_size[j] == 0)
                continue;
            const auto requested = static_cast<std::uint64_t> (num_output_samples[j]);
            // A retry books only what it asks for beyond the earlier request. After a failed pop
            // of 512, another for 512 adds nothing, and one for 768 adds 256 and raises the
            // remembered size to 768.
            if (is_retry (j))
            {
                missing[j] += requested > m_retry_samples[j] ? requested - m_retry_samples[j] : 0;
                m_retry_samples[j] = std::max (m_retry_samples[j], requested);
            }
            else
            {
                missing[j] += requested;
                m_retry_samples[j] = requested;
            }
        }
        m_input_since_failed_pop = 0;
        std::fill (num_output_samples, num_output_samples + out_size.size(), 0);
        return;
    }

    // The pop succeeded, so a later failure must be booked in full as a new gap.
    std::fill (m_retry_samples.begin(), m_retry_samples.end(), 0);
    for (std::size_t j = 0; j < outputs; ++j)
    {
        const auto count = num_output_samples[j];
        if (count == 0)
            continue;
        if (out_size[j] != 0)
        {
            auto& ring = rings[j];
            for (std::size_t c = 0; c < ring.get_num_channels(); ++c)
                for (std::size_t k = 0; k < count; ++k)
                    output_data[j][c][k] = ring.pop_sample (c);
        }
        else
        {
            // Values that are not streamed are read straight from the processor, so they have no
            // availability check of their own; they are still withheld when a streamed output
            // falls short.
            for (std::size_t k = 0; k < count; ++k)
                output_data[j][0][k] = m_pp_processor.get_output (j, k);
        }
    }
}

const std::vector<unsigned>& InferenceManager::get_latency() const noexcept
{
    return m_session->m_latency;
}

std::size_t InferenceManager::get_available_samples (std::size_t tensor_index, std::size_t channel)
{
    // Results must be collected first, or finished ones not yet in the ring would be left out of
    // the count.
    Context::new_data_request (m_session);
    const auto& out_size = m_inference_config.m_processing_spec.postprocess_output_size;
    if (tensor_index >= out_size.size() || out_size[tensor_index] == 0 || tensor_index >= m_session->m_receive_buffers.size())
        return 0;
    const auto& ring = m_session->m_receive_buffers[tensor_index];
    return channel < ring.get_num_channels() ? ring.get_available_samples (channel) : 0;
}

int InferenceManager::get_session_id() const
{
    return m_session->m_session_id;
}

void InferenceManager::set_backend (InferenceBackend backend) noexcept
{
    // Relaxed ordering makes only the backend value itself atomic; it does not order any other
    // memory between threads.
    m_session->m_current_backend.store (backend, std::memory_order_relaxed);
}

InferenceBackend InferenceManager::get_backend() const noexcept
{
    return m_session->m_current_backend.load (std::memory_order_relaxed);
}

void InferenceManager::set_non_realtime (bool is_non_realtime) noexcept
{
    // Waiting for results with nobody to compute them would hang the caller.
    if (is_non_realtime && ! Context::has_inference_threads())
        return;
    m_session->m_is_non_realtime.store (is_non_realtime, std::memory_order_relaxed);
}

void InferenceManager::reset()
{
    // The session is reset before the misses are forgotten, so the bookkeeping starts from zero
    // together with the new stream.
    Context::reset_session (m_session);
    forget_misses();
}

void InferenceManager::reset_non_blocking()
{
    Context::reset_session_non_blocking (m_session);
    forget_misses();
}
} // namespace rtinfer
