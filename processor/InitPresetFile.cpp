/*
 * Wraps a copy of a parameter state in a JSON-like preset document and writes it to the path the
 * preset options give. write joins the other two methods, handing the same options to both, so the
 * file name and the name inside the document agree.
 */
#include "processor/InitPresetFile.h"

#include "presets/PresetFileFormat.h"
#include "processor/StateXml.h"

namespace vandrelith
{
juce::File InitPresetFile::fileFor (const plain_preset_manager::presets::PresetLibraryOptions& options)
{
    return options.settingsFolder.getChildFile (options.initPresetName + options.extension);
}

juce::var InitPresetFile::createDocument (const plain_preset_manager::presets::PresetLibraryOptions& options,
                                          const juce::ValueTree& presetState)
{
    // A ValueTree is a reference to shared data, so marking presetState itself would also change
    // the caller's tree.
    auto state = presetState.createCopy();
    state.setProperty (initPresetProperty, true, nullptr);

    auto* document = new juce::DynamicObject();
    // The var takes shared ownership of the new object at once; document stays usable as long as
    // result lives.
    juce::var result (document);
    document->setProperty ("name", options.initPresetName);
    document->setProperty ("plugin", options.pluginName);
    document->setProperty ("vendor", options.vendor);
    document->setProperty ("preset_id", presetId);
    document->setProperty ("format_version", 1);
    document->setProperty ("state", StateXml::toPresetStateObject (state));
    return result;
}

plain_preset_manager::presets::FileFailure InitPresetFile::write (const plain_preset_manager::presets::PresetLibraryOptions& options,
                                                                  const juce::ValueTree& presetState)
{
    using plain_preset_manager::presets::FileFailure;
    options.settingsFolder.createDirectory();

    // The writer reports its cause through this pointer, and it is returned only when the write
    // answers false.
    auto failure = FileFailure::none;
    if (plain_preset_manager::presets::writeFormattedVarFile (fileFor (options), createDocument (options, presetState), &failure))
        return FileFailure::none;

    juce::Logger::writeToLog ("WARNING: could not write INIT preset file to " + options.settingsFolder.getFullPathName());
    return failure;
}
} // namespace vandrelith
