// Painting the whole editor window (frame, header, spectrum, mixer, the tooltip bar) while audio plays,
// at UI scales 1 and 1.3: one frame is one 30 Hz tick of every timer and one paint of the window.
#include "gui/shell/PluginEditor.h"
#include "gui/toolkit/Icons.h"
#include "gui/toolkit/UiClock.h"
#include "processor/PluginProcessor.h"
#include "processor/UIState.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <thread>

namespace
{
using namespace vandrelith;

constexpr double shellSampleRate = 48000.0;
constexpr int shellBlockSize = 512;

/** Plays a tick's worth (1/30 s) of a 55 Hz sawtooth through the processor. */
void playOneTick (AudioPluginAudioProcessor& processor, juce::AudioBuffer<float>& block, double& phase)
{
    juce::MidiBuffer midi;
    for (int played = 0; played < static_cast<int> (shellSampleRate / 30.0); played += shellBlockSize)
    {
        for (int i = 0; i < shellBlockSize; ++i)
        {
            const auto sample = 0.5f * static_cast<float> (2.0 * phase - 1.0);
            phase = std::fmod (phase + 55.0 / shellSampleRate, 1.0);
            for (int c = 0; c < block.getNumChannels(); ++c)
                block.setSample (c, i, sample);
        }
        processor.processBlock (block, midi);
    }

    // The spectrum analysers run on threads of their own: let them take the blocks in.
    std::this_thread::sleep_for (std::chrono::milliseconds (4));
}

/** Arg: the UI scale in tenths. Part 0 paints the window, part 1 paints it after a tick of every timer. */
void BM_EditorWindowPaint (benchmark::State& state)
{
    const auto scale = (float) state.range (0) / 10.0f;
    const auto withTick = state.range (1) == 1;
    state.SetLabel (withTick ? "30 Hz tick and paint" : "paint");

    ManualUiClock clock;
    Icons::ScopedCacheLifetime icons;
    std::unique_ptr<AudioPluginAudioProcessor> processor (static_cast<AudioPluginAudioProcessor*> (createPluginFilter()));
    processor->setRateAndBufferSizeDetails (shellSampleRate, shellBlockSize);
    processor->prepareToPlay (shellSampleRate, shellBlockSize);
    processor->setNonRealtime (true);
    processor->uiState.set (UIState::EDITOR_WIDTH, juce::roundToInt (1000.0f * scale));
    processor->uiState.set (UIState::SHOW_TOOLTIPS, true);

    juce::AudioBuffer<float> block (2, shellBlockSize);
    double phase = 0.0;
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor->createEditor());
        editor->setVisible (true);
        for (int i = 0; i < 30; ++i) // a second of playing: the displays have settled
        {
            playOneTick (*processor, block, phase);
            clock.advance (1000.0 / 30.0);
        }

        juce::Image frame (juce::Image::ARGB, editor->getWidth(), editor->getHeight(), true);
        for (auto _ : state)
        {
            state.PauseTiming();
            playOneTick (*processor, block, phase);
            state.ResumeTiming();

            if (withTick)
                clock.advance (1000.0 / 30.0);
            juce::Graphics g (frame);
            editor->paintEntireComponent (g, true);
            benchmark::ClobberMemory();
        }
    }
    processor->releaseResources();
}
BENCHMARK (BM_EditorWindowPaint)->ArgNames ({ "scale10", "tick" })->ArgsProduct ({ { 10, 13 }, { 0, 1 } })->Unit (benchmark::kMillisecond);
} // namespace
