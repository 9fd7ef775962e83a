#include "presets/PresetDatabaseScanner.h"

#include "presets/PresetFileFormat.h"
#include "presets/RegularFile.h"

#include <algorithm>
#include <climits>

namespace plain_preset_manager::presets
{
namespace
{
const juce::StringArray imageExtensions { ".png", ".jpg", ".jpeg" };

bool hasImageExtension (const juce::File& file)
{
    return imageExtensions.contains (file.getFileExtension().toLowerCase());
}

// An absent (or void) flag counts as set: a pack the metadata does not know is an active user pack.
bool readPackFlag (const juce::var& entry, const juce::Identifier& name)
{
    const auto value = entry.getProperty (name, {});
    return value.isVoid() || static_cast<bool> (value);
}

juce::File firstFileMatching (const juce::File& folder, const juce::String& wildcard)
{
    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, wildcard, juce::File::findFiles))
        return entry.getFile();

    return {};
}
} // namespace

PresetDatabaseScanner::PresetDatabaseScanner (const PresetLibraryOptions& optionsToUse, const juce::var& metadataToUse)
    : options (optionsToUse), metadata (metadataToUse)
{
}

std::vector<PackInfo> PresetDatabaseScanner::scan() const
{
    std::vector<PackInfo> packs;

    if (auto initPack = scanInitPack())
        packs.push_back (std::move (*initPack));

    for (const auto& entry : juce::RangedDirectoryIterator (options.presetsFolder, false, "*", juce::File::findDirectories))
    {
        const auto folder = entry.getFile();
        if (! listsPackFolderNamed (folder.getFileName()))
            continue;

        packs.push_back (scanPackFolder (folder, (int) packs.size()));
    }

    std::sort (packs.begin(), packs.end(), [this] (const PackInfo& a, const PackInfo& b) { return packComesBefore (a, b); });

    for (size_t packIndex = 0; packIndex < packs.size(); ++packIndex)
        for (auto& preset : packs[packIndex].presets)
            preset.packIndex = (int) packIndex;

    return packs;
}

std::optional<PresetInfo> PresetDatabaseScanner::readPresetHeader (const juce::File& presetFile, int packIndex) const
{
    const auto root = parseFormattedVarFile (presetFile);
    if (root.isVoid())
        return std::nullopt;

    auto pluginName = readStringProperty (root, "plugin", {});
    if (pluginName.isEmpty())
        pluginName = readStringProperty (root, "pluginName", {});
    if (pluginName.isEmpty())
        pluginName = readStringProperty (root.getProperty ("state", {}), "pluginName", {});

    if (pluginName != options.pluginName)
        return std::nullopt;

    PresetInfo preset;
    const auto name = root.getProperty ("name", {});
    preset.name = name.isVoid() ? presetFile.getFileNameWithoutExtension() : name.toString();
    preset.presetId = readStringProperty (root, "preset_id", {});
    preset.file = presetFile;
    preset.packIndex = packIndex;

    const auto entry = metadata.getProperty ("presets", {}).getProperty (metadataKeyFor (presetFile), {});
    preset.colourTag = colourTagFromString (readStringProperty (entry, "colourTag", "grey"));

    return preset;
}

juce::File PresetDatabaseScanner::findThumbnailForPackName (const juce::String& packName) const
{
    const auto thumbnails = options.settingsFolder.getChildFile ("thumbnails");
    const auto baseName = sanitiseFileName (packName);

    for (const auto& extension : imageExtensions)
    {
        // The editor opens what this finds: a FIFO or device there would block or flood it.
        const auto candidate = thumbnails.getChildFile (baseName + extension);
        if (RegularFile::exists (candidate))
            return candidate;
    }

    return {};
}

juce::File PresetDatabaseScanner::findGenericThumbnailForPack (const juce::File& packFolder) const
{
    const auto entry = metadata.getProperty ("packs", {}).getProperty (metadataKeyFor (packFolder), {});
    const auto imageName = readStringProperty (entry, "genericThumbnail", {});
    if (imageName.isEmpty())
        return {};

    const auto image = options.settingsFolder.getChildFile ("generic").getChildFile (imageName);
    if (RegularFile::exists (image) && hasImageExtension (image))
        return image;

    return {};
}

bool PresetDatabaseScanner::packComesBefore (const PackInfo& a, const PackInfo& b) const
{
    if (options.initPresetName.trim().isNotEmpty())
    {
        const bool aIsInit = a.name.equalsIgnoreCase (options.initPresetName);
        const bool bIsInit = b.name.equalsIgnoreCase (options.initPresetName);
        if (aIsInit != bIsInit)
            return aIsInit;
    }

    // Unlisted names sort after every listed one.
    auto rank = [this] (const PackInfo& pack)
    {
        const auto index = indexOfPackNameIgnoreCase (options.packOrder, pack.name);
        return index < 0 ? INT_MAX : index;
    };

    const auto rankA = rank (a);
    const auto rankB = rank (b);
    if (rankA != rankB)
        return rankA < rankB;

    if (const auto byName = a.name.compareIgnoreCase (b.name); byName != 0)
        return byName < 0;

    // Equal names in another letter case: any order would do; the path keeps it the same each scan.
    return a.folder.getFullPathName() < b.folder.getFullPathName();
}

bool PresetDatabaseScanner::presetComesBefore (const PresetInfo& a, const PresetInfo& b)
{
    if (const auto byName = a.name.compareIgnoreCase (b.name); byName != 0)
        return byName < 0;

    return a.file.getFullPathName() < b.file.getFullPathName();
}

std::optional<PackInfo> PresetDatabaseScanner::scanInitPack() const
{
    if (options.initPresetName.trim().isEmpty())
        return std::nullopt;

    const auto initFile = findInitPresetFile();
    if (initFile == juce::File())
        return std::nullopt;

    auto preset = readPresetHeader (initFile, 0);
    if (! preset)
        return std::nullopt;

    preset->name = options.initPresetName;

    PackInfo pack;
    pack.name = options.initPresetName;
    pack.folder = initFile.getParentDirectory();
    pack.isUserPack = false;
    pack.isActive = true;
    pack.presets.push_back (std::move (*preset));
    return pack;
}

juce::File PresetDatabaseScanner::findInitPresetFile() const
{
    const auto& name = options.initPresetName;
    const auto sanitised = sanitiseFileName (name);
    const auto& settings = options.settingsFolder;

    const juce::File candidates[] {
        settings.getChildFile (name),
        settings.getChildFile (name).withFileExtension (options.extension),
        settings.getChildFile (sanitised),
        settings.getChildFile (sanitised).withFileExtension (options.extension),
        settings.getChildFile (name).getChildFile (sanitised + options.extension),
        settings.getChildFile (sanitised).getChildFile (sanitised + options.extension),
    };

    for (const auto& candidate : candidates)
        if (candidate.existsAsFile())
            return candidate;

    for (const auto& folderName : { name, sanitised })
    {
        const auto folder = settings.getChildFile (folderName);
        if (folder.isDirectory())
            if (const auto file = firstFileMatching (folder, presetWildcard()); file != juce::File())
                return file;
    }

    return {};
}

PackInfo PresetDatabaseScanner::scanPackFolder (const juce::File& folder, int packIndex) const
{
    PackInfo pack;
    pack.name = folder.getFileName();
    pack.folder = folder;
    pack.isUserPack = false;
    pack.isActive = true;

    if (const auto& packEntries = metadata.getProperty ("packs", {}); packEntries.isObject())
    {
        const auto entry = packEntries.getProperty (metadataKeyFor (folder), {});
        pack.isUserPack = readPackFlag (entry, "isUserPack");
        pack.isActive = readPackFlag (entry, "isActive");
    }

    if (indexOfPackNameIgnoreCase (options.stockPacks, pack.name) >= 0)
        pack.isUserPack = false;

    pack.thumbnail = findThumbnailForPackName (pack.name);
    if (! pack.thumbnail.existsAsFile())
        pack.thumbnail = findGenericThumbnailForPack (folder);

    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, presetWildcard(), juce::File::findFiles))
        if (auto preset = readPresetHeader (entry.getFile(), packIndex))
            pack.presets.push_back (std::move (*preset));

    std::sort (pack.presets.begin(), pack.presets.end(), presetComesBefore);
    return pack;
}

juce::String PresetDatabaseScanner::presetWildcard() const
{
    return "*" + options.extension;
}

bool PresetDatabaseScanner::listsPackFolderNamed (const juce::String& folderName)
{
    // Hidden folders are the pack replacement's staging copies: a leftover is never a pack.
    if (folderName.startsWithChar ('.'))
        return false;

    const auto trimmedName = folderName.trim().toLowerCase();
    return trimmedName != "thumbnail" && trimmedName != "thumbnails";
}

int PresetDatabaseScanner::indexOfPackNameIgnoreCase (const juce::StringArray& names, const juce::String& packName)
{
    const auto trimmed = packName.trim();

    for (int i = 0; i < names.size(); ++i)
        if (names[i].trim().equalsIgnoreCase (trimmed))
            return i;

    return -1;
}
} // namespace plain_preset_manager::presets
