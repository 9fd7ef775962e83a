#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <benchmark/benchmark.h>

#include <chrono>

/** The block every stage benchmark processes: 512 samples of stereo at 44.1 kHz. */
namespace bench_block
{
constexpr double sampleRate = 44100.0;
constexpr int numSamples = 512;
constexpr int numChannels = 2;
constexpr double seconds = numSamples / sampleRate;

inline juce::dsp::ProcessSpec spec() { return { sampleRate, (juce::uint32) numSamples, (juce::uint32) numChannels }; }

/** Runs the benchmark loop with one block per iteration and reports "realtime_x": seconds of
    audio processed per second of wall time. */
template <typename ProcessOneBlock>
void runBlocks (benchmark::State& state, ProcessOneBlock&& processOneBlock)
{
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
        processOneBlock();
    const auto elapsed = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
    state.counters["realtime_x"] = elapsed > 0.0 ? seconds * (double) state.iterations() / elapsed : 0.0;
}

/** A stereo block of noise at the given peak level. */
inline juce::AudioBuffer<float> noise (float peak, int seed = 1)
{
    juce::Random random (seed);
    juce::AudioBuffer<float> buffer (numChannels, numSamples);
    for (int c = 0; c < numChannels; ++c)
        for (int i = 0; i < numSamples; ++i)
            buffer.setSample (c, i, peak * (2.0f * random.nextFloat() - 1.0f));
    return buffer;
}
} // namespace bench_block
