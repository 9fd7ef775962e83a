#include "presets/RegularFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plain_preset_manager::presets
{
bool RegularFile::exists (const juce::File& file)
{
    struct stat info {};
    return ::stat (file.getFullPathName().toRawUTF8(), &info) == 0 && S_ISREG (info.st_mode);
}

std::optional<juce::MemoryBlock> RegularFile::read (const juce::File& file, juce::int64 maxBytes)
{
    // Opening a FIFO that has no writer blocks unless the open is non-blocking. The kind is then
    // checked on what was opened, so nothing swapped in after a look at the name gets through.
    const auto descriptor = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (descriptor < 0)
        return std::nullopt;

    const juce::ScopeGuard closeDescriptor { [descriptor] { ::close (descriptor); } };

    struct stat info {};
    if (::fstat (descriptor, &info) != 0 || ! S_ISREG (info.st_mode))
        return std::nullopt;

    juce::MemoryOutputStream content;
    constexpr juce::int64 chunkBytes = 65536;
    juce::HeapBlock<char> chunk ((size_t) chunkBytes);

    // One byte beyond the cap tells a file at the cap from a longer one.
    for (juce::int64 total = 0;;)
    {
        const auto wanted = juce::jmin (chunkBytes, maxBytes + 1 - total);
        const auto got = ::read (descriptor, chunk.get(), (size_t) wanted);

        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return std::nullopt;
        if (got == 0)
            break;

        total += got;
        if (total > maxBytes)
            return std::nullopt;

        content.write (chunk.get(), (size_t) got);
    }

    return content.getMemoryBlock();
}

std::optional<juce::String> RegularFile::readText (const juce::File& file, juce::int64 maxBytes)
{
    const auto bytes = read (file, maxBytes);
    if (! bytes)
        return std::nullopt;

    // The framework's own text decoding, as File::loadFileAsString uses it.
    juce::MemoryInputStream stream (*bytes, false);
    return stream.readEntireStreamAsString();
}
} // namespace plain_preset_manager::presets
