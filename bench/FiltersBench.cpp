#include "BenchBlock.h"
#include "tests/support/StageParameters.h"

#include "dsp/analysis/BandLevelAnalyser.h"
#include "dsp/filters/MonoBassHpf.h"

#include <benchmark/benchmark.h>

// Per-block cost of the output filters on a 512-sample stereo block at 44.1 kHz.

static void monoBassHpf (benchmark::State& state)
{
    // Argument: the high-pass slope (0 = 12 dB/oct ... 3 = 96 dB/oct), with mono bass at 120 Hz and
    // the high-pass at 30 Hz; -1 = both off.
    const auto slope = (int) state.range (0);
    StageParameters parameters { "out_mono_freq", "out_hpf", "out_hpf_slope" };
    parameters.set ("out_mono_freq", slope < 0 ? 0.0f : 120.0f);
    parameters.set ("out_hpf", slope < 0 ? 0.0f : 30.0f);
    parameters.set ("out_hpf_slope", (float) std::max (slope, 0));
    vandrelith::dsp::monobass::MonoBassHpf stage (parameters.tree());
    stage.prepare (bench_block::spec());

    const auto source = bench_block::noise (0.5f);
    juce::AudioBuffer<float> buffer (source);

    bench_block::runBlocks (state, [&]
    {
        buffer.makeCopyOf (source, true);
        stage.process (buffer, bench_block::numSamples);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    });
}
BENCHMARK (monoBassHpf)->ArgName ("slope")->DenseRange (-1, 3);

static void outputEqualiserAndBandMeters (benchmark::State& state)
{
    // Argument 0: all five values at rest (one chunk, no design); 1: a band gain moves every block
    // (64-sample chunks, a design per chunk).
    const auto moving = state.range (0) != 0;
    StageParameters parameters { "sat_band_sub", "sat_band_low", "sat_band_high", "sat_sub_lo_xover", "sat_lo_hi_xover" };
    parameters.set ("sat_band_sub", 3.0f);
    parameters.set ("sat_band_low", -2.0f);
    parameters.set ("sat_band_high", 1.0f);
    parameters.set ("sat_sub_lo_xover", 70.0f);
    parameters.set ("sat_lo_hi_xover", 300.0f);
    vandrelith::BandLevelAnalyser stage (parameters.tree());
    stage.prepare (bench_block::spec());

    const auto source = bench_block::noise (0.5f);
    juce::AudioBuffer<float> buffer (source);
    bool up = false;

    bench_block::runBlocks (state, [&]
    {
        if (moving)
            parameters.set ("sat_band_sub", (up = ! up) ? 6.0f : -6.0f);
        buffer.makeCopyOf (source, true);
        stage.process (buffer, bench_block::numSamples);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    });
}
BENCHMARK (outputEqualiserAndBandMeters)->ArgName ("moving")->DenseRange (0, 1);
