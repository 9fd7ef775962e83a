#include "presets/PresetScanCache.h"

#include "presets/PresetFileFormat.h"

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <unistd.h>

namespace plain_preset_manager::presets
{
namespace
{
// A library of a hundred thousand presets still fits; past these the cache starts again rather
// than grow without end (folders of many libraries, a test's throw-away roots).
constexpr size_t maximumKeptFolders = 20000;
constexpr size_t maximumKeptHeaders = 100000;
constexpr size_t maximumKeptDocuments = 16;

timespec realTime()
{
    timespec time {};
    ::clock_gettime (CLOCK_REALTIME, &time);
    return time;
}

juce::String withTrailingSeparator (const juce::File& folder)
{
    return juce::File::addTrailingSeparator (folder.getFullPathName());
}

PresetScanCache::PresetHeader headerFrom (const juce::var& root)
{
    PresetScanCache::PresetHeader header;
    if (root.isVoid())
        return header;

    header.readable = true;
    header.pluginName = readStringProperty (root, "plugin", {});
    if (header.pluginName.isEmpty())
        header.pluginName = readStringProperty (root, "pluginName", {});
    if (header.pluginName.isEmpty())
        header.pluginName = readStringProperty (root.getProperty ("state", {}), "pluginName", {});

    if (const auto name = root.getProperty ("name", {}); ! name.isVoid())
        header.name = name.toString();

    header.presetId = readStringProperty (root, "preset_id", {});
    return header;
}

template <typename Map>
void keepAtMost (Map& map, size_t count)
{
    if (map.size() > count)
        map.clear();
}
} // namespace

PresetScanCache::PresetScanCache() : clock (realTime)
{
}

void PresetScanCache::setClock (Clock clockToUse)
{
    const std::scoped_lock guard (lock);
    clock = clockToUse != nullptr ? std::move (clockToUse) : Clock (realTime);
}

void PresetScanCache::clear()
{
    const std::scoped_lock guard (lock);
    folders.clear();
    headers.clear();
    documents.clear();
}

timespec PresetScanCache::now() const
{
    const std::scoped_lock guard (lock);
    return clock();
}

PresetScanCache::Look PresetScanCache::lookAt (const juce::File& file) const
{
    // The time comes first: whatever changes after it must show in a settled stamp.
    Look look;
    look.lookedAt = now();
    look.file = file;
    look.stamp = FileStamp::of (file);
    return look;
}

std::vector<PresetScanCache::Look> PresetScanCache::entriesOf (const juce::File& folder, const juce::String& wildcard)
{
    return entriesOf (lookAt (folder), wildcard);
}

std::vector<PresetScanCache::Look> PresetScanCache::entriesOf (const Look& folder, const juce::String& wildcard)
{
    if (! folder.stamp || ! folder.stamp->isFolder())
        return {};

    const auto names = namesIn (folder.file, folder);
    const auto parent = withTrailingSeparator (folder.file);
    const auto pattern = wildcard.toStdString();

    // One time for all entries, taken before any of them is looked at: the earlier, the stricter.
    const auto lookedAt = now();
    const auto descriptor = ::open (folder.file.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const juce::ScopeGuard closeDescriptor { [descriptor] { if (descriptor >= 0) ::close (descriptor); } };

    std::vector<Look> entries;
    entries.reserve (names.size());
    for (const auto& name : names)
    {
        if (::fnmatch (pattern.c_str(), name.toRawUTF8(), FNM_CASEFOLD) != 0)
            continue;

        Look entry;
        entry.lookedAt = lookedAt;
        entry.file = juce::File::createFileWithoutCheckingPath (parent + name);
        entry.stamp = descriptor >= 0 ? FileStamp::of (descriptor, name.toRawUTF8()) : FileStamp::of (entry.file);
        entries.push_back (std::move (entry));
    }

    return entries;
}

std::vector<juce::String> PresetScanCache::namesIn (const juce::File& folder, const Look& look)
{
    const auto path = folder.getFullPathName();
    {
        const std::scoped_lock guard (lock);
        if (const auto kept = folders.find (path); kept != folders.end() && kept->second.trusted && kept->second.stamp == *look.stamp)
            return kept->second.names;
    }

    std::vector<juce::String> names;
    if (auto* directory = ::opendir (path.toRawUTF8()))
    {
        while (const auto* entry = ::readdir (directory))
        {
            const auto name = juce::String (juce::CharPointer_UTF8 (entry->d_name));
            if (! name.containsOnly ("."))
                names.push_back (name);
        }
        ::closedir (directory);
    }

    const std::scoped_lock guard (lock);
    auto& record = folders[path];

    // What went from the folder goes from the cache, with everything below it.
    const auto parent = withTrailingSeparator (folder);
    for (const auto& previous : record.names)
        if (std::find (names.begin(), names.end(), previous) == names.end())
            forgetLocked (parent + previous);

    record.stamp = *look.stamp;
    record.trusted = look.stamp->showsChangesAfter (look.lookedAt);
    record.names = names;
    keepWithinBoundsLocked();
    return names;
}

PresetScanCache::PresetHeader PresetScanCache::headerOf (const Look& file)
{
    return headersOf ({ file }).front();
}

std::vector<PresetScanCache::PresetHeader> PresetScanCache::headersOf (const std::vector<Look>& files)
{
    const auto format = presetsFormat.load();
    std::vector<PresetHeader> result (files.size());
    std::vector<size_t> toRead;

    {
        const std::scoped_lock guard (lock);
        for (size_t i = 0; i < files.size(); ++i)
        {
            // What is no regular file is never opened (the reader refuses it), so it says nothing.
            if (! files[i].stamp || ! files[i].stamp->isRegularFile())
                continue;

            if (const auto* kept = keptHeaderLocked (files[i], format))
                result[i] = *kept;
            else
                toRead.push_back (i);
        }
    }

    for (const auto i : toRead)
    {
        result[i] = headerFrom (parseFormattedVarFile (files[i].file));
        ++filesRead;
        keepHeader (files[i], format, result[i]);
    }

    return result;
}

const PresetScanCache::PresetHeader* PresetScanCache::keptHeaderLocked (const Look& file, int format) const
{
    const auto kept = headers.find (file.file.getFullPathName());
    if (kept != headers.end() && kept->second.trusted && kept->second.format == format && kept->second.stamp == *file.stamp)
        return &kept->second.value;

    return nullptr;
}

void PresetScanCache::keepHeader (const Look& file, int format, const PresetHeader& header)
{
    const std::scoped_lock guard (lock);
    headers[file.file.getFullPathName()] = { *file.stamp, file.stamp->showsChangesAfter (file.lookedAt), format, header };
    keepWithinBoundsLocked();
}

juce::var PresetScanCache::readVarFile (const juce::File& file)
{
    const auto look = lookAt (file);
    if (! look.stamp || ! look.stamp->isRegularFile())
        return {};

    const auto path = file.getFullPathName();
    const auto format = presetsFormat.load();
    juce::var kept;
    {
        const std::scoped_lock guard (lock);
        if (const auto found = documents.find (path);
            found != documents.end() && found->second.trusted && found->second.format == format && found->second.stamp == *look.stamp)
            kept = found->second.value;
    }

    if (kept.isVoid())
    {
        kept = parseFormattedVarFile (file);
        ++filesRead;

        const std::scoped_lock guard (lock);
        documents[path] = { *look.stamp, look.stamp->showsChangesAfter (look.lookedAt), format, kept };
        keepWithinBoundsLocked();
    }

    // The kept tree is shared by every library and never changed: callers edit their own copy.
    return kept.clone();
}

void PresetScanCache::forgetLocked (const juce::String& path)
{
    headers.erase (path);
    documents.erase (path);

    if (const auto folder = folders.find (path); folder != folders.end())
    {
        const auto names = std::move (folder->second.names);
        folders.erase (folder);
        const auto parent = path + juce::File::getSeparatorString();
        for (const auto& name : names)
            forgetLocked (parent + name);
    }
}

void PresetScanCache::keepWithinBoundsLocked()
{
    keepAtMost (folders, maximumKeptFolders);
    keepAtMost (headers, maximumKeptHeaders);
    keepAtMost (documents, maximumKeptDocuments);
}
} // namespace plain_preset_manager::presets
