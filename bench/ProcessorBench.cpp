#include "ResidentMemory.h"
#include "processor/PluginProcessor.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <sys/resource.h>
#include <random>
#include <thread>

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

// The whole plug-in in the pitch-tracked mode (neural pitch, defaults) on a 110 Hz sawtooth:
// process CPU time of all threads (audio, inference pool, analysers) per second of audio, as a
// share of one core. Argument 0: offline, blocks back to back, so every pitch frame is computed
// and none is skipped. Argument 1: real time, each block handed over at its deadline as a host's
// audio callback would, so the cost of threads waiting between blocks counts too.
static void BM_WholePluginCoreSharePitchTracked (benchmark::State& state)
{
    constexpr double sampleRate = 44100.0;
    constexpr int blockSize = 512;
    constexpr int seconds = 5;
    const bool realTime = state.range (0) != 0;

    for (auto _ : state)
    {
        std::unique_ptr<AudioPluginAudioProcessor> processor (static_cast<AudioPluginAudioProcessor*> (createPluginFilter()));
        processor->setNonRealtime (! realTime);
        processor->prepareToPlay (sampleRate, blockSize);

        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        double phase = 0.0;

        const auto cpuSeconds = []
        {
            rusage usage {};
            getrusage (RUSAGE_SELF, &usage);
            return (double) usage.ru_utime.tv_sec + (double) usage.ru_stime.tv_sec
                 + 1.0e-6 * ((double) usage.ru_utime.tv_usec + (double) usage.ru_stime.tv_usec);
        };

        const auto blockDuration = std::chrono::duration_cast<std::chrono::steady_clock::duration> (
            std::chrono::duration<double> (blockSize / sampleRate));
        auto deadline = std::chrono::steady_clock::now();
        const auto before = cpuSeconds();
        for (int block = 0; block < (int) (seconds * sampleRate) / blockSize; ++block)
        {
            if (realTime)
            {
                std::this_thread::sleep_until (deadline);
                deadline += blockDuration;
            }

            for (int i = 0; i < blockSize; ++i)
            {
                const auto sample = (float) (0.5 * (2.0 * phase - 1.0));
                buffer.setSample (0, i, sample);
                buffer.setSample (1, i, sample);
                phase += 110.0 / sampleRate;
                phase -= std::floor (phase);
            }
            processor->processBlock (buffer, midi);
        }
        const auto used = cpuSeconds() - before;

        state.counters["core_share_percent"] = 100.0 * used / seconds; // goal: under 15
        state.SetLabel (realTime ? "real time, paced" : "offline, back to back");
        processor->releaseResources();
    }
}
BENCHMARK (BM_WholePluginCoreSharePitchTracked)->Unit (benchmark::kMillisecond)->Iterations (1)->Arg (0)->Arg (1);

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
