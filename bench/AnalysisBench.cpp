#include "BenchBlock.h"

#include "dsp/analysis/SpectrumProcessor.h"

#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cmath>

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

// The analyser's band loops alone, per vector unit, on noise and on silence (once the bands have
// died out): 112 bands advanced over a 16-sample frame and the frame closed, as the analyser
// thread repeats them ("ns_per_sample" is for all 112 bands).
static void spectrumBandLoops (benchmark::State& state)
{
    const auto unit = (ResonatorBands::VectorUnit) state.range (0);
    const auto silent = state.range (1) != 0;
    if (unit == ResonatorBands::VectorUnit::avx2 && ResonatorBands::widestAvailable() != unit)
    {
        state.SkipWithError ("this processor has no avx2");
        return;
    }

    ResonatorBands bands (unit);
    for (int band = 0; band < ResonatorBands::numBands; ++band)
    {
        const auto angle = -0.02f * (float) (band + 1);
        bands.setBand (band, 0.01f, 0.99f, std::cos (angle), std::sin (angle));
    }

    juce::Random random (1);
    std::array<float, ResonatorBank<float>::samplesPerFrame> frame;
    for (auto& sample : frame)
        sample = silent ? 0.0f : 2.0f * random.nextFloat() - 1.0f;
    std::array<float, ResonatorBands::numBands> powers;

    juce::ScopedNoDenormals noDenormals;
    for (auto _ : state)
    {
        bands.advance (frame.data(), (int) frame.size());
        bands.completeFrame (powers.data());
        benchmark::DoNotOptimize (powers.data());
    }

    state.SetLabel ((juce::String (unit == ResonatorBands::VectorUnit::avx2 ? "avx2" : "sse2") + (silent ? ", silence" : ", noise")).toStdString());
    state.counters["ns_per_sample"] = benchmark::Counter ((double) state.iterations() * (double) frame.size(),
                                                          benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK (spectrumBandLoops)
    ->ArgNames ({ "unit", "silence" })
    ->ArgsProduct ({ { (int) ResonatorBands::VectorUnit::sse2, (int) ResonatorBands::VectorUnit::avx2 }, { 0, 1 } });
