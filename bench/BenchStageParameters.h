/*
 * Supplies what one processing stage needs to be timed outside the plug-in: a parameter tree to
 * read from and a fixed block format to run at. A stage binds to tree(), which stays owned by the
 * BenchStageParameters object, so that object has to outlive the stage. spec(), noise() and
 * runBlocks() share the same constants, and the reported speed holds only if the timed callable
 * processes one block of that size.
 */
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <initializer_list>
#include <memory>
#include <utility>

/** A parameter tree for benchmarking one stage: each id gets a wide float range and a starting
    value; set() writes the raw value the stage reads. */
class BenchStageParameters
{
public:
    BenchStageParameters (std::initializer_list<std::pair<const char*, float>> values)
        : carrier (std::make_unique<Carrier>())
    {
        juce::AudioProcessorValueTreeState::ParameterLayout layout;
        for (const auto& [id, value] : values)
            layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { id, 1 }, id, juce::NormalisableRange<float> (-1000.0f, 100000.0f), value));
        state = std::make_unique<juce::AudioProcessorValueTreeState> (*carrier, nullptr, "Bench", std::move (layout));
        // The tree's defaults pass through a 0..1 form over a range 101000 wide, where float
        // rounding can shift a small value; storing again gives the stage the exact number.
        for (const auto& [id, value] : values)
            set (id, value);
    }

    ~BenchStageParameters()
    {
        // The tree refers to the processor and its parameters, so it must go first.
        state.reset();
        carrier.reset();
    }

    juce::AudioProcessorValueTreeState& tree() noexcept { return *state; }
    // The id must be one passed to the constructor, as an unknown one yields a null pointer. The
    // store skips range clamping and parameter listeners.
    void set (const char* id, float value) { state->getRawParameterValue (id)->store (value); }

private:
    // Exists because a tree must attach to a processor; no audio runs through it.
    struct Carrier final : juce::AudioProcessor
    {
        const juce::String getName() const override { return "Bench"; }
        void prepareToPlay (double, int) override {}
        void releaseResources() override {}
        void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
        double getTailLengthSeconds() const override { return 0.0; }
        bool acceptsMidi() const override { return false; }
        bool producesMidi() const override { return false; }
        juce::AudioProcessorEditor* createEditor() override { return nullptr; }
        bool hasEditor() const override { return false; }
        int getNumPrograms() override { return 1; }
        int getCurrentProgram() override { return 0; }
        void setCurrentProgram (int) override {}
        const juce::String getProgramName (int) override { return {}; }
        void changeProgramName (int, const juce::String&) override {}
        void getStateInformation (juce::MemoryBlock&) override {}
        void setStateInformation (const void*, int) override {}
    };

    std::unique_ptr<juce::AudioProcessor> carrier;
    std::unique_ptr<juce::AudioProcessorValueTreeState> state;
};

namespace bench_block
{
constexpr double sampleRate = 44100.0;
constexpr int numSamples = 512;
constexpr int numChannels = 2;
constexpr double seconds = numSamples / sampleRate;

inline juce::dsp::ProcessSpec spec() { return { sampleRate, (juce::uint32) numSamples, (juce::uint32) numChannels }; }

/** Runs the benchmark loop with one block per iteration and reports "realtime_x": seconds of
    audio processed per second of wall time. */
template <typename ProcessOneBlock>
void runBlocks (benchmark::State& state, ProcessOneBlock&& processOneBlock)
{
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
        processOneBlock();
    const auto elapsed = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
    // With 1000 blocks in 0.1 s, 1000 * 512 / 44100 / 0.1 gives about 116. Zero elapsed time
    // reports 0 instead of dividing.
    state.counters["realtime_x"] = elapsed > 0.0 ? seconds * (double) state.iterations() / elapsed : 0.0;
}

/** A stereo block of noise at the given peak level. */
inline juce::AudioBuffer<float> noise (float peak, int seed = 1)
{
    // A fixed seed repeats the same samples in each run; the channels draw in turn from one
    // sequence, so they differ.
    juce::Random random (seed);
    juce::AudioBuffer<float> buffer (numChannels, numSamples);
    for (int c = 0; c < numChannels; ++c)
        for (int i = 0; i < numSamples; ++i)
            buffer.setSample (c, i, peak * (2.0f * random.nextFloat() - 1.0f));
    return buffer;
}
} // namespace bench_block
