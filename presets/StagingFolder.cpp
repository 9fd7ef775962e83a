#include "presets/StagingFolder.h"

#include "presets/AtomicFileWrite.h"
#include "presets/FileWriteFault.h"
#include "presets/FolderEntries.h"
#include "presets/RenameWithoutReplacing.h"
#include "presets/ScratchFolder.h"
#include "presets/WholeFolderRemoval.h"

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <fcntl.h>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace plain_preset_manager::presets
{
namespace
{
// The folder's own name: a copy of the mark elsewhere says nothing. (Not its inode, which a FUSE file
// system may number anew at each mount.)
std::string markFor (const std::string& folderName)
{
    return "staged by the preset library as " + folderName + "\n";
}

// The mark, and its name in the folder, reach the disk before the folder takes its place: after a
// power cut a folder of the library's there still shows it.
bool writeMark (const juce::File& folder)
{
    const auto mark = markFor (folder.getFileName().toStdString());
    const auto markPath = folder.getChildFile (StagingFolder::markName).getFullPathName();
    const auto out = ::open (markPath.toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (out < 0)
        return false;

    auto written = ::write (out, mark.data(), mark.size()) == (ssize_t) mark.size() && ::fsync (out) == 0;
    const auto error = errno;
    written = ::close (out) == 0 && written;
    errno = error;
    if (written)
        AtomicFileWrite::syncFolder (folder);
    return written;
}

// Locks the folder just made and writes its mark: 0, or why not.
int lockAndMark (const juce::File& made, EntryLock& lock)
{
    lock = EntryLock::hold (made);
    auto error = FileWriteFault::errorAt (FileWriteFault::Step::unmarked, made);
    if (error == 0 && ! writeMark (made))
        error = errno != 0 ? errno : EIO;
    if (error == 0)
        error = FileWriteFault::errorAt (FileWriteFault::Step::marked, made);
    return error;
}

// What could not be made whole goes at once. True when it is gone.
bool removeUnplaced (const juce::File& made)
{
    ::unlink (made.getChildFile (StagingFolder::markName).getFullPathName().toRawUTF8());
    return ::rmdir (made.getFullPathName().toRawUTF8()) == 0 || errno == ENOENT;
}

std::nullptr_t failStaging (FileFailure* why, int error)
{
    if (why != nullptr)
        *why = error == 0 ? FileFailure::other : fileFailureFromErrno (error);
    return nullptr;
}

// Where either can't be looked at, the rename tells.
bool onOneFileSystem (const juce::File& parent, const juce::File& workFolder)
{
    struct stat parentInfo {}, workInfo {};
    return ::stat (parent.getFullPathName().toRawUTF8(), &parentInfo) != 0 || ::stat (workFolder.getFullPathName().toRawUTF8(), &workInfo) != 0
        || parentInfo.st_dev == workInfo.st_dev;
}

// At most limit bytes of the mark in the open folder, when it is a regular file there.
std::optional<std::string> readMark (const OpenFolder& folder, size_t limit)
{
    if (! folder.isOpen())
        return std::nullopt;

    const auto in = ::openat (folder.getDescriptor(), StagingFolder::markName, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (in < 0)
        return std::nullopt;

    std::string found (limit, '\0');
    struct stat markInfo {};
    const auto got = ::fstat (in, &markInfo) == 0 && S_ISREG (markInfo.st_mode) ? ::read (in, found.data(), found.size()) : -1;
    ::close (in);
    if (got < 0)
        return std::nullopt;
    found.resize ((size_t) got);
    return found;
}
} // namespace

std::unique_ptr<StagingFolder> StagingFolder::make (const juce::File& parent, const juce::String& holds, StagingName::Step step,
                                                    const juce::File& workFolder, FileFailure* why)
{
    const auto fail = [why] (int error) { return failStaging (why, error); };

    if (! onOneFileSystem (parent, workFolder))
        return makeInPlace (parent, holds, step, workFolder, why);

    // Another folder of the same name beside the parent's entries is the only reason to try again.
    for (int attempt = 0; attempt < 8; ++attempt)
    {
        auto pattern = workFolder.getChildFile (StagingName::make (holds, step, "XXXXXX")).getFullPathName().toStdString();
        if (::mkdtemp (pattern.data()) == nullptr)
            return fail (errno);

        // Locked at once, and the lock goes with the folder into its place.
        const juce::File made (juce::String::fromUTF8 (pattern.data(), (int) pattern.size()));
        EntryLock lock;
        auto error = lockAndMark (made, lock);

        const auto placed = parent.getChildFile (made.getFileName());
        if (error == 0 && renameWithoutReplacing (made, placed))
        {
            AtomicFileWrite::syncFolder (parent);
            FileWriteFault::errorAt (FileWriteFault::Step::staged, placed);
            return std::unique_ptr<StagingFolder> (new StagingFolder (placed, std::move (lock)));
        }

        if (error == 0)
            error = errno;
        lock.release();
        removeUnplaced (made);
        // One file system mounted in two places looks like one and still takes no rename across.
        if (error == EXDEV)
            return makeInPlace (parent, holds, step, workFolder, why);
        if (error != EEXIST)
            return fail (error);
    }
    return fail (EEXIST);
}

std::unique_ptr<StagingFolder> StagingFolder::makeInPlace (const juce::File& parent, const juce::String& holds, StagingName::Step step,
                                                           const juce::File& workFolder, FileFailure* why)
{
    const auto failBecause = [why] (FileFailure cause)
    {
        if (why != nullptr)
            *why = cause == FileFailure::none ? FileFailure::other : cause;
        return nullptr;
    };

    for (int attempt = 0; attempt < 8; ++attempt)
    {
        // The exact name, recorded in a task folder of its own before the folder is made: should the
        // task die before the mark is written, whoever tidies up after it removes this folder, and
        // only while it is still as the task left it.
        auto noteWhy = FileFailure::other;
        auto note = ScratchFolder::make (workFolder, &noteWhy, "staging", false);
        if (note == nullptr)
            return failBecause (noteWhy);

        const auto placed = parent.getChildFile (StagingName::make (holds, step, StagingName::uniqueInProcess()));
        if (! note->recordStagingFolder (placed))
        {
            const auto cause = note->causeOfFailedWrite (0);
            note->remove();
            return failBecause (cause);
        }
        AtomicFileWrite::syncFolder (note->getFolder());
        FileWriteFault::errorAt (FileWriteFault::Step::recorded, placed);

        if (::mkdir (placed.getFullPathName().toRawUTF8(), 0700) != 0)
        {
            const auto error = errno;
            note->remove();
            if (error == EEXIST)
                continue;
            return failStaging (why, error);
        }

        EntryLock lock;
        if (const auto error = lockAndMark (placed, lock); error != 0)
        {
            lock.release();
            // What could not go stays recorded, for whoever tidies up after this task.
            if (removeUnplaced (placed))
                note->remove();
            else
                note->abandon();
            return failStaging (why, error);
        }

        // From here the mark tells whose it is.
        AtomicFileWrite::syncFolder (parent);
        note->remove();
        FileWriteFault::errorAt (FileWriteFault::Step::staged, placed);
        return std::unique_ptr<StagingFolder> (new StagingFolder (placed, std::move (lock)));
    }
    return failStaging (why, EEXIST);
}

StagingFolder::~StagingFolder()
{
    close();
}

void StagingFolder::close()
{
    if (std::exchange (closed, true))
        return;

    if (! kept)
        removeWhole (folder);
    lock.release();
}

bool StagingFolder::removeWhole (const juce::File& staging)
{
    // The mark goes last: whatever could not go stays known as ours.
    if (! WholeFolderRemoval::empty (staging, markName))
        return false;
    ::unlink (staging.getChildFile (markName).getFullPathName().toRawUTF8());
    return ::rmdir (staging.getFullPathName().toRawUTF8()) == 0;
}

void StagingFolder::keep()
{
    kept = true;
}

bool StagingFolder::isMarked (const OpenFolder& folder, const std::string& name)
{
    const auto expected = markFor (name);
    return readMark (folder, expected.size() + 1) == expected;
}

bool StagingFolder::removeUnmarked (const OpenFolder& parent, const std::string& name)
{
    const auto folder = parent.child (name);
    auto complete = false;
    const auto entries = folder.entries (1, &complete);
    if (! folder.isOpen() || ! complete)
        return false;

    if (! entries.empty())
    {
        // Only the mark begun: the first bytes of the whole one, fewer than all of them.
        const auto expected = markFor (name);
        const auto mark = entries.front().bytes == markName ? readMark (folder, expected.size()) : std::nullopt;
        if (! mark || mark->size() >= expected.size() || expected.compare (0, mark->size(), *mark) != 0
            || ::unlinkat (folder.getDescriptor(), markName, 0) != 0)
            return false;
    }
    return ::unlinkat (parent.getDescriptor(), name.c_str(), AT_REMOVEDIR) == 0;
}
} // namespace plain_preset_manager::presets
