#pragma once

#include <juce_core/juce_core.h>

#include <ctime>
#include <optional>
#include <sys/stat.h>

namespace plain_preset_manager::presets
{
/** What stat says of a file or folder (links followed) that tells one version of it from another:
    which file it is (device and inode), its kind and size, and its modification and change times to
    the nanosecond. A rewrite that keeps the size and sets the modification time back still moves the
    change time, and a file replaced by a renamed copy is another inode. */
struct FileStamp
{
    dev_t device = 0;
    ino_t inode = 0;
    mode_t mode = 0;
    off_t size = 0;
    timespec modified {};
    timespec changed {};

    /** Nothing when the file is missing or cannot be looked at. */
    static std::optional<FileStamp> of (const juce::File& file);

    /** The same for an entry of an open folder, which spares walking the folder's path again. */
    static std::optional<FileStamp> of (int folderDescriptor, const char* name);

    bool isFolder() const noexcept { return S_ISDIR (mode); }
    bool isRegularFile() const noexcept { return S_ISREG (mode); }

    bool operator== (const FileStamp& other) const noexcept;
    bool operator!= (const FileStamp& other) const noexcept { return ! operator== (other); }

    /** Whether every change made after `lookedAt` will show in the stamp. File systems keep times in
        ticks (a few milliseconds here, whole seconds on some): a change within the tick of the last
        one may leave every time as it was, so a stamp whose times are that recent proves nothing. */
    bool showsChangesAfter (const timespec& lookedAt) const noexcept;

    /** Longer than the coarsest tick of the file systems a library may sit on (two seconds). */
    static constexpr int settleSeconds = 2;
};
} // namespace plain_preset_manager::presets
