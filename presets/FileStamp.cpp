/*
 * Copies what stat reports into a stamp that can be compared later, and judges whether its times
 * are old enough to rely on. Both ways of taking a stamp fill it through the same helper, so one
 * taken by path and one taken through an open folder compare alike.
 */
#include "presets/FileStamp.h"

#include <fcntl.h>

namespace plain_preset_manager::presets
{
namespace
{
bool sameTime (const timespec& a, const timespec& b) noexcept
{
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

bool isBefore (const timespec& a, const timespec& b) noexcept
{
    return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

FileStamp stampOf (const struct stat& info) noexcept
{
    FileStamp stamp;
    stamp.device = info.st_dev;
    stamp.inode = info.st_ino;
    stamp.mode = info.st_mode;
    stamp.size = info.st_size;
    stamp.modified = info.st_mtim;
    stamp.changed = info.st_ctim;
    return stamp;
}
} // namespace

std::optional<FileStamp> FileStamp::of (const juce::File& file)
{
    struct stat info {};
    if (::stat (file.getFullPathName().toRawUTF8(), &info) != 0)
        return std::nullopt;

    return stampOf (info);
}

std::optional<FileStamp> FileStamp::of (int folderDescriptor, const char* name)
{
    struct stat info {};
    // The flags of 0 let a link at the name be followed, as stat does above.
    if (::fstatat (folderDescriptor, name, &info, 0) != 0)
        return std::nullopt;

    return stampOf (info);
}

bool FileStamp::operator== (const FileStamp& other) const noexcept
{
    return device == other.device && inode == other.inode && mode == other.mode && size == other.size
        && sameTime (modified, other.modified) && sameTime (changed, other.changed);
}

bool FileStamp::showsChangesAfter (const timespec& lookedAt) const noexcept
{
    // The change time moves with every write and cannot be set back; a modification time in the
    // future (set by hand) is no proof either.
    const timespec settledBefore { lookedAt.tv_sec - settleSeconds, lookedAt.tv_nsec };
    // Looked at 100.5 s, the limit is 98.5 s: a time of 98.4 s passes, 98.5 s itself does not, and
    // one recent time of the two is enough to refuse.
    return isBefore (changed, settledBefore) && isBefore (modified, settledBefore);
}
} // namespace plain_preset_manager::presets
