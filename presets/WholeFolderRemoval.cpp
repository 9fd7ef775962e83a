#include "presets/WholeFolderRemoval.h"

#include <cerrno>
#include <cstdio>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace plain_preset_manager::presets
{
namespace
{
// By the entry itself, never what a link points to. The framework's File::isDirectory also takes a
// socket for a folder, and its recursive delete then stops at it.
std::optional<struct stat> entryStatus (const juce::File& item)
{
    struct stat info {};
    if (::lstat (item.getFullPathName().toRawUTF8(), &info) != 0)
        return std::nullopt;
    return info;
}

bool isRealFolder (const juce::File& item)
{
    const auto status = entryStatus (item);
    return status.has_value() && S_ISDIR (status->st_mode);
}

juce::Array<juce::File> entriesOf (const juce::File& folder)
{
    return folder.findChildFiles (juce::File::findFilesAndDirectories, false, "*", juce::File::FollowSymlinks::no);
}

// Whether emptying the tree can't stop half way: every folder in it lets its entries be removed
// (access() also answers no on a read-only file system, even to root), and none is a mount point
// (another device), which nobody removes.
bool everyFolderLetsItsEntriesGo (const juce::File& folder, dev_t device)
{
    if (::access (folder.getFullPathName().toRawUTF8(), W_OK | X_OK) != 0)
        return false;

    for (const auto& entry : entriesOf (folder))
    {
        const auto status = entryStatus (entry);
        if (! status.has_value() || ! S_ISDIR (status->st_mode))
            continue;

        if (status->st_dev != device || ! everyFolderLetsItsEntriesGo (entry, device))
            return false;
    }

    return true;
}

bool deleteTree (const juce::File& item)
{
    const auto path = item.getFullPathName();
    if (! isRealFolder (item))
        return ::unlink (path.toRawUTF8()) == 0 || errno == ENOENT;

    auto emptied = true;
    for (const auto& entry : entriesOf (item))
        emptied = deleteTree (entry) && emptied;

    return emptied && ::rmdir (path.toRawUTF8()) == 0;
}

// Not File::moveFileTo: where a rename fails it tries to copy, which is no way to move a folder.
bool renameEntry (const juce::File& from, const juce::File& to)
{
    return std::rename (from.getFullPathName().toRawUTF8(), to.getFullPathName().toRawUTF8()) == 0;
}
} // namespace

bool WholeFolderRemoval::remove (const juce::File& folder)
{
    const auto status = entryStatus (folder);
    if (! status.has_value())
        return errno == ENOENT;

    if (S_ISDIR (status->st_mode) && ! everyFolderLetsItsEntriesGo (folder, status->st_dev))
        return false;

    // A short name: the folder's own may already be as long as a file name can be.
    const auto staged = folder.getParentDirectory().getNonexistentChildFile (".removing", {}, false);
    if (! renameEntry (folder, staged))
        return false;

    if (deleteTree (staged))
        return true;

    renameEntry (staged, folder);
    return false;
}
} // namespace plain_preset_manager::presets
