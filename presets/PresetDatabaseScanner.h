#pragma once

#include "presets/PresetScanCache.h"
#include "presets/PresetTypes.h"

namespace plain_preset_manager::presets
{
/** Builds the pack list from disk for one scan: the INIT pseudo-pack, one pack per folder of the
    presets folder with its presets, colour tags and image, sorted in the library's order. Keeps
    other plug-ins' presets out. Reads files only, through the cache, which reads again only what
    changed since any library of the process last looked; never writes. */
class PresetDatabaseScanner
{
public:
    PresetDatabaseScanner (const PresetLibraryOptions& options, const juce::var& metadata, PresetScanCache& cache);

    /** The packs as the folders hold them now. */
    std::vector<PackInfo> scan() const;

    /** A scan that may find what an earlier one found. Before it reads any preset it takes a
        fingerprint of every stamp it looked at (the metadata's as given, every folder's and file's)
        and of each pack it found; when that is the earlier scan's, the lists would come out the
        same and it stops there. */
    struct Rescan
    {
        std::vector<PackInfo> packs;
        std::vector<NamesLeftOut> namesLeftOut;
        std::optional<juce::uint64> fingerprint; // none when a stamp is too recent to show a later change
        bool unchanged = false;                  // the earlier fingerprint: nothing more was read or built
    };

    Rescan rescan (std::optional<juce::uint64> earlierFingerprint, const PresetScanCache::Look& metadataLook) const;

    std::optional<PresetInfo> readPresetHeader (const juce::File& presetFile, int packIndex) const;
    juce::File findThumbnailForPackName (const juce::String& packName) const;
    juce::File findGenericThumbnailForPack (const juce::File& packFolder) const;

    /** a before b: the INIT pack first, then the configured pack order, then by name ignoring case. */
    bool packComesBefore (const PackInfo& a, const PackInfo& b) const;
    static bool presetComesBefore (const PresetInfo& a, const PresetInfo& b);

    /** Whether a folder of this name, directly in the presets folder, is listed as a pack: never a
        hidden one (a staging copy of a pack replacement), nor "thumbnail" or "thumbnails" (trimmed,
        any case). */
    static bool listsPackFolderNamed (const juce::String& folderName);

    /** Position of the name in the list, both trimmed and compared ignoring case; -1 when absent. */
    static int indexOfPackNameIgnoreCase (const juce::StringArray& names, const juce::String& packName);

private:
    std::optional<PackInfo> scanInitPack() const;
    juce::File findInitPresetFile() const;
    /** The pack of a folder with its flags and image, but no presets yet. */
    PackInfo packForFolder (const juce::File& folder) const;
    /** The record of a file of this plug-in (grey: the caller looks its colour up), else nothing. */
    std::optional<PresetInfo> presetFrom (const PresetScanCache::Look& file, const PresetScanCache::PresetHeader& header,
                                          int packIndex) const;
    juce::String presetWildcard() const;

    const PresetLibraryOptions& options;
    const juce::var& metadata;
    PresetScanCache& cache;
};
} // namespace plain_preset_manager::presets
