/*
 * Works out from the host's block size and rate how much latency a session has, how many slots it
 * needs and how large its rings are, then tracks the slots as they pass between the audio thread
 * and the workers. prepare runs the calculations in order, since the receive rings are sized from
 * the final latency and slot count. Afterwards mark_complete reports a finished slot and
 * take_completion consumes that report. For a stateful model the pending queue and m_dispatch_busy
 * let one inference through at a time. clear needs the workers to have left the session, while
 * clear_non_blocking leaves busy slots alone.
 */
#include "SessionElement.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace rtinfer
{
namespace
{
// Guards the fractional-remainder walk of max_num_inferences against a remainder that float
// rounding keeps from ever wrapping; real block sizes finish in a handful of passes.
constexpr int max_fraction_passes = 1 << 20;
} // namespace

// Each tensor is a flat buffer with a single channel; the model's own channels lie one after
// another inside it, as the pop and push helpers of PrePostProcessor place them.
SessionElement::ThreadSafeStruct::ThreadSafeStruct (const std::vector<std::size_t>& tensor_input_size,
                                                    const std::vector<std::size_t>& tensor_output_size)
{
    for (const auto size : tensor_input_size)
        m_tensor_input_data.emplace_back (1, size);
    for (const auto size : tensor_output_size)
        m_tensor_output_data.emplace_back (1, size);
    for (auto& tensor : m_tensor_input_data)
        tensor.clear();
    for (auto& tensor : m_tensor_output_data)
        tensor.clear();
}

// The pending queue gets a provisional size here and is replaced in prepare, once a slot count is
// known. m_stateful and m_uses_semaphore are copies taken now, so a later change to the
// configuration does not reach them by itself.
SessionElement::SessionElement (int session_id, PrePostProcessor& pp_processor, InferenceConfig& inference_config,
                                moodycamel::ProducerToken&& queue_token)
    : m_session_id (session_id),
      m_queue_token (std::move (queue_token)),
      m_pending_dispatch (std::max<std::size_t> (1, inference_config.num_parallel_processors), 1, 0),
      m_pending_token (m_pending_dispatch),
      m_pp_processor (pp_processor),
      m_inference_config (inference_config),
      m_default_backend (inference_config),
      m_custom_backend (&m_default_backend),
      m_stateful (inference_config.stateful),
      m_uses_semaphore (inference_config.blocking_ratio > 0.0f)
{
}

// --- latency model -----------------------------------------------------------------------

std::int64_t SessionElement::greatest_common_divisor (std::int64_t a, std::int64_t b)
{
    // (12, 8) becomes (8, 4) and then (4, 0), so the result is 4. Two zeros give 0, the case in
    // which the least common multiple must not divide.
    while (b != 0)
        a = std::exchange (b, a % b);
    return a;
}

std::int64_t SessionElement::least_common_multiple (std::int64_t a, std::int64_t b)
{
    const auto divisor = greatest_common_divisor (a, b);
    return divisor == 0 ? 0 : a * b / divisor;
}

float SessionElement::per_call_samples (const HostConfig& host, std::size_t tensor_size) const
{
    return scaled_to_tensor (host, host.buffer_size, tensor_size);
}

float SessionElement::per_second_samples (const HostConfig& host, std::size_t tensor_size) const
{
    return scaled_to_tensor (host, host.sample_rate, tensor_size);
}

// Host figures count samples of the tensor the host refers to, and the ratio of the sizes converts
// them to another tensor. A block of 512 on a tensor with size 256 is two inferences' worth, so a
// tensor with size 128 sees 512 / 256 * 128 = 256 samples. The result may be fractional.
float SessionElement::scaled_to_tensor (const HostConfig& host, float host_samples, std::size_t tensor_size) const
{
    const auto& in_size = m_inference_config.m_processing_spec.preprocess_input_size;
    if (host.tensor_index >= in_size.size() || in_size[host.tensor_index] == 0)
        return 0.0f; // the host rate refers to no streamed tensor: nothing is paced by it
    return host_samples / static_cast<float> (in_size[host.tensor_index]) * static_cast<float> (tensor_size);
}

float SessionElement::max_num_inferences (const HostConfig& host) const
{
    float result = 0.0f;
    for (const auto input_size : m_inference_config.m_processing_spec.preprocess_input_size)
    {
        if (input_size == 0)
            continue;

        // b is what one call brings to this tensor and e what one inference takes from it. If b is
        // 0, the period is 0 too and both walks are skipped, which leaves m at 1; a walk with step
        // 0 would not advance.
        const float b = per_call_samples (host, input_size);
        const int e = static_cast<int> (input_size);
        int m = std::max (1, static_cast<int> (b / static_cast<float> (e)));

        // Whole samples: walk the calls until the pattern of leftovers repeats.
        const auto o = static_cast<std::int64_t> (std::floor (b));
        const auto period = static_cast<float> (least_common_multiple (o, e));
        float fill = b;
        for (float r = b; r < period; r += b)
        {
            const int k = static_cast<int> (fill / static_cast<float> (e));
            m = std::max (m, k);
            fill += b - static_cast<float> (e * k);
        }

        // Fractional samples per call: walk until the fractional remainder wraps.
        if (std::fmod (b, 1.0f) > 1e-6f)
        {
            float x = b;
            for (int pass = 0; pass < max_fraction_passes; ++pass)
            {
                const float frac = std::fmod (x, 1.0f);
                const int k = static_cast<int> (x / static_cast<float> (e));
                x += b - static_cast<float> (e * k);
                m = std::max (m, k);
                if (! (std::fmod (x, 1.0f) < frac))
                    break;
            }
        }

        result = std::max (result, static_cast<float> (m));
    }
    return result;
}

// Delay needed because host blocks and output hops do not line up: the largest remainder over one
// full pattern of calls. Blocks of 5 against a hop of 4 leave 1, 2 and 3, so the result is 3;
// blocks of 8 leave nothing and give 0.
float SessionElement::calculate_buffer_adaptation (float host_buffer_size, int postprocess_output_size)
{
    if (postprocess_output_size == 0)
        return 0.0f;

    const auto k = static_cast<std::int64_t> (std::floor (host_buffer_size));
    const auto period = static_cast<float> (least_common_multiple (k, postprocess_output_size));
    float adaptation = 0.0f;
    for (float x = host_buffer_size; x < period; x += host_buffer_size)
        adaptation = std::max (adaptation, std::ceil (std::fmod (x, static_cast<float> (postprocess_output_size))));
    return adaptation;
}

namespace
{
// Delay caused by the time inferences take when they run in batches of parallel. samples collects
// the whole calls that pass meanwhile, and t carries the remaining time into the next batch. One
// inference of 25 ms with blocks of 480 at 48000 Hz and no waiting: a call lasts 10 ms, so q is
// 2.5, two calls add 960 samples, and the 5 ms left over add a third call, which makes 1440.
float inference_caused_latency (float num_inferences, float host_buffer_size, float host_sample_rate, float wait_time, float tensor_size,
                                float max_inference_time, unsigned parallel, bool clamp)
{
    const float p = static_cast<float> (std::max (1u, parallel));
    const int batches = static_cast<int> (std::ceil (num_inferences / p));
    const float g = std::floor (host_buffer_size);
    const float call_ms = host_sample_rate > 0.0f ? 1000.0f * g / host_sample_rate : 0.0f;

    float samples = 0.0f;
    float done = 0.0f;
    float t = 0.0f;
    float budget = wait_time;
    for (int batch = 0; batch < batches; ++batch)
    {
        float q = 0.0f;
        if (call_ms > 0.0f)
        {
            t += max_inference_time;
            q = t / call_ms;
        }
        // A batch that fits into what is left of the wait is credited with p hops, which are
        // subtracted at the end. That can make the latency negative, and clamp decides whether the
        // caller gets to see it.
        if (max_inference_time <= budget)
        {
            done += p;
            budget -= max_inference_time;
        }
        if (call_ms > 0.0f)
        {
            samples += static_cast<float> (static_cast<int> (q)) * g;
            t -= static_cast<float> (static_cast<int> (q)) * call_ms;
        }
        else
        {
            // Without a usable call length (no sample rate, or less than one whole sample per
            // call) the time just adds up, and exceeding the wait costs a single sample.
            t += max_inference_time;
        }
    }
    if (t > wait_time)
        samples += call_ms > 0.0f ? g : 1.0f;

    const float latency = std::ceil (samples - done * tensor_size);
    return clamp ? std::max (0.0f, latency) : latency;
}
} // namespace

float SessionElement::calculate_inference_caused_latency (float num_inferences, float host_buffer_size, float host_sample_rate,
                                                          float wait_time, float tensor_size) const
{
    return inference_caused_latency (num_inferences, host_buffer_size, host_sample_rate, wait_time, tensor_size,
                                     m_inference_config.max_inference_time, m_inference_config.num_parallel_processors, true);
}

float SessionElement::calculate_wait_time (float host_buffer_size, float host_sample_rate) const
{
    if (host_sample_rate <= 0.0f)
        return 0.0f;
    // A share of one call's duration in milliseconds: 480 samples at 48000 Hz last 10 ms, and a
    // blocking_ratio of 0.5 makes the wait 5 ms.
    return host_buffer_size * 1000.0f / host_sample_rate * m_inference_config.blocking_ratio;
}

std::vector<float> SessionElement::calculate_latency (const HostConfig& host) const
{
    const auto& spec = m_inference_config.m_processing_spec;
    std::vector<float> latency (spec.postprocess_output_size.size(), 0.0f);
    const auto inferences = max_num_inferences (host);

    for (std::size_t j = 0; j < latency.size(); ++j)
    {
        const auto out_size = spec.postprocess_output_size[j];
        if (out_size == 0)
            continue;

        // Block and rate are scaled by the same factor, so their quotient, the duration of a call,
        // does not depend on the output's size.
        const float v = per_call_samples (host, out_size);
        const float rate = per_second_samples (host, out_size);
        const float adaptation = calculate_buffer_adaptation (v, static_cast<int> (out_size));
        const float caused = inference_caused_latency (inferences, v, rate, calculate_wait_time (v, rate), static_cast<float> (out_size),
                                                       m_inference_config.max_inference_time, m_inference_config.num_parallel_processors, false);
        // A negative value means that waiting more than covers the inferences. It must not reduce
        // the adaptation, which is needed for uneven block sizes however fast the model is.
        latency[j] = static_cast<int> (caused) > 0 ? adaptation + caused : adaptation;
    }
    return latency;
}

std::vector<unsigned> SessionElement::sync_latencies (const std::vector<float>& latencies) const
{
    const auto& out_size = m_inference_config.m_processing_spec.postprocess_output_size;
    if (latencies.size() == 1)
        return { static_cast<unsigned> (std::ceil (latencies[0])) };

    // Several outputs are delayed by the same number of inferences, so that they stay aligned with
    // each other. Latencies 300 and 100 with sizes 256 and 64 are 1.17 and 1.56 inferences; the
    // larger rounds up to 2, giving 512 and 128. A single output, handled above, is not rounded to
    // its hop.
    float most_inferences = 0.0f;
    for (std::size_t j = 0; j < latencies.size() && j < out_size.size(); ++j)
        if (out_size[j] != 0)
            most_inferences = std::max (most_inferences, latencies[j] / static_cast<float> (out_size[j]));

    std::vector<unsigned> synced (latencies.size(), 0);
    for (std::size_t j = 0; j < latencies.size() && j < out_size.size(); ++j)
        if (out_size[j] != 0)
            synced[j] = static_cast<unsigned> (out_size[j]) * static_cast<unsigned> (std::ceil (most_inferences));
    return synced;
}

int SessionElement::calculate_num_structs (const HostConfig& host) const
{
    const auto& in_size = m_inference_config.m_processing_spec.preprocess_input_size;
    if (host.tensor_index >= in_size.size() || in_size[host.tensor_index] == 0)
        return 0;

    // Counts the host hops that arrive during one inference, plus one, for each inference of a
    // call. 25 ms at 48000 Hz are 1200 samples, or 2.5 hops of 480, rounded up to 3; with blocks
    // of 480 a call starts one inference, so 1 * (3 + 1) = 4 slots.
    const auto host_hop = static_cast<float> (static_cast<int> (in_size[host.tensor_index]));
    const int calls_per_inference = static_cast<int> (std::ceil (m_inference_config.max_inference_time * host.sample_rate / 1000.0f / host_hop));
    return static_cast<int> (max_num_inferences (host)) * (calls_per_inference + 1);
}

std::vector<std::size_t> SessionElement::calculate_send_buffer_sizes (const HostConfig& host) const
{
    const auto& spec = m_inference_config.m_processing_spec;
    std::vector<std::size_t> sizes (spec.preprocess_input_size.size(), 0);
    for (std::size_t i = 0; i < sizes.size(); ++i)
    {
        const auto in_size = spec.preprocess_input_size[i];
        if (in_size == 0)
            continue;

        // Calls of 512 against a hop of 384 leave at most 256 samples, so 512 + 256 = 768 must
        // fit. A window of 1024 adds 1024 - 384 = 640 samples of history, which makes 1408.
        const auto t = static_cast<std::int64_t> (std::ceil (per_call_samples (host, in_size)));
        const auto y = static_cast<std::int64_t> (in_size);
        // The most samples a call can leave behind without completing a hop.
        std::int64_t leftover = 0;
        const auto period = least_common_multiple (t, y);
        for (std::int64_t x = t; t > 0 && x < period; x += t)
            leftover = std::max (leftover, x % y);

        const auto per_call = t + leftover + (host.accepts_smaller_blocks ? t : 0);
        const auto channels = spec.preprocess_input_channels[i] == 0 ? 1 : spec.preprocess_input_channels[i];
        const auto window = static_cast<std::int64_t> (spec.tensor_input_size[i] / channels);
        // A window longer than its hop needs that much history behind the newest hop.
        const auto size = window - y > 0 ? per_call + window - y : per_call;
        sizes[i] = static_cast<std::size_t> (std::max<std::int64_t> (0, size));
    }
    return sizes;
}

std::vector<std::size_t> SessionElement::calculate_receive_buffer_sizes() const
{
    const auto& out_size = m_inference_config.m_processing_spec.postprocess_output_size;
    std::vector<std::size_t> sizes (out_size.size(), 0);
    // Leaves room for the results of all slots at once on top of the latency, because a push into
    // a full ring would lose its oldest sample. m_num_structs and m_latency must have their final
    // values by now.
    for (std::size_t j = 0; j < sizes.size(); ++j)
        if (out_size[j] != 0)
            sizes[j] = static_cast<std::size_t> (m_num_structs) * static_cast<std::size_t> (static_cast<int> (out_size[j]))
                       + (j < m_latency.size() ? m_latency[j] : 0);
    return sizes;
}

void SessionElement::prepare (const HostConfig& host, const std::vector<std::int64_t>& custom_latency)
{
    const auto& spec = m_inference_config.m_processing_spec;
    const auto inputs = spec.preprocess_input_size.size();
    const auto outputs = spec.postprocess_output_size.size();

    // Nothing here takes a lock, yet rings, slots and the pending queue are replaced, so neither
    // the audio thread nor a worker may be using the session meanwhile.
    m_host_config = host;
    m_latency = sync_latencies (calculate_latency (host));
    m_latency.resize (outputs, 0);
    m_num_structs = static_cast<unsigned> (std::max (0, calculate_num_structs (host)));

    // A stateful model's slots all wait their turn here at once when a large block starts many
    // inferences: room for every slot, so queuing one never fails or allocates. The token moves
    // first, while the queue it came from still exists.
    PendingDispatchQueue pending (std::max<std::size_t> (1, m_num_structs), 1, 0);
    m_pending_token = moodycamel::ProducerToken (pending);
    m_pending_dispatch = std::move (pending);

    if (host.accepts_smaller_blocks)
    {
        // Smaller calls can start more inferences at once and leave results waiting longer: size
        // for the worst call size too.
        float largest = 0.0f;
        float largest_tensor_size = 0.0f;
        const auto consider = [&] (std::size_t size) {
            if (size == 0)
                return;
            if (const auto per_call = per_call_samples (host, size); per_call > largest)
            {
                largest = per_call;
                largest_tensor_size = static_cast<float> (size);
            }
        };
        for (const auto size : spec.preprocess_input_size)
            consider (size);
        for (const auto size : spec.postprocess_output_size)
            consider (size);

        const auto host_hop = host.tensor_index < inputs ? static_cast<float> (spec.preprocess_input_size[host.tensor_index]) : 0.0f;
        const auto full_call_inferences = max_num_inferences (host);
        const auto& config = m_inference_config;

        // k counts samples of the tensor that receives the most per call and is converted back to
        // a host block. If that tensor has size 512 and the host's has 256, k = 1023 stands for a
        // block of 511.5 samples.
        for (float k = largest - 1.0f; k > 0.0f && largest_tensor_size > 0.0f; k -= 1.0f)
        {
            HostConfig smaller = host;
            smaller.buffer_size = k / largest_tensor_size * host_hop;
            const auto smaller_inferences = max_num_inferences (smaller);

            std::vector<float> candidates (outputs, 0.0f);
            for (std::size_t j = 0; j < outputs; ++j)
            {
                const auto out_size = spec.postprocess_output_size[j];
                if (out_size == 0)
                    continue;

                const float rate = per_second_samples (host, out_size);
                const auto caused = [&] (float inferences, float v) {
                    return inference_caused_latency (inferences, v, rate, calculate_wait_time (v, rate), static_cast<float> (out_size),
                                                     config.max_inference_time, config.num_parallel_processors, true);
                };
                // Three cases compete: the full block with the larger of both inference counts, a
                // call that brings one sample of the largest tensor, and the call of size k. The
                // size minus one added below is the largest remainder a whole number of samples
                // can leave.
                const float full = caused (std::max (smaller_inferences, full_call_inferences), per_call_samples (host, out_size));
                const float single = caused (1.0f, static_cast<float> (out_size) / largest_tensor_size);
                const float small_call = caused (smaller_inferences, per_call_samples (smaller, out_size));
                candidates[j] = static_cast<float> (std::max (1, static_cast<int> (out_size)) - 1) + std::max ({ full, single, small_call });
            }

            const auto synced = sync_latencies (candidates);
            // With several outputs each candidate is the same number of inferences for all of
            // them, so taking the maximum per output keeps them aligned.
            for (std::size_t j = 0; j < outputs && j < synced.size(); ++j)
                m_latency[j] = std::max (m_latency[j], synced[j]);
            m_num_structs = std::max (m_num_structs, static_cast<unsigned> (std::max (0, calculate_num_structs (smaller))));
        }
    }

    for (std::size_t j = 0; j < outputs; ++j)
        if (spec.postprocess_output_size[j] != 0)
            m_latency[j] += static_cast<unsigned> (spec.internal_model_latency[j]);

    // A list of the wrong length is ignored as a whole, and a negative entry keeps the calculated
    // latency. A request of 100 with an internal latency of 256 becomes 256.
    if (custom_latency.size() == outputs)
        for (std::size_t j = 0; j < outputs; ++j)
            if (custom_latency[j] >= 0)
                // The rings are pre-filled with latency minus the model's own latency, so a smaller
                // request cannot be met; it would otherwise wrap into a huge pre-fill.
                m_latency[j] = static_cast<unsigned> (std::max<std::int64_t> (custom_latency[j], static_cast<std::int64_t> (spec.internal_model_latency[j])));

    m_send_buffer_size = calculate_send_buffer_sizes (host);
    m_receive_buffer_size = calculate_receive_buffer_sizes();

    m_send_buffers.resize (inputs);
    // A tensor that is not streamed gets a ring without channels, so loops over its channels do
    // nothing.
    for (std::size_t i = 0; i < inputs; ++i)
        m_send_buffers[i].initialize_with_positions (m_send_buffer_size[i] > 0 ? spec.preprocess_input_channels[i] : 0, m_send_buffer_size[i]);
    m_receive_buffers.resize (outputs);
    for (std::size_t j = 0; j < outputs; ++j)
        m_receive_buffers[j].initialize_with_positions (m_receive_buffer_size[j] > 0 ? spec.postprocess_output_channels[j] : 0,
                                                        m_receive_buffer_size[j]);
    // Has to follow the initialisation above, which empties the rings.
    prefill_receive_buffers();
    m_missing_samples.assign (outputs, 0);

    m_inference_slots.clear();
    for (unsigned s = 0; s < m_num_structs; ++s)
        m_inference_slots.push_back (std::make_shared<ThreadSafeStruct> (spec.tensor_input_size, spec.tensor_output_size));

    // Each slot can be followed by one run of dropped hops, plus a run before the first.
    m_time_stamps.clear();
    m_time_stamps.reserve (2 * static_cast<std::size_t> (m_num_structs) + 1);
    m_time_stamp = 0;
}

void SessionElement::prefill_receive_buffers() noexcept
{
    const auto& latency = m_inference_config.m_processing_spec.internal_model_latency;
    for (std::size_t j = 0; j < m_receive_buffers.size() && j < m_latency.size(); ++j)
    {
        if (m_latency[j] == 0)
            continue;
        const auto internal = j < latency.size() ? latency[j] : 0;
        // The model delays its output by the internal latency on its own, so only the rest is
        // filled in: a latency of 1440 with 256 internal needs 1184 zeros. The ring must be empty
        // beforehand, or the delay would grow.
        const auto zeros = m_latency[j] > internal ? m_latency[j] - internal : 0;
        auto& ring = m_receive_buffers[j];
        for (std::size_t c = 0; c < ring.get_num_channels(); ++c)
            for (std::size_t k = 0; k < zeros; ++k)
                ring.push_sample (c, 0.0f);
    }
}

// --- scheduling helpers --------------------------------------------------------------------

void SessionElement::mark_complete (ThreadSafeStruct& slot) noexcept
{
    // The release store publishes the output tensors written before it to the thread that takes
    // the completion. take_completion has to use the same one of the two signals, so both look at
    // m_uses_semaphore.
    if (m_uses_semaphore)
        slot.m_semaphore.signal();
    else
        slot.m_done.store (true, std::memory_order_release);
}

// Consumes the report, so one completion is taken once; a second call returns false until the slot
// is marked complete again.
bool SessionElement::take_completion (ThreadSafeStruct& slot) noexcept
{
    if (m_uses_semaphore)
        return slot.m_semaphore.tryWait();
    return slot.m_done.exchange (false, std::memory_order_acq_rel);
}

void SessionElement::remove_completion (ThreadSafeStruct& slot) noexcept
{
    // Both signals are cleared whichever one is in use. One left behind would make the slot's next
    // inference look finished before it ran.
    slot.m_done.store (false, std::memory_order_relaxed);
    while (slot.m_semaphore.tryWait())
        continue;
}

void SessionElement::reset_slot (ThreadSafeStruct& slot) noexcept
{
    remove_completion (slot);
    slot.m_time_stamp = 0;
    for (auto& tensor : slot.m_tensor_input_data)
        tensor.clear();
    for (auto& tensor : slot.m_tensor_output_data)
        tensor.clear();
    // Comes last, so that a thread that reads the slot as free with acquire order also sees its
    // tensors cleared.
    slot.m_free.store (true, std::memory_order_release);
}

// Resets every slot, busy or not, so no worker may still be running on this session.
void SessionElement::clear()
{
    for (auto& ring : m_send_buffers)
        ring.clear_with_positions();
    for (auto& ring : m_receive_buffers)
        ring.clear_with_positions();
    m_time_stamps.clear();
    m_time_stamp = 0;

    std::shared_ptr<ThreadSafeStruct> pending;
    // Slots left in the queue would be dispatched after the reset although they had been marked
    // free.
    while (m_pending_dispatch.try_dequeue (pending))
        pending.reset();
    m_dispatch_busy.store (false, std::memory_order_release);

    for (auto& slot : m_inference_slots)
        reset_slot (*slot);

    prefill_receive_buffers();
    std::fill (m_missing_samples.begin(), m_missing_samples.end(), 0);
}

// Can run while workers hold slots: only free slots are reset, because a worker may still be
// writing to the others. Pending inferences and the dispatch flag stay as they are, so a stateful
// model still works through what was queued. Without state, a worker that meets a slot of an older
// generation just marks it complete.
void SessionElement::clear_non_blocking() noexcept
{
    for (auto& ring : m_send_buffers)
        ring.clear_with_positions();
    for (auto& ring : m_receive_buffers)
        ring.clear_with_positions();
    m_time_stamps.clear();
    m_time_stamp = 0;

    for (auto& slot : m_inference_slots)
        if (slot->m_free.load (std::memory_order_acquire))
            reset_slot (*slot);

    prefill_receive_buffers();
    std::fill (m_missing_samples.begin(), m_missing_samples.end(), 0);
}

// Used when a slot cannot be queued. It still completes, with silence in its place, so that
// whoever waits for it is not left without an answer.
void SessionElement::complete_with_zeros (ThreadSafeStruct& slot) noexcept
{
    for (auto& tensor : slot.m_tensor_output_data)
        tensor.clear();
    mark_complete (slot);
}

void SessionElement::enqueue_pending_dispatch (const std::shared_ptr<ThreadSafeStruct>& slot) noexcept
{
    if (! m_pending_dispatch.try_enqueue (m_pending_token, slot))
        complete_with_zeros (*slot);
}

// m_dispatch_busy acts as a lock that is tried and never waited for. Null means that nothing is
// pending or that another thread holds the dispatch. With a slot returned the flag stays set,
// which keeps the next inference of a stateful model back until the worker has marked this one
// complete and called release_dispatch.
std::shared_ptr<SessionElement::ThreadSafeStruct> SessionElement::try_acquire_next_dispatch() noexcept
{
    if (m_dispatch_busy.exchange (true, std::memory_order_acq_rel))
        return nullptr;

    for (;;)
    {
        std::shared_ptr<ThreadSafeStruct> slot;
        if (m_pending_dispatch.try_dequeue (slot))
            return slot; // the caller now owns the dispatch until release_dispatch()

        m_dispatch_busy.store (false, std::memory_order_release);
        // A slot queued between the failed dequeue and the release would otherwise wait for the
        // next submission.
        if (m_pending_dispatch.size_approx() == 0 || m_dispatch_busy.exchange (true, std::memory_order_acq_rel))
            return nullptr;
    }
}

// Starts nothing by itself: the worker calls try_acquire_next_dispatch right afterwards to fetch
// the next pending slot.
void SessionElement::release_dispatch() noexcept
{
    m_dispatch_busy.store (false, std::memory_order_release);
}
} // namespace rtinfer
