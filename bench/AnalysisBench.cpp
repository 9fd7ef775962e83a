#include "BenchBlock.h"

#include "dsp/analysis/SpectrumProcessor.h"

#include <benchmark/benchmark.h>

#include <chrono>

// The spectrum feed's two sides: what the audio thread pays per 512-sample stereo block, and how
// much of one core the analyser thread needs to keep up in real time ("cpu_share_percent").

static void spectrumFeedAudioSide (benchmark::State& state)
{
    SpectrumProcessor feed (0);
    feed.prepare (bench_block::sampleRate, bench_block::numSamples);
    feed.stopThread (500); // nobody consumes: the ring just wraps, which costs the writer the same

    const auto source = bench_block::noise (0.5f);
    bench_block::runBlocks (state, [&] { feed.processBlock (source); });
}
BENCHMARK (spectrumFeedAudioSide);

static void spectrumAnalyserThreadWork (benchmark::State& state)
{
    SpectrumProcessor feed (0);
    feed.prepare (bench_block::sampleRate, bench_block::numSamples);
    feed.stopThread (500); // the benchmark runs the analysis itself, on this thread

    const auto source = bench_block::noise (0.5f);
    auto& bank = feed.getAnalyser();
    double analysing = 0.0;

    for (auto _ : state)
    {
        state.PauseTiming();
        feed.processBlock (source);
        state.ResumeTiming();

        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize (bank.process());
        analysing += std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
    }

    const auto iterations = (double) state.iterations();
    state.counters["cpu_share_percent"] = iterations > 0.0 ? 100.0 * analysing / (iterations * bench_block::seconds) : 0.0;
}
BENCHMARK (spectrumAnalyserThreadWork);
