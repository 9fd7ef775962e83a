#pragma once

#include "presets/FileStamp.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace plain_preset_manager::presets
{
/** What the library's scans read from disk, kept for the next scan of every library in the process
    (hold it through a juce::SharedResourcePointer): the names in each folder, what each preset file
    says of itself and each parsed metadata file, each with the stamp of what it was read from. Every
    answer is what the disk holds now: a folder or file whose stamp is unchanged is not read again;
    one whose times are too recent to show a change within the same tick is read every time.
    Thread-safe; what it hands out are copies. */
class PresetScanCache
{
public:
    using Clock = std::function<timespec()>;

    PresetScanCache();

    /** A file as looked at now: its stamp (nothing when it is gone) and the time just before. */
    struct Look
    {
        juce::File file;
        std::optional<FileStamp> stamp;
        timespec lookedAt {};
    };

    Look lookAt (const juce::File& file) const;

    /** An entry left out because its name is not UTF-8: its name's bytes, and whether it is a
        folder (a link followed). */
    struct NameLeftOut
    {
        std::string bytes;
        bool isFolder = false;
    };

    /** The entries of the folder whose names match the wildcard as the framework's directory
        iterator matches it (case ignored), each looked at now. Names that are not UTF-8 are left
        out (see Utf8Text), as everywhere in the library; those that match the wildcard as bytes go
        to leftOut when asked. Empty when the folder cannot be read. */
    std::vector<Look> entriesOf (const juce::File& folder, const juce::String& wildcard);
    std::vector<Look> entriesOf (const Look& folder, const juce::String& wildcard, std::vector<NameLeftOut>* leftOut = nullptr);

    /** What a preset file says of itself, whichever library reads it. */
    struct PresetHeader
    {
        bool readable = false;      // parsed into something
        juce::String pluginName;    // "plugin", else "pluginName", else "state"/"pluginName"
        std::optional<juce::String> name;
        juce::String presetId;
    };

    PresetHeader headerOf (const Look& file);

    /** headerOf for each file, the kept ones looked up under one lock. */
    std::vector<PresetHeader> headersOf (const std::vector<Look>& files);

    /** parseFormattedVarFile of the file, as a copy the caller may change; lookedAt, when given,
        receives the look the answer comes from. */
    juce::var readVarFile (const juce::File& file, Look* lookedAt = nullptr);

    /** How many files were parsed since the cache was made: a scan that found nothing changed adds none. */
    int getNumFilesRead() const noexcept { return filesRead.load(); }

    /** Tests move the clock ahead, so that what they have just written counts as settled. */
    void setClock (Clock clockToUse);

    void clear();

private:
    struct FolderRecord
    {
        FileStamp stamp;
        bool trusted = false;
        std::vector<juce::String> names;
        std::vector<std::string> unreadableNames; // the bytes of names that are not UTF-8
    };

    template <typename Value>
    struct FileRecord
    {
        FileStamp stamp;
        bool trusted = false;
        int format = 0;
        Value value;
    };

    struct PathHash
    {
        size_t operator() (const juce::String& path) const noexcept { return (size_t) path.hashCode64(); }
    };

    timespec now() const;
    const PresetHeader* keptHeaderLocked (const Look& file, int format) const;
    void keepHeader (const Look& file, int format, const PresetHeader& header);
    std::vector<juce::String> namesIn (const juce::File& folder, const Look& look, std::vector<std::string>* unreadableNames);
    void forgetLocked (const juce::String& path);
    void keepWithinBoundsLocked();

    mutable std::mutex lock;
    Clock clock;
    std::unordered_map<juce::String, FolderRecord, PathHash> folders;
    std::unordered_map<juce::String, FileRecord<PresetHeader>, PathHash> headers;
    std::unordered_map<juce::String, FileRecord<juce::var>, PathHash> documents;
    std::atomic<int> filesRead { 0 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetScanCache)
};
} // namespace plain_preset_manager::presets
