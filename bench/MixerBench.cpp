// Painting the mixer's cells at UI scale 1, at their mixer sizes, per cell: a repaint with nothing
// changed (the pointer moved over the plot) and a repaint after the cell's main value moved (its
// curves are built again).
#include "gui/mixer/BellCurveCell.h"
#include "gui/mixer/CurvePagerCell.h"
#include "gui/mixer/MixSlider.h"
#include "gui/mixer/PlotCellBindings.h"
#include "gui/mixer/ResonanceCell.h"
#include "gui/mixer/SubLayerCell.h"
#include "gui/toolkit/Context.h"
#include "gui/toolkit/Icons.h"
#include "gui/toolkit/LookAndFeel.h"
#include "processor/PluginProcessor.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace
{
using namespace vandrelith;

/** A curve cell with an empty curve: the chrome, the pager and the read-out. */
class PagerOnlyCell : public CurvePagerCell
{
public:
    explicit PagerOnlyCell (Context& c)
        : CurvePagerCell (c, "Saturation", c.parameters.getParameter ("sat_mix"), c.parameters.getParameter ("sat_model"),
                          SourceId::Saturation)
    {
    }

    void paintCurve (juce::Graphics&) const override {}
    int pagerCount() const override { return 5; }
    int pagerActiveIdx() const override { return 2; }
    juce::String pagerLabelText() const override { return "DIODE"; }
    // Formatted from the slider's parameter at each call, so this text follows sat_mix when it
    // moves, while the pager's label, count and index stay fixed.
    juce::String readoutText() const override { return formatParamValue (slider.parameter); }
};

/** A processor, the editor's look-and-feel at scale 1 and a context: what a cell is built on. */
struct CellBench
{
    CellBench()
        : processor (static_cast<AudioPluginAudioProcessor*> (createPluginFilter())), context (makeContext (*processor, lookAndFeel))
    {
        lookAndFeel.setUiScale (1.0f);
    }

    // Takes the value in the parameter's own units and converts it, since setValueNotifyingHost
    // expects 0 to 1. The id must name an existing parameter: the pointer is used unchecked.
    void set (const juce::String& id, float plain)
    {
        auto* parameter = processor->parameters.getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (plain));
    }

    // Declaration order matters: the context is made from the processor and the look-and-feel, so
    // it comes after both and is destroyed before them. The icon cache's scope ends last.
    Icons::ScopedCacheLifetime icons;
    std::unique_ptr<AudioPluginAudioProcessor> processor;
    LookAndFeel lookAndFeel;
    Context context;
};

// The values double as the benchmark's first argument and the index into cellNames, so a new cell
// needs a name at the same position, a case in build() and an entry in the argument list.
enum class Cell { subLayer, resonance, rootBoost, curvePager, mixSlider };

// moveValue holds a raw pointer to the component and a reference to the CellBench, so both must
// still exist whenever it is called.
struct Built
{
    std::unique_ptr<juce::Component> component;
    std::function<void (bool)> moveValue; // between two values of the cell's main parameter
};

Built build (CellBench& b, Cell which)
{
    Built built;
    switch (which)
    {
        case Cell::subLayer:
        {
            auto cell = std::make_unique<SubLayerCell> (b.context);
            bindSubLayerCell (*cell, b.context);
            cell->setSize (263, 346);
            // The raw pointer stays valid after the move below, which hands over ownership but
            // leaves the cell where it is. The timer callback is called by hand because this
            // benchmark runs no message loop to fire it.
            built.moveValue = [&b, c = cell.get()] (bool up) { b.set ("sub_gain", up ? -6.0f : -12.0f); c->timerCallback(); };
            built.component = std::move (cell);
            break;
        }
        case Cell::resonance:
        {
            auto cell = std::make_unique<ResonanceCell> (b.context);
            bindResonanceCell (*cell, b.context);
            cell->setSize (164, 346);
            built.moveValue = [&b, c = cell.get()] (bool up) { b.set ("reso_amount", up ? 0.6f : 0.5f); c->timerCallback(); };
            built.component = std::move (cell);
            break;
        }
        case Cell::rootBoost:
        {
            auto cell = std::make_unique<BellCurveCell> (b.context);
            bindRootBoostCell (*cell, b.context);
            cell->setSize (165, 346);
            built.moveValue = [&b, c = cell.get()] (bool up) { b.set ("root_gain", up ? 9.0f : 6.0f); c->timerCallback(); };
            built.component = std::move (cell);
            break;
        }
        case Cell::curvePager:
        {
            auto cell = std::make_unique<PagerOnlyCell> (b.context);
            cell->setSize (201, 171);
            // Here the callback to call is that of the slider inside the cell, not the cell's own.
            built.moveValue = [&b, c = cell.get()] (bool up) { b.set ("sat_mix", up ? 0.6f : 0.5f); c->slider.timerCallback(); };
            built.component = std::move (cell);
            break;
        }
        case Cell::mixSlider:
        {
            auto slider = std::make_unique<MixSlider> (b.context);
            slider->parameter = b.processor->parameters.getParameter ("sat_mix");
            slider->setSize (38, 125);
            built.moveValue = [&b, s = slider.get()] (bool up) { b.set ("sat_mix", up ? 0.6f : 0.5f); s->timerCallback(); };
            built.component = std::move (slider);
            break;
        }
    }
    built.component->setVisible (true);
    return built;
}

const char* const cellNames[] { "sub_layer", "resonance", "root_boost", "curve_pager", "mix_slider" };

void BM_MixerCellPaint (benchmark::State& state)
{
    const auto which = static_cast<Cell> (state.range (0));
    const auto valueMoves = state.range (1) != 0;
    state.SetLabel ((juce::String (cellNames[state.range (0)]) + (valueMoves ? " after a value change" : " unchanged")).toStdString());

    CellBench bench;
    auto built = build (bench, which);
    auto& component = *built.component;
    built.moveValue (true);

    juce::Image frame (juce::Image::ARGB, component.getWidth(), component.getHeight(), true);
    // The call before the loop left the upper value, so the first pass has to go down to be a real
    // change: sub_gain starts at -6, then goes to -12, -6, -12 and so on.
    bool up = false;
    for (auto _ : state)
    {
        if (valueMoves)
        {
            // Keeps the parameter write and the timer callback out of the figure, which then
            // covers the painting.
            state.PauseTiming();
            built.moveValue (up);
            up = ! up;
            state.ResumeTiming();
        }

        juce::Graphics g (frame);
        component.paintEntireComponent (g, true);
        benchmark::ClobberMemory();
    }

    // Lets times of differently sized cells be compared: the sub layer has 263 x 346 = 90,998
    // pixels, the mix slider 38 x 125 = 4,750.
    state.counters["pixels"] = static_cast<double> (component.getWidth() * component.getHeight());
}
BENCHMARK (BM_MixerCellPaint)
    ->ArgNames ({ "cell", "value_moves" })
    ->ArgsProduct ({ { 0, 1, 2, 3, 4 }, { 0, 1 } })
    ->Unit (benchmark::kMicrosecond);
} // namespace
