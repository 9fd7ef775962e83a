// Cost of the plug-in state: saving and restoring the host chunk (host thread, at every project save
// and load) and the preset-switch fade on the audio thread, at rest and while it ramps.
#include "processor/PluginProcessor.h"
#include "processor/PresetSwitchFade.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace
{
std::unique_ptr<AudioPluginAudioProcessor> makeStateProcessor()
{
    return std::unique_ptr<AudioPluginAudioProcessor> (static_cast<AudioPluginAudioProcessor*> (createPluginFilter()));
}
} // namespace

static void BM_StateChunkSave (benchmark::State& state)
{
    auto processor = makeStateProcessor();
    for (auto _ : state)
    {
        juce::MemoryBlock chunk;
        processor->getStateInformation (chunk);
        benchmark::DoNotOptimize (chunk.getData());
    }
}
BENCHMARK (BM_StateChunkSave)->Unit (benchmark::kMicrosecond);

static void BM_StateChunkRestore (benchmark::State& state)
{
    auto processor = makeStateProcessor();
    juce::MemoryBlock chunk;
    processor->getStateInformation (chunk);

    for (auto _ : state)
        processor->setStateInformation (chunk.getData(), (int) chunk.getSize());
}
BENCHMARK (BM_StateChunkRestore)->Unit (benchmark::kMicrosecond);

// Per 512-sample stereo block at 48 kHz; arg 0 at rest (the usual case), 1 while ramping.
static void BM_PresetSwitchFadeBlock512 (benchmark::State& state)
{
    constexpr int blockSize = 512;
    vandrelith::PresetSwitchFade fade;
    juce::AudioBuffer<float> buffer (2, blockSize);
    buffer.clear();
    const auto ramping = state.range (0) != 0;
    bool out = true;

    for (auto _ : state)
    {
        if (ramping)
        {
            // Every block starts a new 480-sample ramp, alternating direction.
            out ? fade.requestFadeOut() : fade.requestFadeIn();
            out = ! out;
        }
        fade.process (buffer, blockSize, 48000.0);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    state.counters["samples_per_second"] = benchmark::Counter ((double) state.iterations() * blockSize, benchmark::Counter::kIsRate);
}
BENCHMARK (BM_PresetSwitchFadeBlock512)->Arg (0)->Arg (1)->Unit (benchmark::kNanosecond);
