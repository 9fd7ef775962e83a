// Opening the preset browser on a large library: building both lists from the library and painting
// the first frame, with and without pack pictures on disk.
#include "BenchPresetLibrary.h"
#include "presets/browser/PresetBrowserComponent.h"
#include "presets/browser/PresetBrowserImpl.h"

#include <benchmark/benchmark.h>

namespace
{
namespace ppm = plain_preset_manager::presets;
namespace ui = plain_preset_manager::gui::presets;

/** Packs of presets; optionally each pack with its own 512-pixel picture. */
struct BrowserBenchLibrary
{
    BrowserBenchLibrary (int packCount, int presetsPerPack, bool withPictures)
        : root (bench_presets::freshRoot ("vandrelith-browser-bench-")), options (bench_presets::pluginOptions (root))
    {
        juce::MemoryBlock png;
        if (withPictures)
        {
            juce::Image picture (juce::Image::RGB, 512, 512, false);
            juce::Graphics g (picture);
            g.setGradientFill (juce::ColourGradient (juce::Colours::darkslategrey, 0, 0, juce::Colours::black, 512, 512, false));
            g.fillAll();
            juce::MemoryOutputStream out (png, false);
            juce::PNGImageFormat().writeImageToStream (picture, out);
        }

        const auto thumbnails = options.settingsFolder.getChildFile ("thumbnails");
        thumbnails.createDirectory();
        for (int p = 0; p < packCount; ++p)
        {
            const auto packName = "Pack " + juce::String (p);
            for (int i = 0; i < presetsPerPack; ++i)
                bench_presets::writePreset (options.presetsFolder.getChildFile (packName).getChildFile ("Preset " + juce::String (i) + ".zorv"),
                                            "Preset " + juce::String (p * presetsPerPack + i));
            if (withPictures)
                thumbnails.getChildFile (packName + ".png").replaceWithData (png.getData(), png.getSize());
        }

        manager = std::make_unique<ppm::PresetManager> (options, [] { return juce::var(); }, [] (const juce::var&) { return true; });
        manager->initialise();
    }

    ~BrowserBenchLibrary()
    {
        manager.reset();
        root.deleteRecursively();
    }

    juce::File root;
    ppm::PresetManager::Options options;
    std::unique_ptr<ppm::PresetManager> manager;
};

/** Builds the browser, lays it out at the host's size, points it at a preset in the middle of the
    library and paints the first frame. */
void openAndPaint (ppm::PresetManager& manager, juce::Image& frame)
{
    ui::PresetBrowserComponent browser (manager);
    browser.setSize (1274, 1066);
    const auto& middle = manager.getPacks()[manager.getPacks().size() / 2].presets.front();
    browser.revealPresetReference (middle.presetId, middle.file.getFullPathName(), {});
    browser.setVisible (true);

    juce::Graphics g (frame);
    browser.paintEntireComponent (g, true);
}

void BM_PresetBrowserOpen (benchmark::State& state)
{
    BrowserBenchLibrary library (100, 20, state.range (0) != 0);
    juce::Image frame (juce::Image::ARGB, 1274, 1066, true);

    for (auto _ : state)
        openAndPaint (*library.manager, frame);

    state.counters["presets"] = 2000;
}
BENCHMARK (BM_PresetBrowserOpen)->ArgName ("pictures")->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond);

void BM_PresetBrowserListRebuild (benchmark::State& state)
{
    BrowserBenchLibrary library (100, 20, false);
    ui::PresetBrowserComponent browser (*library.manager);
    browser.setSize (1274, 1066);

    for (auto _ : state)
        browser.getPanel().rebuildFilteredData();
}
BENCHMARK (BM_PresetBrowserListRebuild)->Unit (benchmark::kMillisecond);
} // namespace
