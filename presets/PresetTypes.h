#pragma once

#include "presets/FileFailure.h"
#include "presets/PackArchiveReader.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace plain_preset_manager::presets
{
/** Colour a preset is tagged with in the browser; stored as a plain integer. */
enum class PresetColourTag : int
{
    grey = 0,
    yellow = 1,
    orange = 2,
    red = 3
};

/** "yellow", "orange", "red"; "grey" for grey and for any value outside the enumeration. */
juce::String toString (PresetColourTag tag);

/** Reads a tag text trimmed and case-blind; every unknown word is grey. */
PresetColourTag colourTagFromString (const juce::String& text);

/** One listed preset. Records handed out by the manager live in its pack list and die at the next
    rescan: keep the file, not the pointer, across operations that change the library. */
struct PresetInfo
{
    juce::String name;
    juce::String presetId;
    juce::File file;
    PresetColourTag colourTag = PresetColourTag::grey;
    int packIndex = -1;
};

/** One pack: a folder of presets (or the INIT pseudo-pack). */
struct PackInfo
{
    juce::String name;
    juce::File folder;
    juce::File thumbnail;
    bool isUserPack = false;
    bool isActive = true;
    std::vector<PresetInfo> presets;
};

/** Entries a scan left out of the lists because their names are not UTF-8, by the folder that
    holds them: folders that would be packs in the presets folder, or preset files in a pack. */
struct NamesLeftOut
{
    juce::File folder;
    bool packFolders = false;
    std::vector<std::string> names; // as bytes: never made into text
};

/** What a list view asks for. */
struct PresetFilter
{
    juce::String search;
    std::optional<PresetColourTag> colour;
    bool onlyActivePacks = true;
};

/** The answer to a filter; the pointers point into the manager's pack list. */
struct FilteredPresetList
{
    std::vector<const PackInfo*> packs;
    std::vector<const PresetInfo*> presets;
};

/** One pack of an archive import waiting to be installed. */
struct PendingPackImport
{
    juce::File source;
    juce::File target;
    juce::String name;
};
/** What a library is built on: the plug-in it belongs to, its file extension, its folders and the
    names of its INIT preset and stock packs. Empty fields take defaults when the library is made. */
struct PresetLibraryOptions
{
    juce::String pluginName;
    juce::String vendor;
    juce::String extension;
    juce::File presetsFolder;
    juce::File metadataFile;
    juce::File settingsFolder;
    juce::String initPresetName;
    juce::StringArray stockPacks;
    juce::StringArray packOrder;
};

/** What an archive import asks and tells its caller; each may be empty. The reports arrive on
    the message thread after the import is over, so they never meet an open question. A reply
    that is dropped without being called cancels the rest of the import. Packs of another plug-in
    go to onRejected; every other archive or pack that is not installed, and every pack installed
    without its unreadable picture, goes to onArchiveRefused, with the pack's name (its path inside
    the archive when nested) or an empty name when the whole archive was refused, and the cause when
    its files could not be written (no space, not writable, busy) or the archive is damaged. onFinished hears,
    on the message thread, that the import is over (the library rescanned when it installed a pack),
    and whether any pack of this plug-in was found. */
struct PackImportCallbacks
{
    std::function<void (const juce::String& packName)> onRejected;
    std::function<void (const juce::String& packName, std::function<void (bool replace)> reply)> askOverwrite;
    std::function<void (const juce::File& archive, ArchiveProblem problem, const juce::String& packName, FileFailure cause)> onArchiveRefused;
    std::function<void (bool packsFound)> onFinished;
};

/** The key of a preset file or pack folder in the metadata file: its full path's 64-bit hash in hex. */
juce::String metadataKeyFor (const juce::File& file);
} // namespace plain_preset_manager::presets
