#include "presets/WholeFolderRemoval.h"

#include "presets/FolderEntries.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace plain_preset_manager::presets
{
namespace
{
// Deeper than any pack; a tree deeper than this is not emptied (nor, so, removed).
constexpr int deepestRemovedFolder = 256;

// By the entry itself, never what a link points to. The framework's File::isDirectory also takes a
// socket for a folder, and its recursive delete then stops at it.
std::optional<struct stat> entryStatus (const juce::File& item)
{
    struct stat info {};
    if (::lstat (item.getFullPathName().toRawUTF8(), &info) != 0)
        return std::nullopt;
    return info;
}

// Why a call that failed failed; never "none".
FileFailure causeOf (int error)
{
    const auto failure = fileFailureFromErrno (error);
    return failure == FileFailure::none ? FileFailure::other : failure;
}

/** What a removal meets on its way: how many entries went, and the first error. */
struct Tally
{
    std::atomic<int>* removed = nullptr;
    int error = 0;

    bool note (bool succeeded)
    {
        if (succeeded && removed != nullptr)
            removed->fetch_add (1, std::memory_order_relaxed);
        if (! succeeded && error == 0)
            error = errno != 0 ? errno : EIO;
        return succeeded;
    }
};

/** Lists again until the folder is empty or nothing more can go: a listing is cut at a bound. */
template <typename RemoveEntry>
bool removeEveryEntry (const OpenFolder& folder, RemoveEntry&& removeEntry)
{
    for (;;)
    {
        auto complete = false;
        const auto entries = folder.entries (FolderEntries::maxEntriesPerFolder, &complete);
        auto removedAll = true;
        for (const auto& entry : entries)
            removedAll = removeEntry (entry) && removedAll;

        if (! removedAll || (entries.empty() && ! complete))
            return false;
        if (complete)
            return true;
    }
}

bool removeContents (const OpenFolder& folder, int depth, Tally& tally)
{
    if (depth > deepestRemovedFolder)
    {
        errno = ELOOP;
        return tally.note (false);
    }

    return removeEveryEntry (folder, [&] (const FolderEntry& entry)
    {
        if (entry.kind == FolderEntry::Kind::folder)
        {
            const auto child = folder.child (entry.bytes);
            if (! child.isOpen())
                return tally.note (false);
            if (! removeContents (child, depth + 1, tally))
                return false;
            return tally.note (::unlinkat (folder.getDescriptor(), entry.bytes.c_str(), AT_REMOVEDIR) == 0);
        }
        if (::unlinkat (folder.getDescriptor(), entry.bytes.c_str(), 0) == 0)
            return tally.note (true);
        return errno == ENOENT || tally.note (false);
    });
}

// Whether emptying the tree can't stop half way: every folder in it lets its entries be removed
// (access() also answers no on a read-only file system, even to root), and none is a mount point
// (another device), which nobody removes. Counts the entries on its way; a tree of a hundred
// thousand entries takes a while, so a stop is looked at on the way too.
FileFailure everyFolderLetsItsEntriesGo (const OpenFolder& folder, dev_t device, int depth, int& entryCount,
                                         const std::function<bool()>& stopping)
{
    if (depth > deepestRemovedFolder)
        return FileFailure::other;
    if (stopping != nullptr && stopping())
        return FileFailure::cancelled;

    auto complete = false;
    const auto entries = folder.entries (FolderEntries::maxEntriesPerFolder, &complete);
    entryCount += (int) entries.size();
    for (const auto& entry : entries)
    {
        if (entry.kind != FolderEntry::Kind::folder)
            continue;

        struct stat info {};
        if (::fstatat (folder.getDescriptor(), entry.bytes.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
            return causeOf (errno);
        if (info.st_dev != device)
            return FileFailure::busy;
        if (::faccessat (folder.getDescriptor(), entry.bytes.c_str(), W_OK | X_OK, 0) != 0)
            return causeOf (errno);

        const auto child = folder.child (entry.bytes);
        if (! child.isOpen())
            return causeOf (errno);
        if (const auto failure = everyFolderLetsItsEntriesGo (child, device, depth + 1, entryCount, stopping); failure != FileFailure::none)
            return failure;
    }

    // A folder too full to list at once is checked as far as it lists.
    return FileFailure::none;
}

bool deleteTree (const juce::File& item, Tally& tally)
{
    const auto path = item.getFullPathName();
    const auto status = entryStatus (item);
    if (! status.has_value())
        return errno == ENOENT || tally.note (false);
    if (! S_ISDIR (status->st_mode))
        return tally.note (::unlink (path.toRawUTF8()) == 0);

    const auto folder = OpenFolder::open (item, OpenFolder::Links::never);
    if (! folder.isOpen())
        return tally.note (false);
    return removeContents (folder, 0, tally) && tally.note (::rmdir (path.toRawUTF8()) == 0);
}

// Not File::moveFileTo: where a rename fails it tries to copy, which is no way to move a folder. And
// a rename that would replace what is there (an empty folder, say) is no way to find a free name.
bool renameWithoutReplacing (const juce::File& from, const juce::File& to)
{
    const auto* source = from.getFullPathName().toRawUTF8();
    const auto* target = to.getFullPathName().toRawUTF8();
    if (::renameat2 (AT_FDCWD, source, AT_FDCWD, target, RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;

    // A file system without the flag: look first, with lstat, so that a dangling link counts too.
    struct stat info {};
    if (::lstat (target, &info) == 0 || errno != ENOENT)
    {
        errno = EEXIST;
        return false;
    }
    return std::rename (source, target) == 0;
}

} // namespace

std::optional<juce::File> WholeFolderRemoval::moveAside (const juce::File& entry, const juce::String& stem)
{
    const auto parent = entry.getParentDirectory();
    for (int suffix = 1; suffix <= 100; ++suffix)
    {
        const auto candidate = parent.getChildFile (suffix == 1 ? stem : stem + juce::String (suffix));
        if (renameWithoutReplacing (entry, candidate))
            return candidate;
        if (errno != EEXIST && errno != ENOTEMPTY && errno != ENOTDIR && errno != EISDIR)
            return std::nullopt;
    }
    return std::nullopt;
}

bool WholeFolderRemoval::remove (const juce::File& folder)
{
    return finish (moveOut (folder)) == FileFailure::none;
}

WholeFolderRemoval::Removal WholeFolderRemoval::moveOut (const juce::File& folder, const std::function<bool()>& proceed,
                                                        const std::function<bool()>& stopping)
{
    Removal removal;
    removal.original = folder;

    const auto status = entryStatus (folder);
    if (! status.has_value())
    {
        removal.failure = errno == ENOENT ? FileFailure::none : causeOf (errno);
        return removal;
    }

    removal.entries = 1;
    if (S_ISDIR (status->st_mode))
    {
        if (::access (folder.getFullPathName().toRawUTF8(), W_OK | X_OK) != 0)
        {
            removal.failure = causeOf (errno);
            return removal;
        }

        const auto open = OpenFolder::open (folder, OpenFolder::Links::never);
        if (! open.isOpen())
        {
            removal.failure = causeOf (errno);
            return removal;
        }
        if (removal.failure = everyFolderLetsItsEntriesGo (open, status->st_dev, 0, removal.entries, stopping); removal.failure != FileFailure::none)
            return removal;
    }

    if (proceed != nullptr && ! proceed())
    {
        removal.failure = FileFailure::cancelled;
        return removal;
    }

    // A short name: the folder's own may already be as long as a file name can be.
    removal.staged = moveAside (folder, ".removing");
    if (! removal.staged)
    {
        // A mount point can't be renamed: it is in use as one.
        removal.failure = errno == EXDEV ? FileFailure::busy : causeOf (errno);
    }
    return removal;
}

FileFailure WholeFolderRemoval::finish (const Removal& removal, std::atomic<int>* removed)
{
    if (! removal.staged)
        return removal.failure;

    Tally tally { removed };
    if (deleteTree (*removal.staged, tally))
        return FileFailure::none;

    // Never over whatever took the name meanwhile (a new pack of the same name).
    renameWithoutReplacing (*removal.staged, removal.original);
    return causeOf (tally.error);
}

bool WholeFolderRemoval::empty (const juce::File& folder)
{
    const auto open = OpenFolder::open (folder, OpenFolder::Links::never);
    Tally tally;
    return open.isOpen() && removeContents (open, 0, tally);
}
} // namespace plain_preset_manager::presets
