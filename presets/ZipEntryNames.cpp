/*
 * Collects the raw entry names of a zip by walking its central directory through one read-only
 * descriptor. The search from the end of the file yields the directory's start and entry count;
 * read() then steps from header to header by the lengths each header gives. Reads carry their own
 * offset (pread), so the helpers share no file position. A directory that is missing or cut off
 * gives the names gathered so far, perhaps none, while nullopt is kept for a file that can't be
 * opened or examined or isn't regular.
 */
#include "presets/ZipEntryNames.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plain_preset_manager::presets
{
namespace
{
constexpr juce::uint32 endOfCentralDirectory = 0x06054b50;
constexpr juce::uint32 centralHeader = 0x02014b50;
constexpr size_t centralHeaderBytes = 46;

juce::uint32 littleEndian32 (const char* bytes) { return juce::ByteOrder::littleEndianInt (bytes); }
juce::uint16 littleEndian16 (const char* bytes) { return juce::ByteOrder::littleEndianShort (bytes); }

/** Reads up to size bytes at the offset; how many it read. */
size_t readAt (int descriptor, juce::int64 offset, char* into, size_t size)
{
    size_t got = 0;
    while (got < size && offset >= 0)
    {
        const auto n = ::pread (descriptor, into + got, size - got, (off_t) (offset + (juce::int64) got));
        // A signal interrupted the read before any byte came; that is no failure, so the same
        // range is asked for again.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += (size_t) n;
    }
    return got;
}

// A short read gives 0, which differs from the header signature, so a place past the end of the
// file doesn't count as a header.
juce::uint32 read32At (int descriptor, juce::int64 offset)
{
    char bytes[4] {};
    return readAt (descriptor, offset, bytes, 4) == 4 ? littleEndian32 (bytes) : 0;
}

struct CentralDirectory
{
    juce::int64 offset = 0;
    int entries = 0;
};

// As the framework looks for it: back from the end in steps of 22 bytes over the last megabyte, each
// step read with the first four bytes of the step after it; its offset mended when it points just
// past the first header.
CentralDirectory findCentralDirectory (int descriptor, juce::int64 length)
{
    CentralDirectory found;
    auto position = length;
    const auto lowest = juce::jmax ((juce::int64) 0, length - 1048576);
    char buffer[32] {};

    while (position > lowest)
    {
        position = juce::jmax ((juce::int64) 0, position - 22);
        // The signature may straddle two steps: the first bytes of the later step move behind this
        // one's 22, so that i = 21 still has four bytes to compare, 21 to 24.
        std::memcpy (buffer + 22, buffer, 4);
        if (readAt (descriptor, position, buffer, 22) != 22)
            return found;

        for (int i = 0; i < 22; ++i)
        {
            if (littleEndian32 (buffer + i) != endOfCentralDirectory)
                continue;

            readAt (descriptor, position + i, buffer, 22);
            found.entries = littleEndian16 (buffer + 10);
            found.offset = (juce::int64) littleEndian32 (buffer + 16);
            // An offset of 1004 becomes 1000 when the header signature stands at 1000 and not at
            // 1004.
            if (found.offset >= 4 && read32At (descriptor, found.offset) != centralHeader
                && read32At (descriptor, found.offset - 4) == centralHeader)
                found.offset -= 4;
            return found;
        }
    }
    return found;
}
} // namespace

std::optional<std::vector<std::string>> ZipEntryNames::read (const juce::File& archive, size_t maxNames)
{
    // O_NOFOLLOW refuses a link as the last path component, and O_NONBLOCK keeps the open from
    // waiting on a pipe without a writer before fstat can turn it down.
    const auto descriptor = ::open (archive.getFullPathName().toRawUTF8(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (descriptor < 0)
        return std::nullopt;
    const juce::ScopeGuard closeIt { [descriptor] { ::close (descriptor); } };

    struct stat info {};
    if (::fstat (descriptor, &info) != 0 || ! S_ISREG (info.st_mode))
        return std::nullopt;

    const auto length = (juce::int64) info.st_size;
    const auto directory = findCentralDirectory (descriptor, length);

    // The framework reads the directory only when the whole rest of the file can be read.
    std::vector<std::string> names;
    if (directory.offset < 0 || directory.offset >= length)
        return names;

    const auto size = length - directory.offset;
    juce::int64 position = 0;
    for (int i = 0; i < directory.entries && names.size() < maxNames; ++i)
    {
        char header[centralHeaderBytes];
        if (position + (juce::int64) centralHeaderBytes > size
            || readAt (descriptor, directory.offset + position, header, centralHeaderBytes) != centralHeaderBytes)
            break;

        const auto nameLength = littleEndian16 (header + 28);
        if (position + (juce::int64) centralHeaderBytes + nameLength > size)
            break;

        std::string name (nameLength, '\0');
        if (readAt (descriptor, directory.offset + position + (juce::int64) centralHeaderBytes, name.data(), nameLength) != nameLength)
            break;

        names.push_back (std::move (name));
        // A header with a 9-byte name, 4 extra bytes and no comment moves position on by 46 + 9 +
        // 4 = 59.
        position += (juce::int64) centralHeaderBytes + nameLength + littleEndian16 (header + 30) + littleEndian16 (header + 32);
    }
    return names;
}
} // namespace plain_preset_manager::presets
