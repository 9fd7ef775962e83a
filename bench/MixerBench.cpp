// Painting the mixer's cells at UI scale 1, at their mixer sizes, per cell: a repaint with nothing
// changed (the pointer moved over the plot) and a repaint after the cell's main value moved (its
// curves are built again). Then the whole mixer row over a processor that plays: one paint of the
// row, one 30 Hz tick of all its timers, and both together.
#include "gui/mixer/BellCurveCell.h"
#include "gui/mixer/CompressionCell.h"
#include "gui/mixer/CurveCellBindings.h"
#include "gui/mixer/MixCell.h"
#include "gui/mixer/Mixer.h"
#include "gui/mixer/SaturationCell.h"
#include "gui/toolkit/UiClock.h"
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

#include <chrono>
#include <memory>
#include <thread>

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

    void set (const juce::String& id, float plain)
    {
        auto* parameter = processor->parameters.getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (plain));
    }

    Icons::ScopedCacheLifetime icons;
    std::unique_ptr<AudioPluginAudioProcessor> processor;
    LookAndFeel lookAndFeel;
    Context context;
};

enum class Cell { subLayer, resonance, rootBoost, curvePager, mixSlider, saturation, compression, output };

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
        case Cell::saturation:
        {
            auto cell = std::make_unique<SaturationCell> (b.context);
            bindSaturationCell (*cell, b.context);
            cell->setSize (201, 171);
            built.moveValue = [&b, c = cell.get()] (bool up) { b.set ("sat_drive", up ? 60.0f : 50.0f); c->timerCallback(); };
            built.component = std::move (cell);
            break;
        }
        case Cell::compression:
        {
            auto cell = std::make_unique<CompressionCell> (b.context);
            bindCompressionCell (*cell, b.context);
            cell->setSize (201, 171);
            built.moveValue = [&b, c = cell.get()] (bool up) { b.set ("comp_threshold", up ? -20.0f : -24.0f); c->timerCallback(); };
            built.component = std::move (cell);
            break;
        }
        case Cell::output:
        {
            auto cell = std::make_unique<MixCell> (b.context);
            cell->setSize (154, 346);
            built.moveValue = [&b, c = cell.get()] (bool up) { b.set ("out_mix", up ? 0.8f : 0.6f); c->timerCallback(); };
            built.component = std::move (cell);
            break;
        }
    }
    built.component->setVisible (true);
    return built;
}

const char* const cellNames[] { "sub_layer", "resonance", "root_boost", "curve_pager", "mix_slider", "saturation", "compression", "output" };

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
    bool up = false;
    for (auto _ : state)
    {
        if (valueMoves)
        {
            state.PauseTiming();
            built.moveValue (up);
            up = ! up;
            state.ResumeTiming();
        }

        juce::Graphics g (frame);
        component.paintEntireComponent (g, true);
        benchmark::ClobberMemory();
    }

    state.counters["pixels"] = static_cast<double> (component.getWidth() * component.getHeight());
}
BENCHMARK (BM_MixerCellPaint)
    ->ArgNames ({ "cell", "value_moves" })
    ->ArgsProduct ({ { 0, 1, 2, 3, 4, 5, 6, 7 }, { 0, 1 } })
    ->Unit (benchmark::kMicrosecond);

/** A bass sawtooth with a little noise, played through the processor a tick's worth at a time, so
    the meters and the band display move as they do while a host plays. */
struct Playing
{
    explicit Playing (AudioPluginAudioProcessor& p) : processor (p)
    {
        processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
        processor.prepareToPlay (sampleRate, blockSize);
        processor.setNonRealtime (true); // the pitch frames are computed within the blocks
    }

    ~Playing() { processor.releaseResources(); }

    void playOneTick()
    {
        for (int played = 0; played < static_cast<int> (sampleRate / 30.0); played += blockSize)
        {
            for (int i = 0; i < blockSize; ++i)
            {
                const auto sample = 0.5f * static_cast<float> (2.0 * phase - 1.0) + 0.02f * (2.0f * noise.nextFloat() - 1.0f);
                phase += 55.0 / sampleRate;
                phase -= std::floor (phase);
                for (int c = 0; c < block.getNumChannels(); ++c)
                    block.setSample (c, i, sample);
            }
            midi.clear();
            processor.processBlock (block, midi);
        }

        // The spectrum analysers run on threads of their own: let them finish before the clock runs.
        std::this_thread::sleep_for (std::chrono::milliseconds (4));
    }

    static constexpr double sampleRate = 48000.0;
    static constexpr int blockSize = 512;
    AudioPluginAudioProcessor& processor;
    juce::AudioBuffer<float> block { 2, blockSize };
    juce::MidiBuffer midi;
    juce::Random noise { 3 };
    double phase = 0.0;
};

/** The whole mixer row at UI scale 1 (1000 by 378 pixels) while audio plays: part 0 paints the row,
    part 1 runs one 30 Hz tick of every timer in it (the cells' polls, the sliders' polls, the output
    cell's meters, band display and matcher), part 2 does both, as one frame of the editor does.
    Part 3 paints the row with every cell drawn afresh (none of the cells' kept drawings valid), as
    after a resize or a theme change. */
void BM_MixerRow (benchmark::State& state)
{
    const auto part = state.range (0);
    const char* const labels[] { "paint", "30 Hz tick", "tick and paint", "paint, every cell drawn afresh" };
    state.SetLabel (labels[part]);

    ManualUiClock clock; // drives every timer of the row
    CellBench bench;
    Playing playing (*bench.processor);
    Mixer mixer (bench.context);
    mixer.setSize (1000, 378);
    mixer.setVisible (true);
    for (int i = 0; i < 30; ++i) // a second of playing: the displays have settled
    {
        playing.playOneTick();
        clock.advance (1000.0 / 30.0);
    }

    juce::Image frame (juce::Image::ARGB, mixer.getWidth(), mixer.getHeight(), true);
    for (auto _ : state)
    {
        state.PauseTiming();
        playing.playOneTick();
        state.ResumeTiming();

        if (part == 3)
            for (auto* cell : mixer.getChildren())
                cell->repaint();
        if (part == 1 || part == 2)
            clock.advance (1000.0 / 30.0);
        if (part != 1)
        {
            juce::Graphics g (frame);
            mixer.paintEntireComponent (g, true);
        }
        benchmark::ClobberMemory();
    }
}
BENCHMARK (BM_MixerRow)->ArgName ("part")->DenseRange (0, 3)->Unit (benchmark::kMillisecond);
} // namespace
