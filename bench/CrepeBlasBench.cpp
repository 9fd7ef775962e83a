#include "pitch/CrepeAccel.h"
#include "pitch/CrepeBlasModel.h"
#include "pitch/Resampler.h"
#include "resources/CrepeBlasModelData.h"

#include <benchmark/benchmark.h>
#include <cblas.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <random>
#include <thread>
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

/** A window of Gaussian noise: what the network reads in these benchmarks (the seed picks it). */
std::vector<float> noiseWindow (unsigned seed)
{
    std::vector<float> window (crepe_blas::Model::kInputLength);
    std::mt19937 random (seed);
    std::normal_distribution<float> noise;
    for (auto& x : window)
        x = noise (random);
    return window;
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
    const auto window = noiseWindow (3);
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

// This thread's CPU time: on a machine shared with other work, wall time also counts the time the
// thread waited for a processor.
double threadSeconds()
{
    timespec now {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now);
    return (double) now.tv_sec + 1.0e-9 * (double) now.tv_nsec;
}

// The forward pass against the single-thread SGEMM ideal, both measured in the same run: the ideal
// is 73.6 MFLOP per window at the throughput of a large product (768³). The two take turns, and
// each figure is the best of its turns, so both meet the machine in the same state.
void BM_CrepeForwardPassAgainstSgemm (benchmark::State& state)
{
    const auto& model = embeddedModel();
    if (! model.isLoaded())
    {
        state.SkipWithError ("weights did not load");
        return;
    }

    constexpr int n = 768;
    std::vector<float> a ((size_t) n * n, 0.5f), b ((size_t) n * n, 0.25f), c ((size_t) n * n, 0.0f);
    const auto product = [&] { cblas_sgemm (CblasRowMajor, CblasNoTrans, CblasNoTrans, n, n, n, 1.0f, a.data(), n, b.data(), n, 0.0f, c.data(), n); };

    crepe_blas::CrepeAccel network (model);
    const auto window = noiseWindow (5);
    std::vector<float> activations (crepe_blas::Model::kOutputBins);

    product(); // warm caches and the library's buffers
    network.process (window.data(), activations.data());

    constexpr int turns = 40, passesPerTurn = 8;
    double bestFlopsPerSecond = 0.0, bestPassSeconds = 1.0e9;
    for (auto _ : state)
    {
        for (int turn = 0; turn < turns; ++turn)
        {
            auto start = threadSeconds();
            product();
            bestFlopsPerSecond = std::max (bestFlopsPerSecond, 2.0 * n * n * (double) n / (threadSeconds() - start));

            start = threadSeconds();
            for (int pass = 0; pass < passesPerTurn; ++pass)
                network.process (window.data(), activations.data());
            benchmark::DoNotOptimize (activations.data());
            bestPassSeconds = std::min (bestPassSeconds, (threadSeconds() - start) / passesPerTurn);
        }
    }

    constexpr double flopsPerWindow = 73.6e6;
    const auto idealSeconds = flopsPerWindow / bestFlopsPerSecond;
    state.counters["sgemm_gflops"] = bestFlopsPerSecond * 1.0e-9;
    state.counters["pass_us"] = bestPassSeconds * 1.0e6;
    state.counters["ideal_us"] = idealSeconds * 1.0e6;
    state.counters["times_ideal"] = bestPassSeconds / idealSeconds; // goal: at most 1.3
}
BENCHMARK (BM_CrepeForwardPassAgainstSgemm)->Unit (benchmark::kMillisecond)->Iterations (1);

// The forward pass as the plug-in runs it, one window per 8 ms hop, against passes back to back:
// the mean of each on the thread's CPU clock. After a hop of idling, the weights and work buffers
// (about 3 MB) come back from memory, which costs a paced pass a good part of a warm one again.
void BM_CrepeForwardPassPaced (benchmark::State& state)
{
    const auto& model = embeddedModel();
    if (! model.isLoaded())
    {
        state.SkipWithError ("weights did not load");
        return;
    }

    crepe_blas::CrepeAccel network (model);
    const auto window = noiseWindow (5);
    std::vector<float> activations (crepe_blas::Model::kOutputBins);
    network.process (window.data(), activations.data());

    constexpr int passes = 100;
    const auto meanPassSeconds = [&] (bool paced) {
        double total = 0.0;
        for (int pass = 0; pass < passes; ++pass)
        {
            if (paced)
                std::this_thread::sleep_for (std::chrono::milliseconds (8));
            const auto start = threadSeconds();
            network.process (window.data(), activations.data());
            total += threadSeconds() - start;
        }
        benchmark::DoNotOptimize (activations.data());
        return total / passes;
    };

    for (auto _ : state)
    {
        state.counters["warm_us"] = meanPassSeconds (false) * 1.0e6;
        state.counters["paced_us"] = meanPassSeconds (true) * 1.0e6;
    }
}
BENCHMARK (BM_CrepeForwardPassPaced)->Unit (benchmark::kMillisecond)->Iterations (1);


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
