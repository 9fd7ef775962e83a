#include "ResidentMemory.h"
#include "processor/PluginProcessor.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <random>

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

// Resident memory of loaded, prepared instances at 44.1 kHz with 512-sample blocks: the first one
// brings the embedded model, the inference pool and the analyser threads, the second shares the pool.
static void BM_ProcessorResidentMemory (benchmark::State& state)
{
    long firstKib = 0, secondKib = 0;
    for (auto _ : state)
    {
        const auto before = resident_kib();
        std::unique_ptr<juce::AudioProcessor> first (createPluginFilter());
        first->prepareToPlay (44100.0, 512);
        const auto withFirst = resident_kib();
        std::unique_ptr<juce::AudioProcessor> second (createPluginFilter());
        second->prepareToPlay (44100.0, 512);
        const auto withSecond = resident_kib();
        firstKib = withFirst - before;
        secondKib = withSecond - withFirst;
        second->releaseResources();
        first->releaseResources();
    }
    state.counters["first_instance_kib"] = (double) firstKib;
    state.counters["second_instance_kib"] = (double) secondKib;
}
BENCHMARK (BM_ProcessorResidentMemory)->Iterations (1);
