// A preset whose name is a mebibyte long (a file from anywhere may hold one): a click on its row in
// the open browser (it loads, and the header takes its name), then one paint of the whole editor.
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

void BM_HugePresetNameClickAndPaint (benchmark::State& state)
{
    ManualUiClock clock;
    Icons::ScopedCacheLifetime icons;
    std::unique_ptr<AudioPluginAudioProcessor> processor (static_cast<AudioPluginAudioProcessor*> (createPluginFilter()));
    auto& library = *processor->presetManager;

    const auto hugeName = juce::String::repeatedString ("Wide ", (1 << 20) / 5);
    const auto folder = library.getOptions().presetsFolder.getChildFile ("Hostile Names");
    folder.createDirectory();
    library.writePresetFile (folder.getChildFile ("Huge" + library.getOptions().extension), library.createPresetObject (hugeName), true);
    library.reloadDatabase();

    const plain_preset_manager::presets::PresetInfo* huge = nullptr;
    for (const auto& pack : library.getPacks())
        for (const auto& preset : pack.presets)
            if (preset.name == hugeName)
                huge = &preset;
    if (huge == nullptr)
    {
        state.SkipWithError ("the preset with the huge name is not listed");
        return;
    }
    const auto chosen = *huge;

    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor->createEditor());
        editor->setVisible (true);
        processor->uiState.set (UIState::PRESET_BROWSER_OPEN, true);
        clock.advance (1000.0); // the browser has faded in

        auto& panel = static_cast<AudioPluginAudioProcessorEditor&> (*editor).getMainView().presetBrowser.getPanel();
        juce::Image frame (juce::Image::ARGB, editor->getWidth(), editor->getHeight(), true);
        for (auto _ : state)
        {
            panel.loadPresetFromCell (chosen, false);
            juce::Graphics g (frame);
            editor->paintEntireComponent (g, true);
            benchmark::ClobberMemory();
        }
    }

    folder.deleteRecursively();
}
BENCHMARK (BM_HugePresetNameClickAndPaint)->Unit (benchmark::kMillisecond);
} // namespace
