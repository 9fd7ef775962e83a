#include "presets/TreeCopy.h"

#include "presets/AtomicFileWrite.h"
#include "presets/FileWriteFault.h"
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
constexpr size_t copyChunkBytes = 65536;

using FileCopy = TreeCopy::FileCopy;

void noteFailure (FileFailure* failure, FileFailure cause)
{
    if (failure != nullptr && *failure == FileFailure::none)
        *failure = cause == FileFailure::none ? FileFailure::other : cause;
}

void noteErrno (FileFailure* failure, int error)
{
    noteFailure (failure, fileFailureFromErrno (error));
}

enum class Sync
{
    now,   // one file: synced as it is closed
    later, // a tree: every file synced once all are written, one wait for the disk instead of one per file
    never  // a working copy, read at once and removed after: waiting for the disk would only delay the work and a stop
};

// Every write of the copy is checked; a failure or a stop removes the copy's file. Bytes count as
// they are written.
FileCopy copyOpenFile (int in, const juce::File& to, const ChunkWatch& watch, Sync sync, FileFailure* failure)
{
    struct stat info {};
    if (::fstat (in, &info) != 0 || ! S_ISREG (info.st_mode))
    {
        noteFailure (failure, FileFailure::other);
        return FileCopy::failed;
    }

    const auto* target = to.getFullPathName().toRawUTF8();
    auto error = FileWriteFault::errorAt (FileWriteFault::Step::create, to);
    const auto out = error != 0 ? -1 : ::open (target, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (out < 0)
    {
        error = error != 0 ? error : errno;
        if (error == EEXIST)
            return FileCopy::nameTaken;
        noteErrno (failure, error);
        return FileCopy::failed;
    }

    CheckedFileStream stream (out, FileFailure::none, to);
    juce::HeapBlock<char> buffer (copyChunkBytes);
    auto read = false;
    auto stopped = false;
    for (;;)
    {
        if (watch.shouldStop())
        {
            stopped = true;
            break;
        }

        const auto got = ::read (in, buffer.get(), copyChunkBytes);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
        {
            read = got == 0;
            break;
        }
        if (! stream.write (buffer.get(), (size_t) got))
            break;
        watch.count (got);
    }

    // A stopped copy goes: nothing of it needs to reach the disk.
    if (sync == Sync::later && ! stopped)
        stream.startWriteBack();
    const auto written = ! stopped && (sync != Sync::now || stream.sync()) && stream.close();
    if (read && written)
        return FileCopy::copied;

    noteFailure (failure, stream.failed() ? stream.getFailure() : stopped ? FileFailure::cancelled : FileFailure::other);
    ::unlink (target);
    return FileCopy::failed;
}

/** One tree copy: what it made, for the sync once everything is written. */
struct TreeCopyRun
{
    const ChunkWatch& watch;
    FileFailure* failure;
    std::vector<juce::File> files, folders;
};

bool copyFile (const OpenFolder& from, const std::string& name, const juce::File& to, TreeCopyRun& run)
{
    const auto in = ::openat (from.getDescriptor(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (in < 0)
    {
        noteFailure (run.failure, FileFailure::other);
        return false;
    }
    const juce::ScopeGuard closeIn { [in] { ::close (in); } };

    if (copyOpenFile (in, to, run.watch, Sync::later, run.failure) != FileCopy::copied)
        return false;

    run.files.push_back (to);
    return true;
}

bool copyFolder (const OpenFolder& from, const juce::File& to, int depth, TreeCopyRun& run)
{
    if (depth > deepestFolder)
    {
        noteFailure (run.failure, FileFailure::other);
        return false;
    }

    if (::mkdir (to.getFullPathName().toRawUTF8(), 0777) != 0)
    {
        noteErrno (run.failure, errno);
        return false;
    }
    run.folders.push_back (to);

    auto complete = false;
    const auto entries = from.entries (FolderEntries::maxEntriesPerFolder, &complete);
    if (! complete)
    {
        noteFailure (run.failure, FileFailure::other);
        return false;
    }

    for (const auto& entry : entries)
    {
        if (! entry.name || run.watch.shouldStop())
        {
            noteFailure (run.failure, entry.name ? FileFailure::cancelled : FileFailure::other);
            return false;
        }

        const auto target = to.getChildFile (*entry.name);
        if (entry.kind == FolderEntry::Kind::folder)
        {
            const auto child = from.child (entry.bytes);
            if (! child.isOpen())
                noteFailure (run.failure, FileFailure::other);
            if (! child.isOpen() || ! copyFolder (child, target, depth + 1, run))
                return false;
        }
        else if (entry.kind != FolderEntry::Kind::file)
        {
            noteFailure (run.failure, FileFailure::other);
            return false;
        }
        else if (! copyFile (from, entry.bytes, target, run))
        {
            return false;
        }
    }
    return true;
}
} // namespace

TreeCopy::FileCopy TreeCopy::copyFile (const juce::File& source, const juce::File& target, bool throughLink, FileFailure* failure,
                                      const std::function<bool()>& stopping, TaskProgress* progress, Kept kept)
{
    const auto in = ::open (source.getFullPathName().toRawUTF8(),
                            O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (throughLink ? 0 : O_NOFOLLOW));
    if (in < 0)
    {
        noteFailure (failure, FileFailure::other);
        return FileCopy::failed;
    }
    const juce::ScopeGuard closeIn { [in] { ::close (in); } };

    return copyOpenFile (in, target, { stopping, progress }, kept == Kept::synced ? Sync::now : Sync::never, failure);
}

bool TreeCopy::copy (const juce::File& source, const juce::File& target, const std::function<bool()>& stopping, FileFailure* failure,
                     TaskProgress* progress)
{
    const auto from = OpenFolder::open (source, OpenFolder::Links::never);
    if (! from.isOpen())
    {
        noteFailure (failure, FileFailure::other);
        return false;
    }

    const ChunkWatch watch { stopping, progress };
    TreeCopyRun run { watch, failure, {}, {} };
    if (! copyFolder (from, target, 0, run))
        return false;

    // A disk may take the bytes and refuse them only when asked to keep them. Waiting on thousands
    // of files can take a while on a slow disk: a stop is looked at between them.
    for (const auto& file : run.files)
    {
        if (watch.shouldStop())
        {
            noteFailure (failure, FileFailure::cancelled);
            return false;
        }
        if (const auto synced = AtomicFileWrite::syncFile (file); synced != FileFailure::none)
        {
            noteFailure (failure, synced);
            return false;
        }
        // A stop that came while the disk was busy: the bar stays where it was.
        if (watch.shouldStop())
        {
            noteFailure (failure, FileFailure::cancelled);
            return false;
        }
        watch.count (TaskProgress::entryWeightBytes);
    }

    for (auto folder = run.folders.rbegin(); folder != run.folders.rend(); ++folder)
        AtomicFileWrite::syncFolder (*folder);
    return true;
}
} // namespace plain_preset_manager::presets
