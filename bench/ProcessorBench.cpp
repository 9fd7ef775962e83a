#include "processor/PluginProcessor.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <random>

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();

// One 512-sample stereo block through the whole block path at 44.1 kHz; the real-time factor is
// the block's duration over its processing time.
static void BM_ProcessorBlock512Stereo (benchmark::State& state)
{
    constexpr double sampleRate = 44100.0;
    constexpr int blockSize = 512;
    std::unique_ptr<AudioPluginAudioProcessor> processor (static_cast<AudioPluginAudioProcessor*> (createPluginFilter()));
    processor->prepareToPlay (sampleRate, blockSize);

    juce::AudioBuffer<float> buffer (2, blockSize);
    std::mt19937 random (1);
    std::uniform_real_distribution<float> dist (-0.5f, 0.5f);
    juce::MidiBuffer midi;

    for (auto _ : state)
    {
        state.PauseTiming();
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < blockSize; ++i)
                buffer.setSample (c, i, dist (random));
        state.ResumeTiming();

        processor->processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    const auto blockSeconds = blockSize / sampleRate;
    state.counters["times_realtime"] = benchmark::Counter ((double) state.iterations() * blockSeconds, benchmark::Counter::kIsRate);
}
BENCHMARK (BM_ProcessorBlock512Stereo)->Unit (benchmark::kMicrosecond);
