#include "presets/TreeCopy.h"

#include "presets/FolderEntries.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plain_preset_manager::presets
{
namespace
{
constexpr int deepestFolder = 32;

bool writeAll (int descriptor, const char* data, size_t size)
{
    while (size > 0)
    {
        const auto written = ::write (descriptor, data, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data += written;
        size -= (size_t) written;
    }
    return true;
}

using FileCopy = TreeCopy::FileCopy;

FileCopy copyOpenFile (int in, const juce::File& to, const std::function<bool()>& stopping)
{
    struct stat info {};
    if (::fstat (in, &info) != 0 || ! S_ISREG (info.st_mode))
        return FileCopy::failed;

    const auto* target = to.getFullPathName().toRawUTF8();
    const auto out = ::open (target, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (out < 0)
        return errno == EEXIST ? FileCopy::nameTaken : FileCopy::failed;

    juce::HeapBlock<char> buffer (65536);
    auto copied = false;
    for (;;)
    {
        if (stopping != nullptr && stopping())
            break;

        const auto got = ::read (in, buffer.get(), 65536);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
        {
            copied = got == 0;
            break;
        }
        if (! writeAll (out, buffer.get(), (size_t) got))
            break;
    }

    copied = ::close (out) == 0 && copied;
    if (! copied)
        ::unlink (target);
    return copied ? FileCopy::copied : FileCopy::failed;
}

bool copyFile (const OpenFolder& from, const std::string& name, const juce::File& to, const std::function<bool()>& stopping)
{
    const auto in = ::openat (from.getDescriptor(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (in < 0)
        return false;
    const juce::ScopeGuard closeIn { [in] { ::close (in); } };
    return copyOpenFile (in, to, stopping) == FileCopy::copied;
}

bool copyFolder (const OpenFolder& from, const juce::File& to, int depth, const std::function<bool()>& stopping)
{
    if (depth > deepestFolder || ::mkdir (to.getFullPathName().toRawUTF8(), 0777) != 0)
        return false;

    auto complete = false;
    const auto entries = from.entries (FolderEntries::maxEntriesPerFolder, &complete);
    if (! complete)
        return false;

    for (const auto& entry : entries)
    {
        if (! entry.name || (stopping != nullptr && stopping()))
            return false;

        const auto target = to.getChildFile (*entry.name);
        if (entry.kind == FolderEntry::Kind::folder)
        {
            const auto child = from.child (entry.bytes);
            if (! child.isOpen() || ! copyFolder (child, target, depth + 1, stopping))
                return false;
        }
        else if (entry.kind != FolderEntry::Kind::file || ! copyFile (from, entry.bytes, target, stopping))
        {
            return false;
        }
    }
    return true;
}
} // namespace

TreeCopy::FileCopy TreeCopy::copyFile (const juce::File& source, const juce::File& target, bool throughLink)
{
    const auto in = ::open (source.getFullPathName().toRawUTF8(),
                            O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (throughLink ? 0 : O_NOFOLLOW));
    if (in < 0)
        return FileCopy::failed;
    const juce::ScopeGuard closeIn { [in] { ::close (in); } };

    return copyOpenFile (in, target, nullptr);
}

bool TreeCopy::copy (const juce::File& source, const juce::File& target, const std::function<bool()>& stopping)
{
    const auto from = OpenFolder::open (source, OpenFolder::Links::never);
    return from.isOpen() && copyFolder (from, target, 0, stopping);
}
} // namespace plain_preset_manager::presets
