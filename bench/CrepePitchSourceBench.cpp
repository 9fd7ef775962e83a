#include "pitch/CrepePitchSource.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <ctime>
#include <vector>

// Cost of the neural pitch source per 512-sample block at 44.1 kHz, with the shared inference pool
// doing the network's work. The source renders offline so that every frame is computed and
// decoded (real time would drop late frames when the loop runs faster than the audio); the wall
// time therefore includes waiting and is not the figure to read. Read the CPU times instead:
// "audio_thread_us" is the audio thread's own work per block (resampling, windowing, frame
// decoding, delay), "all_threads_us" adds the inference threads, and "core_share" is the fraction
// of one core that one instance takes in real time, all threads counted.
namespace
{
constexpr double crepeSampleRate = 44100.0;
constexpr int blockSize = 512;

double cpuSeconds (clockid_t clock)
{
    timespec now {};
    clock_gettime (clock, &now);
    return (double) now.tv_sec + 1.0e-9 * (double) now.tv_nsec;
}

/** A band-limited 110 Hz sawtooth: voiced, so no window is skipped as silence. */
std::vector<float> sawtooth (int numSamples)
{
    std::vector<float> out ((size_t) numSamples);
    for (int h = 1; h * 110.0 < 8000.0; ++h)
        for (int i = 0; i < numSamples; ++i)
            out[(size_t) i] += (float) (0.3 / h * std::sin (juce::MathConstants<double>::twoPi * 110.0 * h * i / crepeSampleRate));
    return out;
}

void BM_CrepePitchSourceBlock (benchmark::State& state)
{
    CrepePitchSource source;
    source.setNonRealtime (true);
    source.prepare (crepeSampleRate, blockSize);
    PitchDecodingSettings settings;
    source.setDecodingSettings (settings);

    const auto signal = sawtooth (blockSize * 256);
    std::vector<float> detection (blockSize), mono (blockSize);
    float* detectionChannels[] { detection.data() };
    float* monoChannels[] { mono.data() };
    size_t start = 0;

    // Past the start-up frames, so every block decodes real frames.
    const auto runBlock = [&] {
        std::copy_n (signal.begin() + (std::ptrdiff_t) start, blockSize, detection.begin());
        std::copy_n (signal.begin() + (std::ptrdiff_t) start, blockSize, mono.begin());
        source.pushAudio (detectionChannels, blockSize);
        source.retrievePitch (monoChannels, blockSize);
        start = (start + blockSize) % signal.size();
    };
    for (int i = 0; i < 64; ++i)
        runBlock();

    const auto threadStart = cpuSeconds (CLOCK_THREAD_CPUTIME_ID);
    const auto processStart = cpuSeconds (CLOCK_PROCESS_CPUTIME_ID);

    for (auto _ : state)
    {
        runBlock();
        benchmark::DoNotOptimize (source.getCurrentPitch());
    }

    const auto blocks = (double) state.iterations();
    const auto threadCpu = cpuSeconds (CLOCK_THREAD_CPUTIME_ID) - threadStart;
    const auto processCpu = cpuSeconds (CLOCK_PROCESS_CPUTIME_ID) - processStart;
    state.counters["audio_thread_us"] = 1.0e6 * threadCpu / blocks;
    state.counters["all_threads_us"] = 1.0e6 * processCpu / blocks;
    state.counters["core_share"] = processCpu / (blocks * blockSize / crepeSampleRate);
}
} // namespace

BENCHMARK (BM_CrepePitchSourceBlock)->Unit (benchmark::kMicrosecond)->MinTime (2.0);
