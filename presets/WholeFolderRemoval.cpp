#include "presets/WholeFolderRemoval.h"

#include "presets/FileWriteFault.h"
#include "presets/FolderEntries.h"
#include "presets/RenameWithoutReplacing.h"
#include "presets/StagingFolder.h"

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
// What a staging folder holds the entry as: never the name of its mark.
constexpr const char* stagedEntryName = "entry";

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

// What another process removed first (tidying up after a task it took for dead) is gone all the same.
bool removeContents (const OpenFolder& folder, int depth, Tally& tally, const std::string& kept = {})
{
    if (depth > deepestRemovedFolder)
    {
        errno = ELOOP;
        return tally.note (false);
    }

    return removeEveryEntry (folder, [&] (const FolderEntry& entry)
    {
        if (depth == 0 && ! kept.empty() && entry.bytes == kept)
            return true;

        FileWriteFault::errorAt (FileWriteFault::Step::removing, entry.bytes);
        if (entry.kind == FolderEntry::Kind::folder)
        {
            const auto child = folder.child (entry.bytes);
            if (! child.isOpen())
                return errno == ENOENT || tally.note (false);
            if (! removeContents (child, depth + 1, tally))
                return false;
            if (::unlinkat (folder.getDescriptor(), entry.bytes.c_str(), AT_REMOVEDIR) == 0)
                return tally.note (true);
            return errno == ENOENT || tally.note (false);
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
        return errno == ENOENT || tally.note (false);
    if (! removeContents (folder, 0, tally))
        return false;
    return ::rmdir (path.toRawUTF8()) == 0 ? tally.note (true) : errno == ENOENT || tally.note (false);
}

} // namespace

bool WholeFolderRemoval::remove (const juce::File& folder, const juce::File& workFolder)
{
    return finish (moveOut (folder, workFolder)) == FileFailure::none;
}

WholeFolderRemoval::Removal WholeFolderRemoval::moveOut (const juce::File& folder, const juce::File& workFolder,
                                                        const std::function<bool()>& proceed, const std::function<bool()>& stopping)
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

    // Into a hidden folder of its own, named after it, locked and marked as the library's before the
    // entry moves in: until it is gone, anyone tidying up sees a live task, and after a crash knows
    // what to remove by the mark, never by a name alone.
    auto why = FileFailure::other;
    std::shared_ptr<StagingFolder> staging = StagingFolder::make (folder.getParentDirectory(), folder.getFileName(), StagingName::Step::removing,
                                                                  workFolder, &why);
    if (staging == nullptr)
    {
        removal.failure = why;
        return removal;
    }

    const auto inside = staging->getFolder().getChildFile (stagedEntryName);
    if (! renameWithoutReplacing (folder, inside))
    {
        // A mount point can't be renamed: it is in use as one.
        removal.failure = errno == EXDEV ? FileFailure::busy : causeOf (errno);
        return removal;
    }

    removal.staged = inside;
    removal.staging = std::move (staging);
    FileWriteFault::errorAt (FileWriteFault::Step::movedOut, folder);
    return removal;
}

FileFailure WholeFolderRemoval::finish (const Removal& removal, std::atomic<int>* removed)
{
    if (! removal.staged)
        return removal.failure;

    Tally tally { removed };
    const auto gone = deleteTree (*removal.staged, tally);

    // Never over whatever took the name meanwhile (a new pack of the same name): then what is left
    // stays hidden with its staging folder, for the tidying up after this process.
    if (! gone && ! renameWithoutReplacing (*removal.staged, removal.original) && removal.staging != nullptr)
        removal.staging->keep();

    if (removal.staging != nullptr)
        removal.staging->close();
    return gone ? FileFailure::none : causeOf (tally.error);
}

bool WholeFolderRemoval::removeInPlace (const juce::File& entry)
{
    Tally tally;
    return deleteTree (entry, tally);
}

bool WholeFolderRemoval::empty (const juce::File& folder, const std::string& kept)
{
    const auto open = OpenFolder::open (folder, OpenFolder::Links::never);
    Tally tally;
    return open.isOpen() && removeContents (open, 0, tally, kept);
}
} // namespace plain_preset_manager::presets
