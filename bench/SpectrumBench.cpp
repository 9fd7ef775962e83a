// The spectrum panel's cost per display frame at UI scale 1: one live-spectrum refresh (read the
// newest frame, smooth 112 bands, rebuild the rounded curve) and one paint of the whole panel
// (grid, both spectra, the pitch line and, in the worst case, every response curve). Goal: a
// refresh of both feeds and a full paint together under 4 ms.
#include "dsp/analysis/SpectrumProcessor.h"
#include "gui/spectrum/Spectrum.h"
#include "gui/toolkit/Context.h"
#include "gui/toolkit/LookAndFeel.h"
#include "processor/PluginProcessor.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <thread>

namespace
{
/** A processor that has played a 110 Hz sawtooth, and the panel over it at 1000 x 264 pixels. */
struct SpectrumBenchRig
{
    explicit SpectrumBenchRig (bool everyCurve)
        : processor (static_cast<AudioPluginAudioProcessor*> (createPluginFilter())),
          context (vandrelith::makeContext (*processor, lookAndFeel))
    {
        processor->prepareToPlay (sampleRate, blockSize);
        for (int b = 0; b < (int) (sampleRate / blockSize); ++b)
            playBlock();

        panel = std::make_unique<vandrelith::Spectrum> (context);
        panel->setSize (1000, 264);
        panel->outputView.refresh (0.0);
        panel->subView.refresh (0.0);
        panel->pitchLine.lineX = 300.0f;
        panel->pitchLine.alpha = 1.0f;

        if (everyCurve)
            for (auto* curve : { static_cast<vandrelith::ResponseCurve*> (&panel->bandEqCurve),
                                 static_cast<vandrelith::ResponseCurve*> (&panel->bellBoostCurve),
                                 static_cast<vandrelith::ResponseCurve*> (&panel->resonanceCurve),
                                 static_cast<vandrelith::ResponseCurve*> (&panel->bandPassCurve) })
                curve->setActive (true);
    }

    ~SpectrumBenchRig()
    {
        panel.reset();
        processor->releaseResources();
    }

    /** One block of the sawtooth through the processor; the analysers have taken it in on return,
        so the feeds deliver new frames as while audio plays. */
    void playBlock()
    {
        for (int i = 0; i < blockSize; ++i)
        {
            const auto sample = 0.5f * (float) (2.0 * phase - 1.0);
            block.setSample (0, i, sample);
            block.setSample (1, i, sample);
            phase += 110.0 / sampleRate;
            phase -= std::floor (phase);
        }
        processor->processBlock (block, midi);

        while (processor->getOutputSpectrum().getAnalyser().getNumPendingSamples() > 0
               || processor->getSubSpectrum().getAnalyser().getNumPendingSamples() > 0)
            std::this_thread::yield();
    }

    void refreshBoth()
    {
        time += 0.02; // one display frame later than the 14 ms limit
        panel->outputView.refresh (time);
        panel->subView.refresh (time);
    }

    void paint()
    {
        juce::Graphics g (frame);
        panel->paintEntireComponent (g, true);
    }

    static constexpr double sampleRate = 48000.0;
    static constexpr int blockSize = 512;

    std::unique_ptr<AudioPluginAudioProcessor> processor;
    juce::AudioBuffer<float> block { 2, blockSize };
    juce::MidiBuffer midi;
    double phase = 0.0;
    vandrelith::LookAndFeel lookAndFeel;
    vandrelith::Context context;
    std::unique_ptr<vandrelith::Spectrum> panel;
    juce::Image frame { juce::Image::ARGB, 1000, 264, true };
    double time = 0.0;
};
} // namespace

static void BM_SpectrumLiveRefresh (benchmark::State& state)
{
    SpectrumBenchRig rig (false);
    for (auto _ : state)
    {
        state.PauseTiming();
        rig.playBlock();
        state.ResumeTiming();
        rig.time += 0.02;
        rig.panel->outputView.refresh (rig.time);
        benchmark::DoNotOptimize (rig.panel->outputView.getPath().getBounds());
    }
}
BENCHMARK (BM_SpectrumLiveRefresh)->Unit (benchmark::kMicrosecond);

// Argument: 0 as the editor mostly shows it, 1 with all four switchable response curves shown.
static void BM_SpectrumPanelPaint (benchmark::State& state)
{
    SpectrumBenchRig rig (state.range (0) != 0);
    for (auto _ : state)
        rig.paint();
}
BENCHMARK (BM_SpectrumPanelPaint)->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond);

// The figure against the goal: both feeds refreshed and the whole panel painted, per display frame.
static void BM_SpectrumFrame (benchmark::State& state)
{
    SpectrumBenchRig rig (state.range (0) != 0);
    for (auto _ : state)
    {
        state.PauseTiming();
        rig.playBlock();
        state.ResumeTiming();
        rig.refreshBoth();
        rig.paint();
    }
    state.counters["goal_ms"] = 4.0;
}
BENCHMARK (BM_SpectrumFrame)->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond);
