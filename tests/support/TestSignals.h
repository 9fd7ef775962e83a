/*
 * Makes test signals as float vectors, feeds them through a processor block by block and measures
 * the level of the result. A signal is one vector per channel, and runInBlocks() returns the same
 * shape it was given, so outputs can go straight to rms() and decibels().
 */
#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

/** Small signal helpers for stage tests: sines that continue across blocks, noise, levels. */
namespace test_signals
{
// The phase comes from the absolute sample index, so no error builds up: a block with startSample
// 512 carries on after one of 512 samples from 0.
inline std::vector<float> sine (double frequency, double sampleRate, int numSamples, float amplitude = 1.0f, juce::int64 startSample = 0)
{
    std::vector<float> out ((size_t) numSamples);
    for (int i = 0; i < numSamples; ++i)
        out[(size_t) i] = amplitude * (float) std::sin (2.0 * std::numbers::pi * frequency * (double) (startSample + i) / sampleRate);
    return out;
}

inline std::vector<float> noise (int numSamples, float amplitude, unsigned seed)
{
    std::mt19937 rng (seed);
    std::uniform_real_distribution<float> dist (-amplitude, amplitude);
    std::vector<float> out ((size_t) numSamples);
    for (auto& v : out)
        v = dist (rng);
    return out;
}

inline double rms (const float* samples, int numSamples)
{
    double sum = 0.0;
    for (int i = 0; i < numSamples; ++i)
        sum += (double) samples[i] * (double) samples[i];
    return numSamples > 0 ? std::sqrt (sum / numSamples) : 0.0;
}

inline double rms (const std::vector<float>& v) { return rms (v.data(), (int) v.size()); }

// The floor keeps silence finite: 0 gives -600 dB instead of minus infinity.
inline double decibels (double linear) { return 20.0 * std::log10 (std::max (linear, 1.0e-30)); }

/** Runs a whole signal (one vector per channel) through a block-processing callable in blocks of
    blockSize and returns the output. */
template <typename ProcessBlock>
std::vector<std::vector<float>> runInBlocks (const std::vector<std::vector<float>>& input, int blockSize, ProcessBlock&& processBlock)
{
    // The first channel sets the length, so the others must be at least as long; blockSize must be
    // above zero.
    const auto numChannels = (int) input.size();
    const auto total = numChannels > 0 ? (int) input[0].size() : 0;
    std::vector<std::vector<float>> output (input);
    juce::AudioBuffer<float> buffer (numChannels, blockSize);

    for (int start = 0; start < total; start += blockSize)
    {
        const auto n = std::min (blockSize, total - start);
        // A view of the first n samples of buffer, without a copy: 1000 samples in blocks of 512
        // reach the callable as 512 and then 488.
        juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), numChannels, n);
        for (int c = 0; c < numChannels; ++c)
            std::copy_n (input[(size_t) c].data() + start, n, block.getWritePointer (c));
        processBlock (block, n);
        for (int c = 0; c < numChannels; ++c)
            std::copy_n (block.getReadPointer (c), n, output[(size_t) c].data() + start);
    }

    return output;
}
} // namespace test_signals
