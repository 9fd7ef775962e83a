#include "gui/toolkit/CachedBlur.h"
#include "tests/support/NaiveTentBlur.h"

#include <benchmark/benchmark.h>

// The backdrop's blur of one editor-sized snapshot (310 x 494 pixels) at radius 40, the modal layer's
// radius: the running-sum tent against the tent written straight from its 81-tap kernel. Goal: 3 ms.
// Run both side by side with --benchmark_filter=tentBlur.

static constexpr int snapshotWidth = 310, snapshotHeight = 494, blurRadius = 40;

static void tentBlurRunningSums (benchmark::State& state)
{
    const auto source = blurTestImage (snapshotWidth, snapshotHeight, 7);
    auto image = source.createCopy();

    for (auto _ : state)
    {
        melatonin::CachedBlur::tentBlur (image, blurRadius);
        benchmark::ClobberMemory();
    }

    state.counters["pixels_per_second"] = benchmark::Counter ((double) snapshotWidth * snapshotHeight * (double) state.iterations(),
                                                          benchmark::Counter::kIsRate, benchmark::Counter::kIs1000);
}
BENCHMARK (tentBlurRunningSums)->Unit (benchmark::kMillisecond);

static void tentBlurNaiveKernel (benchmark::State& state)
{
    const auto source = blurTestImage (snapshotWidth, snapshotHeight, 7);
    auto image = source.createCopy();

    for (auto _ : state)
    {
        naiveTentBlur (image, blurRadius);
        benchmark::ClobberMemory();
    }
}
BENCHMARK (tentBlurNaiveKernel)->Unit (benchmark::kMillisecond)->Iterations (3);

// What CachedBlur::render costs the backdrop per re-capture: a copy of the snapshot and its blur.
static void cachedBlurRenderNewSnapshot (benchmark::State& state)
{
    const auto source = blurTestImage (snapshotWidth, snapshotHeight, 7);
    melatonin::CachedBlur blur (blurRadius);

    for (auto _ : state)
    {
        state.PauseTiming();
        auto snapshot = source.createCopy(); // a new buffer, as every snapshot is
        state.ResumeTiming();
        benchmark::DoNotOptimize (blur.render (snapshot).getWidth());
    }
}
BENCHMARK (cachedBlurRenderNewSnapshot)->Unit (benchmark::kMillisecond);
