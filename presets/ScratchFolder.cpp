#include "presets/ScratchFolder.h"

#include "presets/FileWriteFault.h"
#include "presets/FolderEntries.h"
#include "presets/LibraryLeftovers.h"
#include "presets/LibraryWorker.h"
#include "presets/PackArchive.h"
#include "presets/StagingName.h"
#include "presets/Utf8Text.h"
#include "presets/WholeFolderRemoval.h"
#include "presets/WriteFailureCause.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <optional>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace plain_preset_manager::presets
{
namespace
{
bool isFolderWithInode (const juce::File& folder, ino_t inode)
{
    struct stat info {};
    return ::lstat (folder.getFullPathName().toRawUTF8(), &info) == 0 && S_ISDIR (info.st_mode) && info.st_ino == inode;
}

bool holdsLock (int descriptor)
{
    int result = 0;
    do
        result = ::flock (descriptor, LOCK_EX);
    while (result != 0 && errno == EINTR);
    return result == 0;
}

// Empties the folder while its lock is held, so no other process takes it for abandoned meanwhile,
// and only then lets go of the lock and removes the lock file and the folder: a FUSE file system
// keeps a file removed while it is open (as ".fuse_hidden…") and the folder could not go.
void removeLockedFolder (const juce::File& folder, int lock)
{
    const auto emptied = WholeFolderRemoval::empty (folder, ScratchFolder::lockName);
    if (lock >= 0)
        ::close (lock);
    if (emptied)
    {
        FileWriteFault::errorAt (FileWriteFault::Step::removing, std::string (ScratchFolder::lockName));
        ::unlink (folder.getChildFile (ScratchFolder::lockName).getFullPathName().toRawUTF8());
        ::rmdir (folder.getFullPathName().toRawUTF8());
    }
}

void removeHeldFolder (const juce::File& folder, int lock, ino_t inode)
{
    if (isFolderWithInode (folder, inode))
        removeLockedFolder (folder, lock);
    else
        ::close (lock);
}

// A link's text as it was written, or nothing.
std::optional<std::string> readRecord (const OpenFolder& folder, const char* name)
{
    char text[PATH_MAX] {};
    const auto length = ::readlinkat (folder.getDescriptor(), name, text, sizeof (text));
    if (length <= 0 || (size_t) length >= sizeof (text))
        return std::nullopt;
    return std::string (text, (size_t) length);
}

std::optional<juce::File> recordedPath (const OpenFolder& folder, const char* name)
{
    const auto path = readRecord (folder, name);
    if (! path || path->size() <= 1 || path->front() != '/')
        return std::nullopt;
    if (const auto text = Utf8Text::toString (path->data(), path->size()))
        return juce::File (*text);
    return std::nullopt;
}

/** Removes what a dead task left where it recorded it would write or make something: the
    temporaries of its write to a destination, or the staging folder it did not get to mark; by the
    folder's identity, recorded with it, and the writer. */
void removeWhatADeadTaskRecorded (const OpenFolder& folder)
{
    const auto writer = readRecord (folder, ScratchFolder::writerRecordName);
    unsigned long long device = 0, inode = 0;
    char process[17] {};
    if (! writer || std::sscanf (writer->c_str(), "%llu %llu %16s", &device, &inode, process) != 3)
        return;

    const LibraryLeftovers::FolderIdentity identity { (dev_t) device, (ino_t) inode };
    if (const auto destination = recordedPath (folder, ScratchFolder::destinationRecordName))
        LibraryLeftovers::removeTemporariesOfDeadWriter (*destination, identity, process);
    if (const auto staging = recordedPath (folder, ScratchFolder::stagingRecordName))
        LibraryLeftovers::removeUnmarkedStagingOfDeadTask (*staging, identity);
}

void setCause (FileFailure* why, FileFailure cause)
{
    if (why != nullptr)
        *why = cause;
}
} // namespace

ScratchFolder::ScratchFolder (juce::File folderToOwn, int lockToHold, ino_t folderInode)
    : folder (std::move (folderToOwn)), lock (lockToHold), inode (folderInode)
{
}

std::unique_ptr<ScratchFolder> ScratchFolder::make (const juce::File& root, FileFailure* why, const juce::String& task, bool tidyFirst)
{
    if (! ensureRealFolder (root))
    {
        setCause (why, presets::causeOfFailedWrite (root.getParentDirectory(), 0));
        return nullptr;
    }

    if (tidyFirst)
        removeAbandoned (root);

    auto pattern = root.getChildFile (task + "-XXXXXX").getFullPathName().toStdString();
    if (::mkdtemp (pattern.data()) == nullptr)
    {
        setCause (why, fileFailureFromErrno (errno));
        return nullptr;
    }

    const juce::File folder (juce::String::fromUTF8 (pattern.data(), (int) pattern.size()));
    const auto lockPath = pattern + "/" + lockName;
    const auto lock = ::open (lockPath.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    struct stat info {};
    if (lock < 0 || ! holdsLock (lock) || ::lstat (pattern.c_str(), &info) != 0)
    {
        setCause (why, fileFailureFromErrno (errno));
        if (lock >= 0)
            ::close (lock); // before its name goes: see removeLockedFolder
        ::unlink (lockPath.c_str());
        ::rmdir (pattern.c_str());
        return nullptr;
    }

    return std::unique_ptr<ScratchFolder> (new ScratchFolder (folder, lock, info.st_ino));
}

ScratchFolder::~ScratchFolder()
{
    if (lock < 0)
        return;

    LibraryWorker::afterwards ([folderToRemove = folder, heldLock = lock, folderInode = inode]
    {
        removeHeldFolder (folderToRemove, heldLock, folderInode);
    });
}

void ScratchFolder::remove()
{
    if (lock >= 0)
        removeHeldFolder (folder, std::exchange (lock, -1), inode);
}

bool ScratchFolder::isIntact() const
{
    // A lock file that was removed has no name left.
    struct stat lockInfo {};
    return lock >= 0 && isFolderWithInode (folder, inode) && ::fstat (lock, &lockInfo) == 0 && lockInfo.st_nlink > 0;
}

FileFailure ScratchFolder::causeOfFailedWrite (juce::int64 bytesNeeded) const
{
    return isIntact() ? presets::causeOfFailedWrite (folder, bytesNeeded) : FileFailure::busy;
}

void ScratchFolder::removeAbandoned (const juce::File& root)
{
    const auto open = OpenFolder::open (root, OpenFolder::Links::never);
    if (! open.isOpen())
        return;

    const auto oldest = juce::Time::currentTimeMillis() - (juce::int64) abandonedAfterSeconds * 1000;
    for (const auto& entry : open.entries (FolderEntries::maxEntriesPerFolder))
    {
        // Every name this library makes there is text; what else lies there is no task's.
        if (! entry.name || entry.modifiedMs > oldest)
            continue;

        if (entry.kind != FolderEntry::Kind::folder)
        {
            ::unlinkat (open.getDescriptor(), entry.bytes.c_str(), 0);
            continue;
        }

        const auto held = open.child (entry.bytes);
        if (! held.isOpen())
            continue;

        // A folder without a lock file is one whose task died before it locked it, or a staging
        // folder that never took its place (StagingFolder): old enough, it is nobody's.
        const auto lock = ::openat (held.getDescriptor(), lockName, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (lock >= 0 && ::flock (lock, LOCK_EX | LOCK_NB) != 0)
        {
            ::close (lock);
            continue; // a live task holds it
        }

        removeWhatADeadTaskRecorded (held);
        removeLockedFolder (root.getChildFile (*entry.name), lock);
    }
}

bool ScratchFolder::recordDestination (const juce::File& destination) const
{
    return record (destinationRecordName, destination);
}

bool ScratchFolder::recordStagingFolder (const juce::File& staging) const
{
    return record (stagingRecordName, staging);
}

void ScratchFolder::abandon()
{
    if (lock >= 0)
        ::close (std::exchange (lock, -1));
}

bool ScratchFolder::record (const char* recordName, const juce::File& entry) const
{
    // The folder as it is now: should a link take its place later, it leads nobody elsewhere.
    struct stat target {};
    if (! isIntact() || ::stat (entry.getParentDirectory().getFullPathName().toRawUTF8(), &target) != 0 || ! S_ISDIR (target.st_mode))
        return false;

    const auto writer = std::to_string ((unsigned long long) target.st_dev) + " " + std::to_string ((unsigned long long) target.st_ino) + " "
                      + StagingName::thisProcess().toStdString();
    return ::symlink (entry.getFullPathName().toRawUTF8(), folder.getChildFile (recordName).getFullPathName().toRawUTF8()) == 0
        && ::symlink (writer.c_str(), folder.getChildFile (writerRecordName).getFullPathName().toRawUTF8()) == 0;
}
} // namespace plain_preset_manager::presets
