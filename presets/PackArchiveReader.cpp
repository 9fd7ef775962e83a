#include "presets/PackArchiveReader.h"

#include <cstring>
#include <memory>

namespace plain_preset_manager::presets
{
namespace
{
constexpr juce::uint32 symbolicLinkFileType = 0xA;

juce::String entryPath (const juce::ZipFile::ZipEntry& entry)
{
    return entry.filename.replaceCharacter ('\\', '/');
}

// Strict UTF-8: no stray continuation bytes, no sequence cut short, no overlong form (an overlong
// slash is the classic way past a path check), no surrogates, nothing beyond U+10FFFF. The
// framework keeps a name's bytes as they are and decodes them leniently, so a name that fails here
// would mean different paths to different parts of the code.
bool isValidUtf8 (const char* text, size_t length) noexcept
{
    const auto* bytes = reinterpret_cast<const juce::uint8*> (text);

    for (size_t i = 0; i < length;)
    {
        const auto lead = bytes[i];
        if (lead < 0x80)
        {
            ++i;
            continue;
        }

        size_t extra = 0;
        juce::uint8 low = 0x80, high = 0xbf; // the range of the byte after the lead
        if (lead >= 0xc2 && lead <= 0xdf)      extra = 1;
        else if (lead == 0xe0)                 { extra = 2; low = 0xa0; }
        else if (lead == 0xed)                 { extra = 2; high = 0x9f; }
        else if (lead >= 0xe1 && lead <= 0xef) extra = 2;
        else if (lead == 0xf0)                 { extra = 3; low = 0x90; }
        else if (lead == 0xf4)                 { extra = 3; high = 0x8f; }
        else if (lead >= 0xf1 && lead <= 0xf3) extra = 3;
        else                                   return false;

        if (length - i <= extra)
            return false;

        if (bytes[i + 1] < low || bytes[i + 1] > high)
            return false;

        for (size_t k = 2; k <= extra; ++k)
            if ((bytes[i + k] & 0xc0) != 0x80)
                return false;

        i += extra + 1;
    }

    return true;
}

bool hasValidName (const juce::ZipFile::ZipEntry& entry)
{
    const auto* raw = entry.filename.toRawUTF8();
    return isValidUtf8 (raw, std::strlen (raw));
}

bool isSymbolicLink (const juce::ZipFile::ZipEntry& entry)
{
    return entry.isSymbolicLink || ((entry.externalFileAttributes >> 28) & 0xf) == symbolicLinkFileType;
}

ArchiveProblem checkEntries (const juce::ZipFile& zip, const PackArchiveReader::Limits& limits)
{
    const auto count = zip.getNumEntries();
    if (count <= 0)
        return ArchiveProblem::unreadable;
    if (count > limits.entries)
        return ArchiveProblem::tooLarge;

    juce::int64 total = 0;

    for (int i = 0; i < count; ++i)
    {
        const auto* entry = zip.getEntry (i);
        if (entry == nullptr)
            return ArchiveProblem::unreadable;
        if (! hasValidName (*entry))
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

// Copies exactly the declared number of bytes; a stream that ends early is damaged, one that goes
// on is lying about its size (the classic way to fill a disk from a small archive).
ArchiveProblem copyEntry (juce::InputStream& in, juce::int64 declaredSize, const juce::File& target)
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

ArchiveProblem PackArchiveReader::unpack (const juce::File& archive, const juce::File& folder, const Limits& limits)
{
    if (! archive.existsAsFile())
        return ArchiveProblem::unreadable;
    if (archive.getSize() > limits.archiveBytes)
        return ArchiveProblem::tooLarge;

    juce::ZipFile zip (archive);

    if (const auto problem = checkEntries (zip, limits); problem != ArchiveProblem::none)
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

        if (const auto problem = copyEntry (*in, entry.uncompressedSize, target); problem != ArchiveProblem::none)
            return problem;
    }

    return ArchiveProblem::none;
}
} // namespace plain_preset_manager::presets
