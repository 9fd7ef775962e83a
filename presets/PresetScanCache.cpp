#include "presets/PresetScanCache.h"

#include "presets/FolderEntries.h"
#include "presets/PresetFileFormat.h"

#include <algorithm>
#include <cctype>
#include <system_error>
#include <thread>

#include <fcntl.h>
#include <fnmatch.h>
#include <sched.h>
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

// The processors this process may run on (a host may pin it to fewer than the machine has).
int processorsForThisProcess()
{
    cpu_set_t set;
    CPU_ZERO (&set);
    if (::sched_getaffinity (0, sizeof (set), &set) == 0)
        return CPU_COUNT (&set);
    return (int) std::max (1u, std::thread::hardware_concurrency());
}

/** Parses the files of a first scan of a large library while a few threads read and check the files
    after them, batch by batch (so that only two batches of texts are held at once): reading and
    checking is half of what creating the first instance costs. The parse itself stays on the calling
    thread, as it builds the framework's pooled names under one lock that threads would only fight over. */
template <typename Parse>
void parseWhileReadingAhead (const std::vector<juce::File>& files, Parse&& parse)
{
    constexpr size_t batchSize = 128;
    const auto readers = (unsigned) std::clamp (processorsForThisProcess(), 2, 4) - 1;

    if (files.size() < batchSize)
    {
        for (size_t i = 0; i < files.size(); ++i)
            parse (i, parseFormattedVarFile (files[i]));
        return;
    }

    struct Batch
    {
        size_t first = 0;
        std::vector<CheckedVarFileText> texts;
        std::atomic<size_t> next { 0 };
    };

    // Joined however the scan ends: a thread still running when its vector goes would end the host.
    struct Readers
    {
        std::vector<std::thread> threads;
        void join()
        {
            for (auto& thread : threads)
                thread.join();
            threads.clear();
        }
        ~Readers() { join(); }
    };

    const auto startReading = [&] (Batch& batch, size_t first, Readers& reading)
    {
        batch.first = first;
        batch.texts.assign (std::min (batchSize, files.size() - first), {});
        batch.next = 0;

        const auto read = [&batch, &files]
        {
            for (auto i = batch.next.fetch_add (1); i < batch.texts.size(); i = batch.next.fetch_add (1))
                batch.texts[i] = readCheckedVarFileText (files[batch.first + i]);
        };

        // A process out of threads still scans: whatever no thread takes is read here.
        try
        {
            for (unsigned t = 0; t < readers; ++t)
                reading.threads.emplace_back (read);
        }
        catch (const std::system_error&)
        {
        }
        if (reading.threads.empty())
            read();
    };

    Batch batches[2];
    Readers reading;
    startReading (batches[0], 0, reading);
    for (size_t first = 0, k = 0; first < files.size(); first += batchSize, ++k)
    {
        reading.join();

        auto& current = batches[k % 2];
        if (first + batchSize < files.size())
            startReading (batches[(k + 1) % 2], first + batchSize, reading);

        for (size_t i = 0; i < current.texts.size(); ++i)
            parse (current.first + i, parseCheckedVarFileText (current.texts[i]));
    }
}

// A wildcard of the scan ("*", "*.zorv") against a name that is not text: a locale that reads
// names as UTF-8 would make fnmatch give up on it.
bool matchesAsBytes (const std::string& pattern, const std::string& bytes)
{
    if (pattern.empty() || pattern[0] != '*' || pattern.find_first_of ("*?[", 1) != std::string::npos)
        return ::fnmatch (pattern.c_str(), bytes.c_str(), FNM_CASEFOLD) == 0;

    const auto suffix = pattern.size() - 1;
    if (bytes.size() < suffix)
        return false;
    for (size_t i = 0; i < suffix; ++i)
        if (std::tolower ((unsigned char) bytes[bytes.size() - suffix + i]) != std::tolower ((unsigned char) pattern[1 + i]))
            return false;
    return true;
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

std::vector<PresetScanCache::Look> PresetScanCache::entriesOf (const Look& folder, const juce::String& wildcard, std::vector<NameLeftOut>* leftOut)
{
    if (! folder.stamp || ! folder.stamp->isFolder())
        return {};

    std::vector<std::string> unreadableNames;
    const auto names = namesIn (folder.file, folder, leftOut != nullptr ? &unreadableNames : nullptr);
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

    // Only ever looked at through the folder's descriptor: no path is made of these names.
    if (leftOut != nullptr && descriptor >= 0)
        for (const auto& bytes : unreadableNames)
            if (matchesAsBytes (pattern, bytes))
            {
                const auto stamp = FileStamp::of (descriptor, bytes.c_str());
                leftOut->push_back ({ bytes, stamp && stamp->isFolder() });
            }

    return entries;
}

std::vector<juce::String> PresetScanCache::namesIn (const juce::File& folder, const Look& look, std::vector<std::string>* unreadableNames)
{
    const auto path = folder.getFullPathName();
    {
        const std::scoped_lock guard (lock);
        if (const auto kept = folders.find (path); kept != folders.end() && kept->second.trusted && kept->second.stamp == *look.stamp)
        {
            if (unreadableNames != nullptr)
                *unreadableNames = kept->second.unreadableNames;
            return kept->second.names;
        }
    }

    // A name that is not UTF-8 is left out: no path made of it would open the file it names.
    std::vector<juce::String> names;
    std::vector<std::string> unreadable;
    if (const auto entries = FolderEntries::list (folder, OpenFolder::Links::follow))
        for (const auto& entry : *entries)
        {
            if (entry.name)
                names.push_back (*entry.name);
            else
                unreadable.push_back (entry.bytes);
        }

    if (unreadableNames != nullptr)
        *unreadableNames = unreadable;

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
    record.unreadableNames = std::move (unreadable);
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

    std::vector<juce::File> toReadFiles;
    toReadFiles.reserve (toRead.size());
    for (const auto i : toRead)
        toReadFiles.push_back (files[i].file);

    parseWhileReadingAhead (toReadFiles,
                [&] (size_t n, const juce::var& document)
                {
                    const auto i = toRead[n];
                    result[i] = headerFrom (document);
                    ++filesRead;
                    keepHeader (files[i], format, result[i]);
                });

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

juce::var PresetScanCache::readVarFile (const juce::File& file, Look* lookedAt)
{
    const auto look = lookAt (file);
    if (lookedAt != nullptr)
        *lookedAt = look;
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
