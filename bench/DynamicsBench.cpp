/*
 * Times the compressor and the limiter separately. Each benchmark sets its parameters, prepares a
 * stage on them and gives bench_block::runBlocks a lambda that restores one fixed noise block and
 * processes it in place. The stage object lives through the whole run, so whatever it carries from
 * block to block carries on.
 */
#include "BenchBlock.h"
#include "tests/support/StageParameters.h"

#include "dsp/dynamics/Compressor.h"
#include "dsp/dynamics/Limiter.h"

#include <benchmark/benchmark.h>

// Per-block cost of the dynamics stages on a 512-sample stereo block at 44.1 kHz; "realtime_x"
// is how many times faster than real time one stage runs.

static void compressor (benchmark::State& state)
{
    StageParameters parameters { "comp_threshold", "comp_ratio", "comp_amount", "comp_makeup", "comp_auto_makeup", "comp_detection", "comp_attack", "comp_release" };
    parameters.set ("comp_threshold", -30.0f);
    parameters.set ("comp_ratio", 4.0f);
    parameters.set ("comp_amount", 1.0f);
    parameters.set ("comp_makeup", 0.0f);
    parameters.set ("comp_auto_makeup", 1.0f);
    // The benchmark's argument is the parameter value itself, so 0, 1 and 2 give one result row
    // per detection choice.
    parameters.set ("comp_detection", (float) state.range (0));
    parameters.set ("comp_attack", 0.03f);
    parameters.set ("comp_release", 0.3f);
    vandrelith::dsp::compression::Compressor stage (parameters.tree());
    stage.prepare (bench_block::spec());

    const auto source = bench_block::noise (0.5f);
    juce::AudioBuffer<float> buffer (source);

    bench_block::runBlocks (state, [&]
    {
        // The stage overwrites the buffer; without this copy each call would compress the previous
        // call's output. Passing true lets the copy reuse the buffer's memory, and the copy itself
        // is part of the measured lambda.
        buffer.makeCopyOf (source, true);
        stage.process (buffer, bench_block::numSamples);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    });
}
BENCHMARK (compressor)->ArgName ("detection_rms0_combo1_peak2")->DenseRange (0, 2);

static void limiter (benchmark::State& state)
{
    StageParameters parameters { "out_limiter", "out_limiter_threshold", "out_limiter_release", "out_limiter_hold" };
    // 0 runs the stage switched off and 1 switched on, with the same input and settings, so the
    // two rows compare directly.
    parameters.set ("out_limiter", (float) state.range (0));
    parameters.set ("out_limiter_threshold", -0.1f);
    parameters.set ("out_limiter_release", 100.0f);
    parameters.set ("out_limiter_hold", 2.0f);

    StageParameters hidden { "out_limiter_lookahead" };
    hidden.set ("out_limiter_lookahead", 3.0f);
    vandrelith::dsp::mix::Limiter stage (parameters.tree(), hidden.tree());
    stage.prepare (bench_block::spec());

    const auto source = bench_block::noise (4.0f); // about 12 dB over, so the limiter works all the time
    juce::AudioBuffer<float> buffer (source);

    bench_block::runBlocks (state, [&]
    {
        buffer.makeCopyOf (source, true);
        stage.process (buffer, bench_block::numSamples);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    });
}
BENCHMARK (limiter)->ArgName ("on")->DenseRange (0, 1);
