// A preset whose name is a mebibyte long (a file from anywhere may hold one), selected in the open
// browser (the header takes its name) or clicked (selected, then loaded from its file), then one paint
// of the whole editor; beside the same with a name of ordinary length.
#include "gui/shell/PluginEditor.h"
#include "gui/toolkit/Icons.h"
#include "gui/toolkit/UiClock.h"
#include "presets/browser/PresetBrowserImpl.h"
#include "processor/PluginProcessor.h"
#include "processor/UIState.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace
{
using namespace vandrelith;

void BM_HugePresetNameSelectAndPaint (benchmark::State& state)
{
    ManualUiClock clock;
    Icons::ScopedCacheLifetime icons;
    std::unique_ptr<AudioPluginAudioProcessor> processor (static_cast<AudioPluginAudioProcessor*> (createPluginFilter()));
    auto& library = *processor->presetManager;

    const auto huge = state.range (0) != 0;
    const auto load = state.range (1) != 0;
    state.SetLabel (juce::String (huge ? "1 MiB name" : "short name").toStdString() + (load ? ", loaded" : ", selected"));
    const auto hugeName = huge ? juce::String::repeatedString ("Wide ", (1 << 20) / 5) : juce::String ("Wide Floor");
    const auto folder = library.getOptions().presetsFolder.getChildFile ("Hostile Names");
    folder.createDirectory();
    library.writePresetFile (folder.getChildFile ("Huge" + library.getOptions().extension), library.createPresetObject (hugeName), true);
    library.reloadDatabase();

    const plain_preset_manager::presets::PresetInfo* listed = nullptr;
    for (const auto& pack : library.getPacks())
        for (const auto& preset : pack.presets)
            if (preset.name == hugeName)
                listed = &preset;
    if (listed == nullptr)
    {
        state.SkipWithError ("the preset is not listed");
        return;
    }
    const auto chosen = *listed;

    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor->createEditor());
        editor->setVisible (true);
        processor->uiState.set (UIState::PRESET_BROWSER_OPEN, true);
        clock.advance (1000.0); // the browser has faded in

        auto& panel = static_cast<AudioPluginAudioProcessorEditor&> (*editor).getMainView().presetBrowser.getPanel();
        juce::Image frame (juce::Image::ARGB, editor->getWidth(), editor->getHeight(), true);
        for (auto _ : state)
        {
            // A name the header does not show yet, so that it takes the chosen one again.
            state.PauseTiming();
            processor->uiState.set (UIState::CURRENT_PRESET_NAME, juce::String());
            state.ResumeTiming();

            if (load)
                panel.loadPresetFromCell (chosen, false);
            else
                panel.selectPresetFromCell (chosen);
            juce::Graphics g (frame);
            editor->paintEntireComponent (g, true);
            benchmark::ClobberMemory();
        }
    }

    folder.deleteRecursively();
}
BENCHMARK (BM_HugePresetNameSelectAndPaint)->ArgNames ({ "huge", "load" })->ArgsProduct ({ { 0, 1 }, { 0, 1 } })->Unit (benchmark::kMillisecond);
} // namespace
