/*
 * Tries one atomic no-replace rename, and only on EINVAL or ENOSYS falls back to a look and a
 * plain rename, leaving a failure's cause in errno.
 */
#include "presets/RenameWithoutReplacing.h"

#include "presets/FileWriteFault.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <fcntl.h>
#include <sys/stat.h>

namespace plain_preset_manager::presets
{
bool renameWithoutReplacing (int fromFolder, const char* from, int toFolder, const char* to)
{
    const auto* toName = std::strrchr (to, '/');
    const auto injected = FileWriteFault::errorAt (FileWriteFault::Step::flaggedRename, std::string (toName != nullptr ? toName + 1 : to));
    if (injected == 0 && ::renameat2 (fromFolder, from, toFolder, to, RENAME_NOREPLACE) == 0)
        return true;
    // An injected EINVAL thus takes the fallback below, as a real one would.
    if (injected != 0)
        errno = injected;
    if (errno != EINVAL && errno != ENOSYS)
        return false;

    struct stat info {};
    // Only ENOENT shows the name is free; a look failing otherwise, say with EACCES, counts as
    // taken.
    if (::fstatat (toFolder, to, &info, AT_SYMLINK_NOFOLLOW) == 0 || errno != ENOENT)
    {
        errno = EEXIST;
        return false;
    }
    return ::renameat (fromFolder, from, toFolder, to) == 0;
}
} // namespace plain_preset_manager::presets
