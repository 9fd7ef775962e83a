#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

/** Small signal tools for the engine-stage tests: generated tones, block-wise processing and the
    measures the tests compare (largest step, tone level). */
namespace signal_helpers
{
constexpr double twoPi = 6.283185307179586;

/** A sum of sines; value(t) may be evaluated at fractional sample positions, so a test can compare
    against the tone delayed by a fractional latency exactly. */
struct Tone
{
    struct Partial
    {
        double frequency, amplitude, phase;
    };

    std::vector<Partial> partials;
    double sampleRate = 44100.0;

    float at (double samplePosition) const
    {
        double v = 0.0;
        for (const auto& p : partials)
            v += p.amplitude * std::sin (twoPi * p.frequency * samplePosition / sampleRate + p.phase);
        return (float) v;
    }

    /** Largest change between neighbouring samples of the tone itself. */
    double maxStep() const
    {
        double s = 0.0;
        for (const auto& p : partials)
            s += p.amplitude * twoPi * p.frequency / sampleRate;
        return s;
    }
};

/** Fills samples [start, start + n) of every channel; channel c gets the tone shifted by c · channelOffset. */
inline void fill (juce::AudioBuffer<float>& buffer, const Tone& tone, long start, int n, double channelOffset = 37.0)
{
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int i = 0; i < n; ++i)
            buffer.setSample (c, i, tone.at ((double) (start + i) + c * channelOffset));
}

/** Largest |x[i] − x[i−1]| of one channel over [from, to). */
inline float largestStep (const std::vector<float>& x, size_t from, size_t to)
{
    float largest = 0.0f;
    for (size_t i = std::max<size_t> (from, 1); i < std::min (to, x.size()); ++i)
        largest = std::max (largest, std::abs (x[i] - x[i - 1]));
    return largest;
}

/** Amplitude of the component at frequency over x[from, to) (Goertzel with a Hann window). */
inline double toneAmplitude (const std::vector<float>& x, size_t from, size_t to, double frequency, double sampleRate)
{
    const auto n = to - from;
    const auto w = twoPi * frequency / sampleRate;
    double re = 0.0, im = 0.0, windowSum = 0.0;
    for (size_t i = 0; i < n; ++i)
    {
        const auto window = 0.5 - 0.5 * std::cos (twoPi * (double) i / (double) (n - 1));
        re += window * x[from + i] * std::cos (w * (double) i);
        im -= window * x[from + i] * std::sin (w * (double) i);
        windowSum += window;
    }
    return 2.0 * std::sqrt (re * re + im * im) / windowSum;
}
} // namespace signal_helpers
