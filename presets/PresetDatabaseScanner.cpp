#include "presets/PresetDatabaseScanner.h"

#include "presets/FolderEntries.h"
#include "presets/PresetFileFormat.h"
#include "presets/RegularFile.h"

#include <algorithm>
#include <climits>
#include <unordered_map>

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

// The tag of a preset file in the metadata: the "colourTag" of the entry under the file's key, grey
// when there is none.
PresetColourTag colourTagOf (const juce::var& presetEntry)
{
    return colourTagFromString (readStringProperty (presetEntry, "colourTag", "grey"));
}

/** The metadata's colour tags by key, for a scan that looks up thousands of files: one look-up each,
    without making a framework identifier of every key. */
class ColourTags
{
public:
    explicit ColourTags (const juce::var& metadata)
    {
        if (auto* entries = metadata.getProperty ("presets", {}).getDynamicObject())
            for (const auto& entry : entries->getProperties())
                tags.emplace (entry.name.toString(), colourTagOf (entry.value));
    }

    PresetColourTag of (const juce::File& presetFile) const
    {
        if (tags.empty())
            return PresetColourTag::grey;

        const auto found = tags.find (metadataKeyFor (presetFile));
        return found != tags.end() ? found->second : PresetColourTag::grey;
    }

private:
    struct KeyHash
    {
        size_t operator() (const juce::String& key) const noexcept { return (size_t) key.hashCode64(); }
    };

    std::unordered_map<juce::String, PresetColourTag, KeyHash> tags;
};

/** What a scan looked at, folded into one number; unsettled once any stamp is too recent to show a
    change made after it was taken. */
class Fingerprint
{
public:
    void add (juce::uint64 value) noexcept { hash = (hash ^ value) * 1099511628211ull; }
    void add (const juce::String& text) noexcept { add ((juce::uint64) text.hashCode64()); }

    void add (const PresetScanCache::Look& look) noexcept
    {
        if (! look.stamp)
        {
            add (0);
            return;
        }

        const auto& stamp = *look.stamp;
        for (const auto value : { (juce::uint64) stamp.device, (juce::uint64) stamp.inode, (juce::uint64) stamp.mode,
                                  (juce::uint64) stamp.size, (juce::uint64) stamp.modified.tv_sec, (juce::uint64) stamp.modified.tv_nsec,
                                  (juce::uint64) stamp.changed.tv_sec, (juce::uint64) stamp.changed.tv_nsec })
            add (value);
        settled = settled && stamp.showsChangesAfter (look.lookedAt);
    }

    void add (const PackInfo& pack) noexcept
    {
        add (pack.name);
        add (pack.folder.getFullPathName());
        add (pack.thumbnail.getFullPathName());
        add ((juce::uint64) (pack.isUserPack ? 1 : 0) + (pack.isActive ? 2 : 0));
        for (const auto& preset : pack.presets)
        {
            add (preset.name);
            add (preset.presetId);
            add (preset.file.getFullPathName());
        }
    }

    std::optional<juce::uint64> value() const noexcept { return settled ? std::optional<juce::uint64> (hash) : std::nullopt; }

private:
    juce::uint64 hash = 14695981039346656037ull;
    bool settled = true;
};

// The first file (or link to one) named with the extension, as the file system lists them.
juce::File firstPresetFileIn (const juce::File& folder, const juce::String& extension)
{
    if (const auto entries = FolderEntries::list (folder, OpenFolder::Links::follow))
        for (const auto& entry : *entries)
            if (entry.name && entry.name->endsWithIgnoreCase (extension))
                if (const auto file = folder.getChildFile (*entry.name);
                    entry.kind == FolderEntry::Kind::file || (entry.kind == FolderEntry::Kind::link && RegularFile::exists (file)))
                    return file;

    return {};
}
} // namespace

PresetDatabaseScanner::PresetDatabaseScanner (const PresetLibraryOptions& optionsToUse, const juce::var& metadataToUse,
                                              PresetScanCache& cacheToUse)
    : options (optionsToUse), metadata (metadataToUse), cache (cacheToUse)
{
}

std::vector<PackInfo> PresetDatabaseScanner::scan() const
{
    return rescan ({}, {}).packs;
}

PresetDatabaseScanner::Rescan PresetDatabaseScanner::rescan (std::optional<juce::uint64> earlierFingerprint,
                                                             const PresetScanCache::Look& metadataLook) const
{
    Rescan result;
    auto& packs = result.packs;
    Fingerprint fingerprint;
    fingerprint.add ((juce::uint64) presetsFormat.load());
    fingerprint.add (metadataLook);

    // Read anew each time: one small file, which every new instance writes again.
    if (auto initPack = scanInitPack())
    {
        fingerprint.add (*initPack);
        packs.push_back (std::move (*initPack));
    }

    // Every pack's files first, so that their kept records are looked up under one lock.
    const auto firstFolderPack = packs.size();
    std::vector<PresetScanCache::Look> presetFiles;
    std::vector<size_t> filesPerPack;

    // Names that are not text are only counted, for whoever tells the user: a folder that would be
    // listed as a pack (not hidden), a file that would be read as a preset.
    const auto noteLeftOut = [&result, &fingerprint] (const juce::File& folder, bool packFolders,
                                                      const std::vector<PresetScanCache::NameLeftOut>& found)
    {
        NamesLeftOut names { folder, packFolders, {} };
        for (const auto& name : found)
            if (name.isFolder == packFolders && ! (packFolders && name.bytes.front() == '.'))
            {
                fingerprint.add ((juce::uint64) std::hash<std::string>() (name.bytes));
                names.names.push_back (name.bytes);
            }
        if (! names.names.empty())
            result.namesLeftOut.push_back (std::move (names));
    };

    std::vector<PresetScanCache::NameLeftOut> found;
    const auto presetsFolder = cache.lookAt (options.presetsFolder);
    fingerprint.add (presetsFolder);
    for (const auto& entry : cache.entriesOf (presetsFolder, "*", &found))
    {
        if (! entry.stamp || ! entry.stamp->isFolder() || ! listsPackFolderNamed (entry.file.getFileName()))
            continue;

        packs.push_back (packForFolder (entry.file));
        filesPerPack.push_back (0);
        fingerprint.add (entry);
        fingerprint.add (packs.back());

        std::vector<PresetScanCache::NameLeftOut> foundInPack;
        for (auto& file : cache.entriesOf (entry, presetWildcard(), &foundInPack))
        {
            if (file.stamp && ! file.stamp->isFolder())
            {
                fingerprint.add (file);
                presetFiles.push_back (std::move (file));
                ++filesPerPack.back();
            }
        }
        noteLeftOut (entry.file, false, foundInPack);
        fingerprint.add ((juce::uint64) filesPerPack.back());
    }
    noteLeftOut (options.presetsFolder, true, found);

    result.fingerprint = fingerprint.value();
    if (earlierFingerprint && result.fingerprint == earlierFingerprint)
    {
        result.unchanged = true;
        packs.clear();
        return result;
    }

    const auto headers = cache.headersOf (presetFiles);
    const ColourTags colourTags (metadata);
    for (size_t pack = 0, file = 0; pack < filesPerPack.size(); ++pack)
    {
        auto& info = packs[firstFolderPack + pack];
        for (const auto end = file + filesPerPack[pack]; file < end; ++file)
        {
            if (auto preset = presetFrom (presetFiles[file], headers[file], (int) (firstFolderPack + pack)))
            {
                preset->colourTag = colourTags.of (preset->file);
                info.presets.push_back (std::move (*preset));
            }
        }

        std::sort (info.presets.begin(), info.presets.end(), presetComesBefore);
    }

    std::sort (packs.begin(), packs.end(), [this] (const PackInfo& a, const PackInfo& b) { return packComesBefore (a, b); });

    for (size_t packIndex = 0; packIndex < packs.size(); ++packIndex)
        for (auto& preset : packs[packIndex].presets)
            preset.packIndex = (int) packIndex;

    return result;
}

std::optional<PresetInfo> PresetDatabaseScanner::readPresetHeader (const juce::File& presetFile, int packIndex) const
{
    const auto file = cache.lookAt (presetFile);
    auto preset = presetFrom (file, cache.headerOf (file), packIndex);
    if (preset)
        preset->colourTag = colourTagOf (metadata.getProperty ("presets", {}).getProperty (metadataKeyFor (presetFile), {}));

    return preset;
}

std::optional<PresetInfo> PresetDatabaseScanner::presetFrom (const PresetScanCache::Look& file,
                                                             const PresetScanCache::PresetHeader& header,
                                                             int packIndex) const
{
    if (! header.readable || header.pluginName != options.pluginName)
        return std::nullopt;

    PresetInfo preset;
    preset.name = header.name ? *header.name : file.file.getFileNameWithoutExtension();
    preset.presetId = header.presetId;
    preset.file = file.file;
    preset.packIndex = packIndex;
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
            if (const auto file = firstPresetFileIn (folder, options.extension); file != juce::File())
                return file;
    }

    return {};
}

PackInfo PresetDatabaseScanner::packForFolder (const juce::File& folder) const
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
    if (pack.thumbnail == juce::File())
        pack.thumbnail = findGenericThumbnailForPack (folder);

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
