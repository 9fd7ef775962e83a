#pragma once

#include <cmath>
#include <vector>

/** Spectral read-outs for tests: the amplitude of one frequency in a Hann-windowed stretch of
    signal, and the strongest frequency on a fine grid. Slow and exact enough for a few hundred ms. */
namespace spectrum
{
inline double amplitudeAt (const float* x, int numSamples, double sampleRate, double hz)
{
    double re = 0.0, im = 0.0, windowSum = 0.0;
    const auto omega = 2.0 * 3.141592653589793 * hz / sampleRate;
    for (int i = 0; i < numSamples; ++i)
    {
        const auto w = 0.5 - 0.5 * std::cos (2.0 * 3.141592653589793 * i / (numSamples - 1));
        re += w * x[i] * std::cos (omega * i);
        im -= w * x[i] * std::sin (omega * i);
        windowSum += w;
    }
    return 2.0 * std::sqrt (re * re + im * im) / windowSum;
}

inline double amplitudeAt (const std::vector<float>& x, double sampleRate, double hz)
{
    return amplitudeAt (x.data(), (int) x.size(), sampleRate, hz);
}

inline double strongestFrequency (const std::vector<float>& x, double sampleRate, double lowHz, double highHz, double stepHz = 0.25)
{
    auto best = lowHz;
    auto bestAmplitude = -1.0;
    for (auto hz = lowHz; hz <= highHz; hz += stepHz)
    {
        const auto a = amplitudeAt (x, sampleRate, hz);
        if (a > bestAmplitude)
        {
            bestAmplitude = a;
            best = hz;
        }
    }
    return best;
}

inline std::vector<float> sine (double hz, double sampleRate, int numSamples, float amplitude = 0.5f, double phase = 0.0)
{
    std::vector<float> out ((size_t) numSamples);
    for (int i = 0; i < numSamples; ++i)
        out[(size_t) i] = amplitude * (float) std::sin (2.0 * 3.141592653589793 * hz * i / sampleRate + phase);
    return out;
}

/** A band-limited sawtooth (harmonics below 0.45 fs), so no test hears its own aliasing. */
inline std::vector<float> sawtooth (double hz, double sampleRate, int numSamples, float amplitude = 0.5f)
{
    std::vector<float> out ((size_t) numSamples);
    for (int k = 1; k * hz < 0.45 * sampleRate; ++k)
        for (int i = 0; i < numSamples; ++i)
            out[(size_t) i] += amplitude * (float) (2.0 / 3.141592653589793 * std::pow (-1.0, k + 1) / k
                                                   * std::sin (2.0 * 3.141592653589793 * k * hz * i / sampleRate));
    return out;
}

inline double rms (const float* x, int numSamples)
{
    double sum = 0.0;
    for (int i = 0; i < numSamples; ++i)
        sum += (double) x[i] * x[i];
    return numSamples > 0 ? std::sqrt (sum / numSamples) : 0.0;
}
} // namespace spectrum
