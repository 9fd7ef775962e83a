#pragma once

#include "presets/PresetFileFormat.h"
#include "presets/PresetManager.h"

/** The preset library as the plug-in configures it, for benchmarks: rooted in a fresh folder of the
    system's temporary folder, with the plug-in's names, file format and stock pack. */
namespace bench_presets
{
namespace ppm = plain_preset_manager::presets;

inline juce::File freshRoot (const juce::String& prefix)
{
    return juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile (prefix + juce::Uuid().toString());
}

inline ppm::PresetManager::Options pluginOptions (const juce::File& root)
{
    ppm::presetsFormat = 1;
    ppm::PresetManager::Options options;
    options.pluginName = "Vandrelith";
    options.vendor = "ZORV Audio";
    options.extension = ".zorv";
    options.presetsFolder = root.getChildFile ("presets");
    options.settingsFolder = root.getChildFile ("settings");
    options.metadataFile = options.settingsFolder.getChildFile ("preset_metadata.xml");
    options.initPresetName = "INIT";
    options.stockPacks = { "Factory" };
    options.packOrder = { "Factory", "User" };
    return options;
}

/** Writes a preset file as the library does; the state is left out when void. */
inline void writePreset (const juce::File& file, const juce::String& name, const juce::var& state = {})
{
    auto* preset = new juce::DynamicObject();
    juce::var document (preset);
    preset->setProperty ("name", name);
    preset->setProperty ("plugin", "Vandrelith");
    preset->setProperty ("vendor", "ZORV Audio");
    preset->setProperty ("preset_id", juce::Uuid().toString());
    preset->setProperty ("format_version", 1);
    if (! state.isVoid())
        preset->setProperty ("state", state);
    file.getParentDirectory().createDirectory();
    ppm::writeFormattedVarFile (file, document);
}
} // namespace bench_presets
