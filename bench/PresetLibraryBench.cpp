// Cost of the preset library's disk work on the message thread: every edit ends with a full rescan,
// which parses every preset file, so the scan's cost per preset is the figure to watch.
#include "BenchPresetLibrary.h"
#include "presets/AtomicFileWrite.h"
#include "presets/PackArchive.h"

#include <benchmark/benchmark.h>

namespace
{
namespace ppm = plain_preset_manager::presets;

// A state of the size the plug-in stores: 80 parameters, the hidden tree and the UI properties.
juce::String typicalStateXml()
{
    juce::XmlElement root ("Vandrelith");
    root.setAttribute ("pluginVersion", "1.0.2");
    for (int i = 0; i < 80; ++i)
    {
        auto* param = root.createNewChildElement ("PARAM");
        param->setAttribute ("id", "param_number_" + juce::String (i));
        param->setAttribute ("value", 0.123456789 * i);
    }
    auto* ui = root.createNewChildElement ("UIState");
    for (int i = 0; i < 14; ++i)
        ui->setAttribute ("uiProperty" + juce::String (i), i);
    auto* hidden = root.createNewChildElement ("HPARAMS");
    for (int i = 0; i < 3; ++i)
        hidden->createNewChildElement ("PARAM")->setAttribute ("id", "hidden_" + juce::String (i));
    return root.toString();
}

struct BenchLibrary
{
    explicit BenchLibrary (int numPresets)
        : root (bench_presets::freshRoot ("vandrelith-preset-bench-")), options (bench_presets::pluginOptions (root))
    {
        const auto state = typicalStateXml();
        auto* stateObject = new juce::DynamicObject();
        const juce::var stateVar (stateObject);
        stateObject->setProperty ("valueTreeXml", state);

        for (int i = 0; i < numPresets; ++i)
            bench_presets::writePreset (options.presetsFolder.getChildFile ("Pack " + juce::String (i % 10))
                                            .getChildFile ("Preset " + juce::String (i) + ".zorv"),
                                        "Preset " + juce::String (i), stateVar);

        manager = std::make_unique<ppm::PresetManager> (
            options,
            [state]
            {
                auto* saved = new juce::DynamicObject();
                saved->setProperty ("valueTreeXml", state);
                return juce::var (saved);
            },
            [] (const juce::var&) { return true; });
        manager->initialise();
    }

    ~BenchLibrary()
    {
        manager.reset();
        root.deleteRecursively();
    }

    juce::File root;
    ppm::PresetManager::Options options;
    std::unique_ptr<ppm::PresetManager> manager;
};

void BM_PresetLibraryRescan (benchmark::State& state)
{
    const auto numPresets = (int) state.range (0);
    BenchLibrary library (numPresets);

    for (auto _ : state)
        library.manager->reloadDatabase();

    state.SetItemsProcessed (state.iterations() * numPresets);
    state.counters["per_preset"] = benchmark::Counter ((double) state.iterations() * numPresets,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK (BM_PresetLibraryRescan)->Arg (100)->Arg (1000)->Unit (benchmark::kMillisecond);

void BM_PresetFileParse (benchmark::State& state)
{
    BenchLibrary library (1);
    const auto file = library.options.presetsFolder.getChildFile ("Pack 0/Preset 0.zorv");
    state.counters["file_bytes"] = (double) file.getSize();

    for (auto _ : state)
        benchmark::DoNotOptimize (ppm::parseFormattedVarFile (file));
}
BENCHMARK (BM_PresetFileParse)->Unit (benchmark::kMicrosecond);

// What replacing a preset file costs: the framework's replace (a temporary written and moved over the
// target, nothing synced), against the library's, which syncs the file before the rename and the
// folder after it.
void BM_PresetFileReplace (benchmark::State& state)
{
    BenchLibrary library (1);
    const auto file = library.options.presetsFolder.getChildFile ("Pack 0/Preset 0.zorv");
    const auto text = file.loadFileAsString();
    const auto synced = state.range (0) == 1;
    state.SetLabel (synced ? "synced, whole or not at all" : "framework, unsynced");

    for (auto _ : state)
    {
        if (synced)
        {
            ppm::AtomicFileWrite::replaceWithText (file, text, "\r\n");
        }
        else
        {
            juce::TemporaryFile temporary (file, juce::TemporaryFile::useHiddenFile);
            temporary.getFile().appendText (text, false, false, "\r\n");
            temporary.overwriteTargetFileWithTemporary();
        }
    }
    state.counters["file_bytes"] = (double) file.getSize();
}
BENCHMARK (BM_PresetFileReplace)->Arg (0)->Arg (1)->UseRealTime()->Unit (benchmark::kMillisecond);

// What installing an imported pack costs (on the library thread): a copy of the unpacked folder beside
// the pack, renamed into its place. Every file of the copy is synced before the rename; the time is
// mostly the wait for the disk.
void BM_PackInstall (benchmark::State& state)
{
    const auto presetsInPack = (int) state.range (0);
    BenchLibrary library (0);
    const auto source = library.root.getChildFile ("unpacked/Imported");
    const auto target = library.options.presetsFolder.getChildFile ("Imported");

    auto* stateObject = new juce::DynamicObject();
    const juce::var stateVar (stateObject);
    stateObject->setProperty ("valueTreeXml", typicalStateXml());
    for (int i = 0; i < presetsInPack; ++i)
        bench_presets::writePreset (source.getChildFile ("Preset " + juce::String (i) + ".zorv"), "Preset " + juce::String (i), stateVar);

    for (auto _ : state)
        ppm::PackArchive::installFolder (source, target, library.manager->getTemporaryOperationsFolder());

    state.counters["per_preset"] = benchmark::Counter ((double) state.iterations() * presetsInPack,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK (BM_PackInstall)->Arg (300)->Arg (3000)->UseRealTime()->Unit (benchmark::kMillisecond);

void BM_PresetSaveIntoLibrary (benchmark::State& state)
{
    BenchLibrary library ((int) state.range (0));
    const auto packFolder = library.options.presetsFolder.getChildFile ("Pack 1");

    for (auto _ : state)
        library.manager->savePresetAs ("Saved", packFolder.getChildFile ("Saved.zorv"), true);
}
BENCHMARK (BM_PresetSaveIntoLibrary)->Arg (100)->Arg (1000)->Unit (benchmark::kMillisecond);
} // namespace
