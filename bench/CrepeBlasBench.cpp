#include "pitch/CrepeAccel.h"
#include "pitch/CrepeBlasModel.h"
#include "pitch/Resampler.h"
#include "resources/CrepeBlasModelData.h"

#include <benchmark/benchmark.h>
#include <cblas.h>

#include <algorithm>
#include <chrono>

#include <cmath>
#include <random>
#include <vector>

namespace
{
const crepe_blas::Model& embeddedModel()
{
    static const crepe_blas::Model model = [] {
        int size = 0;
        const char* blob = CrepeBlasModelData::getNamedResource ("crepetiny_bin", size);
        crepe_blas::Model m;
        m.load (blob, (std::size_t) size);
        return m;
    }();
    return model;
}

// One forward pass of the pitch network on a normalised noise window (no silence shortcut).
// items_per_second is the throughput in frames per second (summed over threads in the threaded
// runs, one instance per thread as on the inference pool); the model asks for one frame every
// 8 ms (125 frames per second) per plug-in instance. With a single-threaded OpenBLAS the threads'
// matrix products take turns, which the threaded runs show.
void BM_CrepeForwardPass (benchmark::State& state)
{
    const auto& model = embeddedModel();
    if (! model.isLoaded())
    {
        state.SkipWithError ("weights did not load");
        return;
    }

    crepe_blas::CrepeAccel network (model);
    std::vector<float> window (crepe_blas::Model::kInputLength);
    std::mt19937 random (3);
    std::normal_distribution<float> noise;
    for (auto& x : window)
        x = noise (random);
    std::vector<float> activations (crepe_blas::Model::kOutputBins);

    for (auto _ : state)
    {
        network.process (window.data(), activations.data());
        benchmark::DoNotOptimize (activations.data());
        benchmark::ClobberMemory();
    }

    state.SetItemsProcessed (state.iterations());
    // Fraction of one core that one instance's 125 frames per second take.
    state.counters["core_share_per_instance"] = benchmark::Counter (
        (double) state.iterations() / 125.0, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK (BM_CrepeForwardPass)->Unit (benchmark::kMicrosecond)->ThreadRange (1, 4)->UseRealTime();

// Single-thread SGEMM throughput on a large product, measured in the same run as the forward pass,
// so the pass can be judged against the machine: ideal = 73.6 MFLOP per window at that throughput.
double measureSgemmFlopsPerSecond()
{
    constexpr int n = 768;
    std::vector<float> a ((size_t) n * n, 0.5f), b ((size_t) n * n, 0.25f), c ((size_t) n * n, 0.0f);
    const auto run = [&] { cblas_sgemm (CblasRowMajor, CblasNoTrans, CblasNoTrans, n, n, n, 1.0f, a.data(), n, b.data(), n, 0.0f, c.data(), n); };
    run(); // warm caches and the library's buffers

    double best = 0.0;
    for (int trial = 0; trial < 5; ++trial)
    {
        const auto start = std::chrono::steady_clock::now();
        run();
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
        best = std::max (best, 2.0 * n * n * (double) n / elapsed.count());
    }
    return best;
}

void BM_CrepeForwardPassAgainstSgemm (benchmark::State& state)
{
    const auto& model = embeddedModel();
    if (! model.isLoaded())
    {
        state.SkipWithError ("weights did not load");
        return;
    }

    const auto flopsPerSecond = measureSgemmFlopsPerSecond();
    crepe_blas::CrepeAccel network (model);
    std::vector<float> window (crepe_blas::Model::kInputLength);
    std::mt19937 random (5);
    std::normal_distribution<float> noise;
    for (auto& x : window)
        x = noise (random);
    std::vector<float> activations (crepe_blas::Model::kOutputBins);

    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
    {
        network.process (window.data(), activations.data());
        benchmark::DoNotOptimize (activations.data());
    }
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;

    constexpr double flopsPerWindow = 73.6e6;
    const auto passSeconds = elapsed.count() / (double) state.iterations();
    const auto idealSeconds = flopsPerWindow / flopsPerSecond;
    state.counters["sgemm_gflops"] = flopsPerSecond * 1.0e-9;
    state.counters["pass_us"] = passSeconds * 1.0e6;
    state.counters["ideal_us"] = idealSeconds * 1.0e6;
    state.counters["times_ideal"] = passSeconds / idealSeconds; // goal: at most 1.3
}
BENCHMARK (BM_CrepeForwardPassAgainstSgemm)->Unit (benchmark::kMicrosecond);


// One host block through the resampler to 20 kHz (args: host rate, block size).
void BM_ResamplerBlock (benchmark::State& state)
{
    const double rate = (double) state.range (0);
    const int blockSize = (int) state.range (1);
    Resampler resampler;
    resampler.prepare (rate, blockSize);

    std::vector<float> input ((std::size_t) blockSize);
    for (int i = 0; i < blockSize; ++i)
        input[(std::size_t) i] = (float) std::sin (0.01 * i);
    std::vector<float> output ((std::size_t) std::ceil (blockSize / resampler.getStep()) + 10);
    const float* channel = input.data();

    for (auto _ : state)
    {
        benchmark::DoNotOptimize (resampler.processBlock (&channel, output.data(), blockSize));
        benchmark::ClobberMemory();
    }

    state.SetItemsProcessed (state.iterations() * blockSize);
    state.counters["realtime_factor"] = benchmark::Counter (
        (double) state.iterations() * blockSize / rate, benchmark::Counter::kIsRate);
}
BENCHMARK (BM_ResamplerBlock)->Args ({ 44100, 512 })->Args ({ 48000, 128 })->Args ({ 16000, 512 })->Unit (benchmark::kMicrosecond);
} // namespace
