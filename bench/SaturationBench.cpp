// Engine modules I: saturation per quality, resonance and root boost, one 512-sample stereo block
// at 44.1 kHz per iteration; "rt" is the real-time factor (audio seconds processed per second).
// The aliasing report prints, per quality, how far the strongest alias of a driven 5 kHz sine lies
// below the fundamental.

#include "dsp/filters/BellBoost.h"
#include "dsp/filters/ResonantFilter.h"
#include "dsp/saturation/Module.h"
#include "dsp/saturation/Saturation.h"
#include "tests/support/AliasMeasurement.h"
#include "tests/support/SignalHelpers.h"
#include "tests/support/StageParameters.h"

#include <benchmark/benchmark.h>

namespace
{
constexpr double saturationSampleRate = 44100.0;
constexpr int saturationBlockSize = 512;
// The middle field is the largest block a stage is prepared for, so no process() call below may
// pass more than 512 samples.
const juce::dsp::ProcessSpec spec { saturationSampleRate, (juce::uint32) saturationBlockSize, 2 };
// Partials at 55, 110 and 330 Hz are the first, second and sixth harmonics of one 55 Hz note,
// which matches the pitch the resonance and root boost benches track.
const signal_helpers::Tone bass { { { 55.0, 0.4, 0.0 }, { 110.0, 0.2, 0.5 }, { 330.0, 0.05, 1.0 } }, saturationSampleRate };

// Indexed by the benchmark argument that is also written to sat_quality, so the order must follow
// that parameter's values and each DenseRange must stay within 0 to 2.
const char* const qualityNames[] = { "Eco", "Pro", "Ultra" };

// Call it after the timing loop, when the iteration count is final. One iteration stands for 512 /
// 44100 s = 11.6 ms of audio, and kIsRate divides the total by the measured time: at 116
// microseconds per iteration, rt is about 100.
void setRealTimeCounters (benchmark::State& state)
{
    state.counters["rt"] = benchmark::Counter ((double) state.iterations() * saturationBlockSize / saturationSampleRate,
                                               benchmark::Counter::kIsRate);
}

void BM_SaturationStageBothLegs (benchmark::State& state)
{
    const auto quality = (int) state.range (0);
    StageParameters parameters { StageParameters::saturationIds() };
    parameters.set ("sat_quality", (float) quality);
    parameters.set ("sat_mix", 1.0f);
    parameters.set ("sat_odd", 0.3f);
    parameters.set ("sat_even", 0.2f);
    parameters.set ("sat_shape", 0.5f);
    parameters.set ("sat_target", 2.0f);

    vandrelith::dsp::saturation::Saturation stage (parameters.tree());
    stage.prepare (spec);
    juce::AudioBuffer<float> dry (2, saturationBlockSize), sub (2, saturationBlockSize), dryInput (2, saturationBlockSize), subInput (2, saturationBlockSize);
    signal_helpers::fill (dryInput, bass, 0, saturationBlockSize);
    // Starting 1000 samples later gives the second leg other samples than the first: a 55 Hz cycle
    // lasts about 802 samples, so it begins roughly a quarter cycle on.
    signal_helpers::fill (subInput, bass, 1000, saturationBlockSize);

    for (auto _ : state)
    {
        // The stage works in place, so both legs are refilled each time; otherwise every pass
        // would saturate the previous pass's output. The copies are part of the measured time.
        dry.makeCopyOf (dryInput, true);
        sub.makeCopyOf (subInput, true);
        stage.process (dry, sub, saturationBlockSize);
        benchmark::DoNotOptimize (sub.getReadPointer (0));
    }

    state.SetLabel (qualityNames[quality]);
    setRealTimeCounters (state);
}
BENCHMARK (BM_SaturationStageBothLegs)->DenseRange (0, 2)->Unit (benchmark::kMicrosecond);

// Only quality and mix are set here, while the two-leg bench also sets odd, even, shape and
// target, so the two results differ by more than the number of legs.
void BM_SaturationModuleOneLeg (benchmark::State& state)
{
    const auto quality = (int) state.range (0);
    StageParameters parameters { StageParameters::saturationIds() };
    parameters.set ("sat_quality", (float) quality);
    parameters.set ("sat_mix", 1.0f);

    vandrelith::dsp::saturation::Module module (parameters.tree());
    module.prepare (spec);
    juce::AudioBuffer<float> buffer (2, saturationBlockSize), input (2, saturationBlockSize);
    signal_helpers::fill (input, bass, 0, saturationBlockSize);

    for (auto _ : state)
    {
        buffer.makeCopyOf (input, true);
        module.process (buffer, saturationBlockSize);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    state.SetLabel (qualityNames[quality]);
    setRealTimeCounters (state);
}
BENCHMARK (BM_SaturationModuleOneLeg)->DenseRange (0, 2)->Unit (benchmark::kMicrosecond);

void BM_Resonance (benchmark::State& state)
{
    StageParameters parameters { "reso_amount", "reso_drive", "reso_mix", "reso_slope", "pitch_freq_smooth" };
    parameters.set ("reso_amount", 0.7f);
    parameters.set ("reso_drive", 0.3f);

    vandrelith::dsp::resonance::ResonantFilter filter (parameters.tree());
    // Set ahead of prepare(), so that preparation already runs with the 55 Hz pitch.
    filter.setTrackedPitch (55.0f);
    filter.prepare (spec);
    juce::AudioBuffer<float> buffer (2, saturationBlockSize), input (2, saturationBlockSize);
    signal_helpers::fill (input, bass, 0, saturationBlockSize);
    std::vector<float> pitch (saturationBlockSize);
    // One pitch per sample, rising from 55 Hz to about 60.1 Hz at sample 511, so the filter is
    // measured under a moving pitch, not a constant one. Every iteration replays the same rise.
    for (int i = 0; i < saturationBlockSize; ++i)
        pitch[(size_t) i] = 55.0f + 0.01f * (float) i;

    for (auto _ : state)
    {
        buffer.makeCopyOf (input, true);
        filter.setTrackedPitch (pitch[0], pitch);
        filter.process (buffer, saturationBlockSize);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
    setRealTimeCounters (state);
}
BENCHMARK (BM_Resonance)->Unit (benchmark::kMicrosecond);

void BM_RootBoost (benchmark::State& state)
{
    StageParameters parameters { "root_gain", "root_q", "pitch_freq_smooth" };
    parameters.set ("root_gain", 6.0f);

    vandrelith::dsp::bellboost::BellBoost bell (parameters.tree());
    bell.setTrackedPitch (55.0f);
    bell.prepare (spec);
    juce::AudioBuffer<float> buffer (2, saturationBlockSize), input (2, saturationBlockSize);
    signal_helpers::fill (input, bass, 0, saturationBlockSize);

    // A glide of 0.05 Hz per sample: a redesign about every 20 samples.
    std::vector<float> pitch (saturationBlockSize);
    // Kept outside the loop so that the glide carries on from block to block.
    float hz = 55.0f;
    for (auto _ : state)
    {
        // Each sample adds 0.05 Hz, about 25.6 Hz per block, and a value above 400 Hz restarts at
        // 55 Hz. A full sweep thus takes roughly 6900 samples, or 13.5 blocks. Filling the curve
        // is inside the measured time.
        for (auto& p : pitch)
            p = (hz += 0.05f) > 400.0f ? (hz = 55.0f) : hz;
        buffer.makeCopyOf (input, true);
        bell.setTrackedPitch (pitch[0], pitch);
        bell.process (buffer, saturationBlockSize);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
    setRealTimeCounters (state);
}
BENCHMARK (BM_RootBoost)->Unit (benchmark::kMicrosecond);

// Not a speed figure: one pass per quality that reports the aliasing of the saturation.
void BM_SaturationAliasReport (benchmark::State& state)
{
    const auto quality = (int) state.range (0);
    // Declared outside the loop because the counters and the label read it afterwards.
    alias_measurement::Result result {};

    for (auto _ : state)
    {
        StageParameters parameters { StageParameters::saturationIds() };
        parameters.set ("sat_quality", (float) quality);
        parameters.set ("sat_mix", 1.0f);
        parameters.set ("sat_drive", 100.0f);

        vandrelith::dsp::saturation::Module module (parameters.tree());
        module.prepare (spec);
        // Harmonics from the fifth up lie above the 22050 Hz Nyquist limit and fold back unless
        // they are suppressed: 25 kHz would appear at 44100 - 25000 = 19100 Hz, away from the true
        // harmonics.
        const signal_helpers::Tone tone { { { 5000.0, 0.5, 0.0 } }, saturationSampleRate };
        juce::AudioBuffer<float> buffer (2, saturationBlockSize);
        std::vector<float> output;
        // 128 blocks of 512 give exactly 65536 output samples. Passing start to fill() keeps the
        // sine continuous across blocks; a jump at each boundary would add components that are not
        // aliases.
        for (long start = 0; start < 65536; start += saturationBlockSize)
        {
            signal_helpers::fill (buffer, tone, start, saturationBlockSize, 0.0);
            module.process (buffer, saturationBlockSize);
            output.insert (output.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + saturationBlockSize);
        }
        // The frequency given here must equal that of the tone above, since the result is relative
        // to this fundamental.
        result = alias_measurement::measure (output, 5000.0, saturationSampleRate, 15);
    }

    state.counters["alias_below_fundamental_dB"] = result.aliasBelowFundamentalDb();
    state.counters["alias_Hz"] = result.aliasFrequencyHz;
    const auto label = juce::String (qualityNames[quality]) + ": strongest alias of a driven 5 kHz sine at 44.1 kHz is "
                       + juce::String (result.aliasBelowFundamentalDb(), 1) + " dB below the fundamental";
    state.SetLabel (label.toStdString());
}
// A fixed single iteration keeps the framework from repeating the whole 65536-sample pass to
// collect timing.
BENCHMARK (BM_SaturationAliasReport)->DenseRange (0, 2)->Iterations (1)->Unit (benchmark::kMillisecond);
} // namespace
