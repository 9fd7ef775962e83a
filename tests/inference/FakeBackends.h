#pragma once

#include "inference/BackendBase.h"
#include "inference/InferenceConfig.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <memory>
#include <thread>
#include <vector>

namespace rtinfer::fakes
{
/** A model for tests: every output tensor value is the input value at the same index (wrapping when
    the output is longer) times a scale. It can be slowed down, held at a gate, and it records how
    many inferences ran, how many ran at once and the first input value of each, in order. */
class FakeBackend : public BackendBase
{
public:
    explicit FakeBackend (const InferenceConfig& config, float scale = 1.0f)
        : BackendBase (config), m_scale (scale), m_first_values (1 << 16)
    {
    }

    void process (std::vector<BufferF>& input, std::vector<BufferF>& output, const std::shared_ptr<SessionElement>&) override
    {
        const auto running = m_running.fetch_add (1) + 1;
        auto most = m_most_running.load();
        while (running > most && ! m_most_running.compare_exchange_weak (most, running))
            continue;

        while (! m_gate_open.load())
            std::this_thread::sleep_for (std::chrono::microseconds (100));
        if (m_delay.count() > 0)
            std::this_thread::sleep_for (m_delay);

        for (std::size_t t = 0; t < output.size(); ++t)
        {
            const auto& in = input[std::min (t, input.size() - 1)];
            const auto in_size = in.get_num_channels() * in.get_num_samples();
            auto& out = output[t];
            const auto out_size = out.get_num_channels() * out.get_num_samples();
            for (std::size_t k = 0; k < out_size; ++k)
                out.data()[k] = in_size > 0 ? in.data()[k % in_size] * m_scale : 0.0f;
        }

        // In order of completion, which is the order of inferences for a model run one at a time.
        const auto index = static_cast<std::size_t> (m_recorded.fetch_add (1));
        if (index < m_first_values.size() && ! input.empty())
            m_first_values[index] = input[0].data()[0];

        m_running.fetch_sub (1);
        m_processed.fetch_add (1);
    }

    void set_delay (std::chrono::microseconds delay) { m_delay = delay; }
    void close_gate() { m_gate_open.store (false); }
    void open_gate() { m_gate_open.store (true); }

    int processed() const { return m_processed.load(); }
    int running() const { return m_running.load(); }
    int most_running() const { return m_most_running.load(); }
    /** Only meaningful for a model that runs one inference at a time. */
    float first_value (std::size_t inference) const { return m_first_values[inference]; }

private:
    const float m_scale;
    std::chrono::microseconds m_delay { 0 };
    std::atomic<bool> m_gate_open { true };
    std::atomic<int> m_processed { 0 };
    std::atomic<int> m_recorded { 0 };
    std::atomic<int> m_running { 0 };
    std::atomic<int> m_most_running { 0 };
    std::vector<float> m_first_values;
};

/** Opens the backend's gate when the test leaves, even on a failed assertion, so that closing the
    session does not wait forever for an inference held at the gate. Declare it after the handler. */
struct OpenGateOnExit
{
    FakeBackend& backend;
    ~OpenGateOnExit() { backend.open_gate(); }
};

/** A streamed model: `channels` channels of `hop` samples in and out per inference. */
inline InferenceConfig make_stream_config (std::size_t hop, std::size_t channels = 1, float max_inference_ms = 1.0f, float blocking_ratio = 0.0f,
                                           unsigned parallel = 2, bool stateful = false, std::size_t internal_latency = 0)
{
    const auto h = static_cast<std::int64_t> (hop);
    const auto c = static_cast<std::int64_t> (channels);
    return InferenceConfig ({ ModelData ("fake", 4, InferenceBackend::CUSTOM) },
                            { TensorShape ({ { c, h } }, { { c, h } }, InferenceBackend::CUSTOM) },
                            ProcessingSpec ({ channels }, { channels }, {}, {}, { internal_latency }),
                            max_inference_ms, 0, stateful, blocking_ratio, parallel);
}

/** A model shaped like the pitch estimator: a window of `window` samples advancing by `hop`, one
    sample of `out_channels` channels out per inference. */
inline InferenceConfig make_frame_config (std::size_t window = 1024, std::size_t hop = 160, std::size_t out_channels = 2,
                                          std::size_t internal_latency = 3, float max_inference_ms = 3.0f, unsigned parallel = 4)
{
    return InferenceConfig ({ ModelData ("fake", 4, InferenceBackend::CUSTOM) },
                            { TensorShape ({ { 1, static_cast<std::int64_t> (window) } }, { { 1, 360 } }, InferenceBackend::CUSTOM) },
                            ProcessingSpec ({ 1 }, { out_channels }, { hop }, { 1 }, { internal_latency }), max_inference_ms, 0, false, 0.0f,
                            parallel);
}
} // namespace rtinfer::fakes
