/*
 * Sits on both sides of the network: the way in assembles windows from the input ring and scales
 * them to zero mean and roughly unit deviation, the way out reduces the activations to one
 * frequency and one confidence. A frame leaves as one sample on each of two ring channels, which
 * CrepePitchSource pops together.
 */
#include "CrepePrePostProcessor.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
// n must not be 0; normaliseWindow returns early for an empty window before calling this.
float meanOf (const float* x, std::size_t n) noexcept
{
    float sum = 0.0f;
    for (std::size_t i = 0; i < n; ++i)
        sum += x[i];
    return sum / (float) n;
}

// Bins within this distance of the peak take part in the weighted frequency; twice as many in the confidence.
constexpr std::size_t kFrequencyHalfWindow = 4;
constexpr std::size_t kConfidenceHalfWindow = 8;
} // namespace

CrepePrePostProcessor::CrepePrePostProcessor (const rtinfer::InferenceConfig& config)
    : rtinfer::PrePostProcessor (config)
{
}

void CrepePrePostProcessor::pre_process (std::vector<rtinfer::RingBuffer>& input, std::vector<rtinfer::BufferF>& output,
                                         rtinfer::InferenceBackend currentBackend)
{
    if (input.empty() || output.empty())
        return;

    auto& tensor = output.front();

    if (currentBackend == rtinfer::InferenceBackend::CUSTOM)
    {
        const auto& shapes = m_inference_config.get_tensor_input_shape (currentBackend);
        const auto& hops = m_inference_config.get_preprocess_input_size();
        // The window must be at least one hop long, since windowLength - hop is unsigned and would
        // wrap to a huge count.
        const bool windowed = ! shapes.empty() && shapes.front().size() >= 2 && ! hops.empty()
                           && shapes.front()[0] > 0 && shapes.front()[1] >= (std::int64_t) hops.front();

        if (windowed)
        {
            const auto batches = (std::size_t) shapes.front()[0];
            const auto windowLength = (std::size_t) shapes.front()[1];
            const auto hop = hops.front();

            // Each window: the samples already seen, then the hop's newest ones, oldest first.
            for (std::size_t b = 0; b < batches; ++b)
                pop_samples_from_buffer (input.front(), tensor, hop, windowLength - hop, b * windowLength);
        }
        else
        {
            // A description without a window shape still consumes the stream, so nothing stale is reused.
            rtinfer::PrePostProcessor::pre_process (input, output, currentBackend);
        }
    }

    if (tensor.get_num_channels() > 0)
        normaliseWindow (tensor.get_write_pointer (0), tensor.get_num_samples(), silenceGate);
}

void CrepePrePostProcessor::normaliseWindow (float* x, std::size_t n, float gate) noexcept
{
    if (n == 0)
        return;

    const float mean = meanOf (x, n);
    float peak = 0.0f;
    for (std::size_t i = 0; i < n; ++i)
        peak = std::max (peak, std::fabs (x[i] - mean));

    // Silence (including DC at any level) becomes exact zeros, which the network skips.
    if (gate > peak)
    {
        std::fill (x, x + n, 0.0f);
        return;
    }

    const float m = meanOf (x, n);
    float sumOfSquares = 0.0f;
    for (std::size_t i = 0; i < n; ++i)
        sumOfSquares += (x[i] - m) * (x[i] - m);

    // The small term keeps the division defined when the gate is 0 and the window is constant,
    // where the deviation alone would be 0.
    const float deviation = std::sqrt (sumOfSquares / (float) n) + 1.0e-5f;
    for (std::size_t i = 0; i < n; ++i)
        x[i] = (x[i] - m) / deviation;
}

void CrepePrePostProcessor::post_process (std::vector<rtinfer::BufferF>& input, std::vector<rtinfer::RingBuffer>& output,
                                          rtinfer::InferenceBackend)
{
    if (input.empty() || output.empty())
        return;

    const auto& activations = input.front();
    const auto pitch = activations.get_num_channels() > 0 ? decode (activations.get_read_pointer (0), activations.get_num_samples())
                                                          : Pitch {};

    auto& ring = output.front();
    // Unvoiced frames are pushed too, so both channels advance by one sample per call and
    // frequency and confidence stay paired.
    if (ring.get_num_channels() > 0)
        ring.push_sample (0, pitch.frequencyHz);
    if (ring.get_num_channels() > 1)
        ring.push_sample (1, pitch.confidence);
}

CrepePrePostProcessor::Pitch CrepePrePostProcessor::decode (const float* s, std::size_t n) noexcept
{
    std::size_t peakBin = 0;
    float peak = -std::numeric_limits<float>::infinity();
    for (std::size_t i = 0; i < n; ++i)
    {
        // The strict comparison keeps the lowest bin on a tie and never accepts NaN.
        if (s[i] > peak)
        {
            peak = s[i];
            peakBin = i;
        }
    }

    // With n = 0 the peak is still -infinity and decoding ends here, so n - 1 below can't wrap.
    if (! (peak > kVoicedThreshold))
        return {};

    // The window is cut at the ends of the range: with 360 bins, peak 2 averages bins 0 to 6 and
    // peak 358 averages 354 to 359.
    const auto lo = peakBin >= kFrequencyHalfWindow ? peakBin - kFrequencyHalfWindow : 0;
    const auto hi = std::min (peakBin + kFrequencyHalfWindow, n - 1);
    double weightedCents = 0.0, weight = 0.0;
    for (auto i = lo; i <= hi; ++i)
    {
        // Activations weight their bins: 0.6 at bin 100 and 0.2 at bin 101, others 0, land at
        // position 100.25, so the result can fall between bins.
        weightedCents += (double) s[i] * (kCentsPerBin * (double) i + kFirstBinCents);
        weight += (double) s[i];
    }

    const double cents = weight > 1.0e-6 ? weightedCents / weight : 0.0;

    float near = 0.0f, total = 0.0f;
    for (std::size_t i = 0; i < n; ++i)
    {
        const float positive = std::max (0.0f, s[i]);
        total += positive;
        if ((i > peakBin ? i - peakBin : peakBin - i) <= kConfidenceHalfWindow)
            near += positive;
    }

    Pitch pitch;
    pitch.frequencyHz = 10.0f * std::exp2 ((float) cents / 1200.0f);
    // Strength near the peak times its share of the whole, within 0 to 1: near 0.8 of total 1.0
    // gives 0.64, near 3 of total 4 gives 0.75.
    pitch.confidence = std::min (near, 1.0f) * (total > 1.0e-6f ? near / total : 0.0f);
    return pitch;
}
