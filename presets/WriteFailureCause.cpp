/*
 * Finds a cause for a failed write by asking the file system about the folder with stat, statvfs
 * and access. Permissions are tested before space, so a full folder that is also closed to the
 * user counts as not writable.
 */
#include "presets/WriteFailureCause.h"

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace plain_preset_manager::presets
{
FileFailure causeOfFailedWrite (const juce::File& folder, juce::int64 bytesNeeded)
{
    const auto* path = folder.getFullPathName().toRawUTF8();
    struct stat status {};
    struct statvfs info {};
    if (::stat (path, &status) != 0 || ! S_ISDIR (status.st_mode) || ::statvfs (path, &info) != 0)
        return FileFailure::other;

    if ((info.f_flag & ST_RDONLY) != 0 || ::access (path, W_OK | X_OK) != 0)
        return FileFailure::notWritable;

    // The superuser may also fill what is kept back from everybody else.
    const auto superuser = ::geteuid() == 0;
    const auto available = (juce::int64) (superuser ? info.f_bfree : info.f_bavail) * (juce::int64) info.f_frsize;
    const auto entriesLeft = superuser ? info.f_ffree : info.f_favail;
    // With f_files at 0 the file system gives no entry count, so a zero in entriesLeft then proves
    // nothing.
    if (available < juce::jmax (bytesNeeded, (juce::int64) info.f_frsize) || (info.f_files > 0 && entriesLeft == 0))
        return FileFailure::noSpace;

    return FileFailure::other;
}
} // namespace plain_preset_manager::presets
