#pragma once

#include "inference/InferenceHandler.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <thread>
#include <vector>

namespace rtinfer::fakes
{
/** The input every stream test pushes: never zero, so a zero in the output is always a gap, and
    channels apart. It repeats after input_period samples. */
inline constexpr std::size_t input_period = 65521;
inline float input_sample (std::size_t channel, std::size_t n)
{
    return static_cast<float> (n % input_period + 1) + 100000.0f * static_cast<float> (channel);
}

/** Plays a host: pushes the next block of input_sample() on every channel of tensor 0 and pops the
    same number of output samples, keeping everything it popped. */
class HostStream
{
public:
    /** first_sample: where in input_sample() this stream's input starts. */
    HostStream (InferenceHandler& handler, std::size_t channels, std::size_t first_sample = 0)
        : m_handler (handler), m_channels (channels), m_first_sample (first_sample)
    {
    }

    void push (std::size_t n)
    {
        fill_input (n);
        m_handler.push_data (m_input_pointers.data(), n);
    }

    /** Returns the count the handler delivered. */
    std::size_t pop (std::size_t n)
    {
        prepare_output (n);
        const auto delivered = m_handler.pop_data (m_output_pointers.data(), n);
        keep_output (n, delivered);
        return delivered;
    }

    std::size_t process (std::size_t n)
    {
        fill_input (n);
        prepare_output (n);
        const auto delivered = m_handler.process (m_input_pointers.data(), n, m_output_pointers.data(), n);
        keep_output (n, delivered);
        return delivered;
    }

    /** Waits (as a host would not) until every hop pushed so far has been run and collected, as if
        the model had finished within the time of one call; then a real-time pop meets no late
        result. For a model that gives hop samples per hop of input; false after the timeout. */
    bool wait_for_all_results (std::size_t hop, std::size_t prefill, std::chrono::milliseconds timeout = std::chrono::minutes (2))
    {
        return wait_for_available (prefill + m_pushed / hop * hop - popped(), timeout);
    }

    bool wait_for_available (std::size_t n, std::chrono::milliseconds timeout = std::chrono::minutes (2))
    {
        const auto give_up = std::chrono::steady_clock::now() + timeout;
        while (m_handler.get_available_samples (0, 0) < n)
        {
            if (std::chrono::steady_clock::now() > give_up)
                return false;
            std::this_thread::sleep_for (std::chrono::microseconds (50));
        }
        return true;
    }

    /** Output sample t of channel c equals the input latency samples earlier (zero before that). */
    bool is_delayed_input (std::size_t c, std::size_t t, std::size_t latency) const
    {
        const float expected = t >= latency ? input_sample (c, t - latency) : 0.0f;
        return m_output[c][t] == expected;
    }

    /** What real time promises when results come late: every sample is zero (a gap or a dropped
        hop) or this stream's own input, in order, never earlier than the latency allows; input
        may come late until the discards have caught up. Returns the first sample that breaks it,
        or -1. For streams shorter than input_period. */
    long first_out_of_order (std::size_t latency) const
    {
        long last = -1;
        for (std::size_t t = 0; t < popped(); ++t)
        {
            const auto value = m_output[0][t];
            if (value == 0.0f)
                continue;
            const auto n = static_cast<long> (value) - 1 - static_cast<long> (m_first_sample % input_period);
            if (n <= last || n + static_cast<long> (latency) > static_cast<long> (t) || input_sample (0, m_first_sample + static_cast<std::size_t> (n)) != value)
                return static_cast<long> (t);
            last = n;
        }
        return -1;
    }

    std::size_t popped() const { return m_output.empty() ? 0 : m_output[0].size(); }
    const std::vector<float>& output (std::size_t channel) const { return m_output[channel]; }
    /** Blocks (start, size) that came back with a count of 0. */
    const std::vector<std::pair<std::size_t, std::size_t>>& gaps() const { return m_gaps; }

private:
    // Reuses its buffers: a push of a size pushed before allocates nothing, so a test can count
    // the allocations of the handler's own push.
    void fill_input (std::size_t n)
    {
        m_input.resize (m_channels);
        m_input_pointers.resize (m_channels);
        for (std::size_t c = 0; c < m_channels; ++c)
        {
            m_input[c].resize (n);
            for (std::size_t k = 0; k < n; ++k)
                m_input[c][k] = input_sample (c, m_first_sample + m_pushed + k);
            m_input_pointers[c] = m_input[c].data();
        }
        m_pushed += n;
    }

    void prepare_output (std::size_t n)
    {
        m_block.assign (m_channels, std::vector<float> (n, -1.0f));
        m_output_pointers.resize (m_channels);
        for (std::size_t c = 0; c < m_channels; ++c)
            m_output_pointers[c] = m_block[c].data();
        m_output.resize (m_channels);
    }

    void keep_output (std::size_t n, std::size_t delivered)
    {
        if (delivered == 0)
            m_gaps.emplace_back (popped(), n);
        for (std::size_t c = 0; c < m_channels; ++c)
            m_output[c].insert (m_output[c].end(), m_block[c].begin(), m_block[c].end());
    }

    InferenceHandler& m_handler;
    const std::size_t m_channels;
    const std::size_t m_first_sample;
    std::size_t m_pushed = 0;
    std::vector<std::vector<float>> m_input;
    std::vector<const float*> m_input_pointers;
    std::vector<std::vector<float>> m_block;
    std::vector<float*> m_output_pointers;
    std::vector<std::vector<float>> m_output;
    std::vector<std::pair<std::size_t, std::size_t>> m_gaps;
};
} // namespace rtinfer::fakes
