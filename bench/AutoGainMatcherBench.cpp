#include "BenchBlock.h"

#include "dsp/analysis/AutoGainMatcher.h"

#include <benchmark/benchmark.h>

// What the loudness matcher costs the audio thread per 512-sample stereo block while it measures:
// the dry feed (paid every block) and the measurement step, per weighting. A finished measurement
// is restarted at once, so the figure includes the occasional start and finish.

static void autoGainMatcherIdle (benchmark::State& state)
{
    vandrelith::AutoGainMatcher matcher;
    matcher.prepare (bench_block::sampleRate, bench_block::numChannels, bench_block::numSamples);
    const auto dry = bench_block::noise (0.5f);

    bench_block::runBlocks (state, [&]
    {
        matcher.feedDry (dry, bench_block::numSamples);
        benchmark::DoNotOptimize (matcher.isActive());
    });
}
BENCHMARK (autoGainMatcherIdle);

static void autoGainMatcherMeasuring (benchmark::State& state)
{
    const auto weighting = (float) state.range (0);
    vandrelith::AutoGainMatcher matcher;
    matcher.prepare (bench_block::sampleRate, bench_block::numChannels, bench_block::numSamples);
    matcher.setDryDelay (1000);
    const auto dry = bench_block::noise (0.5f, 1);
    const auto wet = bench_block::noise (0.3f, 2);
    matcher.requestStart (weighting);

    bench_block::runBlocks (state, [&]
    {
        matcher.feedDry (dry, bench_block::numSamples);
        matcher.measure (wet, bench_block::numSamples);
        if (matcher.takeResult())
            matcher.requestStart (weighting);
    });
}
BENCHMARK (autoGainMatcherMeasuring)->ArgName ("weighting")->DenseRange (0, 3);
