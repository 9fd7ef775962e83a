#pragma once

#include <juce_dsp/juce_dsp.h>

#include <cmath>
#include <vector>

/** Spectrum measures for a saturated sine: the level of the fundamental and of the strongest
    component that is neither the fundamental, one of its in-band harmonics nor DC, that is the
    strongest alias folded back from above Nyquist. Shared by the aliasing test and benchmark. */
namespace alias_measurement
{
struct Result
{
    double fundamentalDb;
    double strongestAliasDb;
    double aliasFrequencyHz;

    double aliasBelowFundamentalDb() const { return fundamentalDb - strongestAliasDb; }
};

/** x must hold at least 2^order samples; the last 2^order are analysed. */
inline Result measure (const std::vector<float>& x, double fundamentalHz, double sampleRate, int order = 14)
{
    const auto size = 1 << order;
    std::vector<float> data ((size_t) (2 * size), 0.0f);
    const auto offset = x.size() - (size_t) size;

    // Four-term Blackman-Harris: side lobes below -92 dB, so leakage does not pass for an alias.
    for (int i = 0; i < size; ++i)
    {
        const auto p = juce::MathConstants<double>::twoPi * i / (size - 1);
        const auto w = 0.35875 - 0.48829 * std::cos (p) + 0.14128 * std::cos (2 * p) - 0.01168 * std::cos (3 * p);
        data[(size_t) i] = (float) (w * x[offset + (size_t) i]);
    }

    juce::dsp::FFT fft (order);
    fft.performFrequencyOnlyForwardTransform (data.data(), true);

    const auto binHz = sampleRate / size;
    constexpr int mainLobe = 6;
    auto isExcluded = [&] (int bin) {
        if (bin * binHz < 30.0)
            return true;
        for (auto harmonic = fundamentalHz; harmonic < sampleRate / 2; harmonic += fundamentalHz)
            if (std::abs (bin - harmonic / binHz) <= mainLobe)
                return true;
        return false;
    };

    const auto fundamentalBin = (int) std::round (fundamentalHz / binHz);
    float fundamental = 0.0f;
    for (int bin = fundamentalBin - mainLobe; bin <= fundamentalBin + mainLobe; ++bin)
        fundamental = std::max (fundamental, data[(size_t) bin]);

    float alias = 1.0e-12f;
    int aliasBin = 0;
    for (int bin = 1; bin < size / 2; ++bin)
        if (! isExcluded (bin) && data[(size_t) bin] > alias)
        {
            alias = data[(size_t) bin];
            aliasBin = bin;
        }

    return { 20.0 * std::log10 (fundamental), 20.0 * std::log10 (alias), aliasBin * binHz };
}
} // namespace alias_measurement
