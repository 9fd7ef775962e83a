#include "presets/PackArchiveReader.h"

#include "presets/Utf8Text.h"
#include "presets/ZipEntryNames.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace plain_preset_manager::presets
{
namespace
{
constexpr juce::uint32 symbolicLinkFileType = 0xA;

juce::String entryPath (const juce::ZipFile::ZipEntry& entry)
{
    return entry.filename.replaceCharacter ('\\', '/');
}

// The name as the archive holds it, looked at before anything reads it as text: the framework keeps
// only what comes before a zero byte, which would install a file under a name cut short.
bool hasValidName (const juce::ZipFile::ZipEntry& entry, const std::string& rawName)
{
    const auto* kept = entry.filename.toRawUTF8();
    return Utf8Text::isStrict (rawName.data(), rawName.size()) && rawName == std::string (kept, std::strlen (kept));
}

bool isSymbolicLink (const juce::ZipFile::ZipEntry& entry)
{
    return entry.isSymbolicLink || ((entry.externalFileAttributes >> 28) & 0xf) == symbolicLinkFileType;
}

ArchiveProblem checkEntries (const juce::ZipFile& zip, const std::vector<std::string>& rawNames, const PackArchiveReader::Limits& limits)
{
    const auto count = zip.getNumEntries();
    if (count <= 0)
        return ArchiveProblem::unreadable;
    if (count > limits.entries)
        return ArchiveProblem::tooLarge;
    if ((size_t) count != rawNames.size())
        return ArchiveProblem::unreadable;

    juce::int64 total = 0;

    for (int i = 0; i < count; ++i)
    {
        const auto* entry = zip.getEntry (i);
        if (entry == nullptr)
            return ArchiveProblem::unreadable;
        if (! hasValidName (*entry, rawNames[(size_t) i]))
            return ArchiveProblem::invalidName;
        if (isSymbolicLink (*entry))
            return ArchiveProblem::symbolicLink;
        if (! PackArchiveReader::isSafeEntryPath (entryPath (*entry)))
            return ArchiveProblem::pathOutsideFolder;
        if (entry->uncompressedSize < 0 || entry->uncompressedSize > limits.entryBytes)
            return ArchiveProblem::tooLarge;

        total += entry->uncompressedSize;
        if (total > limits.totalBytes)
            return ArchiveProblem::tooLarge;
    }

    return ArchiveProblem::none;
}

/** The archive as the zip reader reads it, counting each byte it takes: entries are read in order,
    so what was read is how far the unpacking has come. */
class CountedArchiveStream : public juce::InputStream
{
public:
    CountedArchiveStream (const juce::File& archive, const ChunkWatch& watchToTell) : in (archive), watch (watchToTell) {}

    bool openedOk() const { return in.openedOk(); }
    juce::int64 getTotalLength() override { return in.getTotalLength(); }
    bool isExhausted() override { return in.isExhausted(); }
    juce::int64 getPosition() override { return in.getPosition(); }
    bool setPosition (juce::int64 position) override { return in.setPosition (position); }

    int read (void* destination, int maxBytes) override
    {
        const auto got = in.read (destination, maxBytes);
        if (got > 0)
            watch.count (got);
        return got;
    }

private:
    juce::FileInputStream in;
    const ChunkWatch& watch;
};

// Copies exactly the declared number of bytes; a stream that ends early is damaged, one that goes
// on is lying about its size (the classic way to fill a disk from a small archive).
ArchiveProblem copyEntry (juce::InputStream& in, juce::int64 declaredSize, const juce::File& target, const ChunkWatch& watch)
{
    if (target.exists() && ! target.deleteFile())
        return ArchiveProblem::writeFailed;

    juce::FileOutputStream out (target);
    if (out.failedToOpen())
        return ArchiveProblem::writeFailed;

    constexpr int chunk = 65536;
    juce::HeapBlock<char> buffer (chunk);
    auto remaining = declaredSize;

    for (;;)
    {
        if (watch.shouldStop())
            return ArchiveProblem::stopped;

        const auto wanted = (int) juce::jmin ((juce::int64) chunk, remaining + 1);
        const auto got = in.read (buffer.get(), wanted);
        if (got <= 0)
            break;
        if (got > remaining)
            return ArchiveProblem::tooLarge;
        if (! out.write (buffer.get(), (size_t) got))
            return ArchiveProblem::writeFailed;
        remaining -= got;
    }

    out.flush();
    if (out.getStatus().failed())
        return ArchiveProblem::writeFailed;

    return remaining == 0 ? ArchiveProblem::none : ArchiveProblem::unreadable;
}
} // namespace

bool PackArchiveReader::isSafeEntryPath (const juce::String& path)
{
    if (path.isEmpty() || path.startsWithChar ('/'))
        return false;

    // A drive letter would make the rest an absolute path on some systems.
    if (path.length() >= 2 && path[1] == ':' && juce::CharacterFunctions::isLetter (path[0]))
        return false;

    auto names = juce::StringArray::fromTokens (path, "/", {});
    if (path.endsWithChar ('/'))
        names.remove (names.size() - 1); // a folder entry

    if (names.isEmpty())
        return false;

    for (const auto& name : names)
        if (name.isEmpty() || name == ".." || name == ".")
            return false;

    return true;
}

ArchiveProblem PackArchiveReader::unpack (const juce::File& archive, const juce::File& folder, const Limits& limits,
                                          const std::function<bool()>& stopping, TaskProgress* progress)
{
    if (! archive.existsAsFile())
        return ArchiveProblem::unreadable;
    if (archive.getSize() > limits.archiveBytes)
        return ArchiveProblem::tooLarge;

    const ChunkWatch watch { stopping, progress };
    auto counted = std::make_unique<CountedArchiveStream> (archive, watch);
    if (! counted->openedOk())
        return ArchiveProblem::unreadable;
    juce::ZipFile zip (counted.release(), true);
    const auto rawNames = ZipEntryNames::read (archive, (size_t) limits.entries + 1);
    if (! rawNames)
        return ArchiveProblem::unreadable;

    if (const auto problem = checkEntries (zip, *rawNames, limits); problem != ArchiveProblem::none)
        return problem;

    if (! folder.createDirectory())
        return ArchiveProblem::writeFailed;

    for (int i = 0; i < zip.getNumEntries(); ++i)
    {
        const auto& entry = *zip.getEntry (i);
        const auto path = entryPath (entry);
        const auto target = folder.getChildFile (path);

        // The name check above already refuses this; the location check guards the path handling itself.
        if (! target.isAChildOf (folder))
            return ArchiveProblem::pathOutsideFolder;

        if (path.endsWithChar ('/'))
        {
            if (! target.createDirectory())
                return ArchiveProblem::writeFailed;
            continue;
        }

        if (! target.getParentDirectory().createDirectory())
            return ArchiveProblem::writeFailed;

        std::unique_ptr<juce::InputStream> in (zip.createStreamForEntry (i));
        if (in == nullptr)
            return ArchiveProblem::unreadable;

        if (const auto problem = copyEntry (*in, entry.uncompressedSize, target, watch); problem != ArchiveProblem::none)
            return problem;
    }

    return ArchiveProblem::none;
}
} // namespace plain_preset_manager::presets
