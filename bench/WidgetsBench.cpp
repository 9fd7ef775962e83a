// The calibration pages' widgets on a real processor: painting a whole slider page (a column-style
// page repaints itself on every value change of one of its sliders) and one poll of every value label
// of a page (each label asks its slider for its text 24 times a second while it shows).
#include "gui/toolkit/Context.h"
#include "gui/toolkit/HorizontalSliderBase.h"
#include "gui/toolkit/LookAndFeel.h"
#include "gui/toolkit/SliderPage.h"
#include "processor/PluginParameters.h"
#include "processor/PluginProcessor.h"

#include <benchmark/benchmark.h>

namespace
{
/** Seven rows of every kind and a segmented grid, like the fuller fine-tune pages. */
class BenchPage : public vandrelith::SliderPage
{
public:
    using SliderPage::SliderPage;

    std::vector<vandrelith::SliderDef> getSliderDefs() const override
    {
        using namespace PluginParameters;
        std::vector<vandrelith::SliderDef> defs (7);
        const ParameterStruct* params[] = { &SubLayer::WIDTH_LOW, &SubLayer::ENV_DEPTH, &SubLayer::ENV_ATTACK, &SubLayer::ENV_GATE_THRESHOLD,
                                            &SubLayer::PERCUSSIVE, &Compression::MAKEUP_GAIN, &Mix::AUTO_GAIN_WEIGHTING };
        const char* labels[] = { "Bandwidth", "Gate", "Attack", "Threshold", "Percussive", "Make Up", "Mode" };
        for (size_t i = 0; i < defs.size(); ++i)
        {
            defs[i].label = labels[i];
            defs[i].param = params[i];
        }
        defs[0].secondParam = &SubLayer::WIDTH_HIGH;
        defs[4].isOptionRow = true;
        defs[5].autoToggle = true;
        defs[5].section = "Dynamics";
        defs[6].isOptionRow = defs[6].fullWidthOptions = true;
        defs[6].options = { "RMS", "LUFS", "LUFS+", "LOUD" };
        return defs;
    }

    std::optional<vandrelith::GridDef> getGridDef() const override
    {
        vandrelith::GridDef def;
        def.options = { "12", "24" };
        def.param = &PluginParameters::Resonance::SLOPE;
        def.segmented = true;
        def.title = "Slope";
        return def;
    }
};

struct PageOnProcessor
{
    explicit PageOnProcessor (float scale)
    {
        lookAndFeel.setUiScale (scale);
        page.topInset = 31.0f;
        page.rebuild();
        page.applyColumnSliderStyle (true);
        page.setSize (juce::roundToInt (vandrelith::SliderPage::pageUnits * scale), juce::roundToInt (234.5f * scale));
    }

    std::unique_ptr<AudioPluginAudioProcessor> processor { static_cast<AudioPluginAudioProcessor*> (createPluginFilter()) };
    vandrelith::LookAndFeel lookAndFeel;
    vandrelith::Context context { vandrelith::makeContext (*processor, lookAndFeel) };
    BenchPage page { context };
};

void BM_SliderPagePaint (benchmark::State& state)
{
    const auto scale = (float) state.range (0) / 10.0f;
    PageOnProcessor f (scale);
    juce::Image frame (juce::Image::ARGB, f.page.getWidth(), f.page.getHeight(), true);

    for (auto _ : state)
    {
        juce::Graphics g (frame);
        f.page.paintEntireComponent (g, true);
    }

    state.counters["ui_scale"] = scale;
}
BENCHMARK (BM_SliderPagePaint)->Arg (10)->Arg (15)->Arg (20)->Unit (benchmark::kMicrosecond);

void BM_ValueLabelPollOfAPage (benchmark::State& state)
{
    PageOnProcessor f (1.0f);

    for (auto _ : state)
        for (auto* slider : f.page.rowSliders)
            if (slider != nullptr)
                benchmark::DoNotOptimize (slider->getDisplayText());

    state.counters["labels"] = (double) f.page.valueLabels.size();
}
BENCHMARK (BM_ValueLabelPollOfAPage)->Unit (benchmark::kMicrosecond);
} // namespace
