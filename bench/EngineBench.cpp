/*
 * Measures the engine at three depths: the full process call, processSub on its own, and a bare
 * shifter. The three are fed from the same looped sawtooth, copied into the working buffer before
 * each call because processing happens in place. The two engine benchmarks set the fixture's
 * parameters first, then prepare it, and start one MIDI note in the first block that is held from
 * then on.
 */
#include "BenchBlock.h"
#include "tests/dsp/core/EngineFixture.h"

#include "dsp/sublayer/Shifter.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

// Per-block cost of the whole engine, and of the shifter alone, on 512-sample blocks at 44.1 kHz;
// "realtime_x" is how many times faster than real time it runs.

namespace
{
/** A second of a band-limited 110 Hz sawtooth, played in a loop block after block. */
std::vector<float> sawtoothLoop()
{
    std::vector<float> out ((size_t) bench_block::sampleRate);
    // Harmonics stop below 0.45 of the sample rate to stay clear of the Nyquist limit: at 44.1 kHz
    // that is 19845 Hz, so the last one is k = 180 at 19800 Hz.
    for (int k = 1; k * 110.0 < 0.45 * bench_block::sampleRate; ++k)
        for (size_t i = 0; i < out.size(); ++i)
            out[i] += (float) (0.3 / k * std::sin (2.0 * juce::MathConstants<double>::pi * k * 110.0 * (double) i / bench_block::sampleRate));
    return out;
}
} // namespace

static void engineBlock (benchmark::State& state)
{
    const auto pitchTracked = state.range (0) == 1;
    const auto modulesAtWork = state.range (1) == 1;

    EngineFixture fixture;
    fixture.set ("processing_mode", pitchTracked ? 1.0f : 0.0f);
    fixture.set ("pitch_midi_input", 1.0f);
    // Without this flag the parameters below keep the fixture's defaults, which makes the other
    // row the baseline for what these settings add.
    if (modulesAtWork)
    {
        fixture.set ("sat_quality", 2.0f);
        fixture.set ("sat_mix", 0.6f);
        fixture.set ("sat_drive", 70.0f);
        fixture.set ("reso_amount", 0.5f);
        fixture.set ("root_gain", 4.0f);
        fixture.set ("comp_threshold", -30.0f);
        fixture.set ("sat_band_low", 3.0f);
        fixture.set ("out_mono_freq", 120.0f);
        fixture.set ("out_hpf", 30.0f);
        fixture.set ("out_hpf_slope", 3.0f);
        fixture.set ("sub_env_depth", 0.5f);
    }
    fixture.prepare (bench_block::sampleRate, bench_block::numSamples, bench_block::numChannels);

    const auto loop = sawtoothLoop();
    juce::AudioBuffer<float> buffer (bench_block::numChannels, bench_block::numSamples);
    juce::MidiBuffer midi;
    // Reserves room up front so that adding the note in the first block need not allocate inside
    // the measured lambda.
    midi.ensureSize (256);
    size_t position = 0;
    bool first = true;

    bench_block::runBlocks (state, [&]
    {
        // Only whole blocks are taken from the loop. With 44100 samples, 86 blocks reach 44032;
        // the next would run past the end, so reading restarts at 0 and the last 68 samples are
        // not played.
        if (position + bench_block::numSamples > loop.size())
            position = 0;
        for (int c = 0; c < bench_block::numChannels; ++c)
            buffer.copyFrom (c, 0, loop.data() + position, bench_block::numSamples);
        position += bench_block::numSamples;

        midi.clear();
        // The note goes in once and no note-off follows, so later blocks run with it held. Note 45
        // is 110 Hz in standard tuning, the pitch of the sawtooth.
        if (first)
            midi.addEvent (juce::MidiMessage::noteOn (1, 45, (juce::uint8) 100), 0);
        first = false;

        fixture.engine.process (buffer, midi, bench_block::numSamples);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    });
}
// The product of the two lists gives four rows, from both flags off to both on.
BENCHMARK (engineBlock)->ArgNames ({ "pitch_tracked", "modules_at_work" })->ArgsProduct ({ { 0, 1 }, { 0, 1 } })->Unit (benchmark::kMicrosecond);

// The sub-layer half alone (pitch layer, generator, band-pass, gate and envelope): the engine's own
// share of a block, next to the modules that follow it.
static void subLayerBlock (benchmark::State& state)
{
    EngineFixture fixture;
    fixture.set ("processing_mode", state.range (0) == 1 ? 1.0f : 0.0f);
    fixture.set ("pitch_midi_input", 1.0f);
    fixture.prepare (bench_block::sampleRate, bench_block::numSamples, bench_block::numChannels);

    const auto loop = sawtoothLoop();
    juce::AudioBuffer<float> buffer (bench_block::numChannels, bench_block::numSamples);
    juce::MidiBuffer midi;
    // Queued before the run instead of inside the lambda; the clear after the first processSub
    // call keeps the note from being started again in each block.
    midi.addEvent (juce::MidiMessage::noteOn (1, 45, (juce::uint8) 100), 0);
    size_t position = 0;

    bench_block::runBlocks (state, [&]
    {
        if (position + bench_block::numSamples > loop.size())
            position = 0;
        for (int c = 0; c < bench_block::numChannels; ++c)
            buffer.copyFrom (c, 0, loop.data() + position, bench_block::numSamples);
        position += bench_block::numSamples;
        fixture.engine.processSub (buffer, midi, bench_block::numSamples);
        midi.clear();
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    });
}
BENCHMARK (subLayerBlock)->ArgName ("pitch_tracked")->DenseRange (0, 1)->Unit (benchmark::kMicrosecond);

static void shifterAlone (benchmark::State& state)
{
    zorv::Shifter shifter;
    // Prepared for a single channel, so this figure is for mono, while the engine benchmarks
    // process bench_block::numChannels channels.
    shifter.prepare (bench_block::sampleRate, 1);
    shifter.setShiftTarget (-12.0f);

    const auto loop = sawtoothLoop();
    std::vector<float> block (bench_block::numSamples);
    float* channels[] = { block.data() };
    size_t position = 0;

    bench_block::runBlocks (state, [&]
    {
        if (position + bench_block::numSamples > loop.size())
            position = 0;
        // The shifter writes back into the block, so fresh input is copied in each time; otherwise
        // it would shift its own output again.
        std::copy_n (loop.data() + position, bench_block::numSamples, block.data());
        position += bench_block::numSamples;
        shifter.process (channels, 0, bench_block::numSamples);
        benchmark::DoNotOptimize (block.data());
    });
}
BENCHMARK (shifterAlone)->Unit (benchmark::kMicrosecond);
