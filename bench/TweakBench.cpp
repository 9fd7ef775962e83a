// The calibration overlay on a real processor: painting the whole overlay with each module's pages
// (what every frame of its 250 ms open and close animations repaints), and the output page's poll of
// the limiter and the host's transport (20 times a second while it shows).
#include "gui/toolkit/Context.h"
#include "gui/toolkit/Icons.h"
#include "gui/toolkit/LookAndFeel.h"
#include "gui/tweak/TweakOverlay.h"
#include "processor/PluginProcessor.h"
#include "processor/UIState.h"

#include <benchmark/benchmark.h>

namespace
{
struct OverlayOnProcessor
{
    OverlayOnProcessor (float scale, vandrelith::SourceId source)
    {
        lookAndFeel.setUiScale (scale);
        overlay.setSize (juce::roundToInt (vandrelith::TweakOverlay::designWidth * scale),
                         juce::roundToInt (vandrelith::TweakOverlay::designHeight * scale));
        overlay.setSource (source);
    }

    vandrelith::Icons::ScopedCacheLifetime iconCaches;
    std::unique_ptr<AudioPluginAudioProcessor> processor { static_cast<AudioPluginAudioProcessor*> (createPluginFilter()) };
    vandrelith::LookAndFeel lookAndFeel;
    vandrelith::Context context { vandrelith::makeContext (*processor, lookAndFeel) };
    vandrelith::TweakOverlay overlay { context };
};

void BM_TweakOverlayPaint (benchmark::State& state)
{
    const auto source = (int) state.range (0);
    const auto scale = (float) state.range (1) / 10.0f;
    OverlayOnProcessor f (scale, static_cast<vandrelith::SourceId> (source));
    juce::Image frame (juce::Image::ARGB, f.overlay.getWidth(), f.overlay.getHeight(), true);

    for (auto _ : state)
    {
        juce::Graphics g (frame);
        f.overlay.paintEntireComponent (g, true);
    }

    state.counters["page"] = source;
    state.counters["ui_scale"] = scale;
}
BENCHMARK (BM_TweakOverlayPaint)->ArgsProduct ({ { 1, 2, 3, 4, 5, 6, 7 }, { 10 } })->Args ({ 4, 15 })->Unit (benchmark::kMicrosecond);

void BM_OutputPageLimiterPoll (benchmark::State& state)
{
    OverlayOnProcessor f (1.0f, vandrelith::SourceId::Output);
    auto& page = f.overlay.fineTuneHolder.mixFineTune;

    for (auto _ : state)
        page.updateLimiterControlEnablement();
}
BENCHMARK (BM_OutputPageLimiterPoll)->Unit (benchmark::kNanosecond);
} // namespace
