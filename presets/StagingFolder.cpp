#include "presets/StagingFolder.h"

#include "presets/AtomicFileWrite.h"
#include "presets/FileWriteFault.h"
#include "presets/FolderEntries.h"
#include "presets/RenameWithoutReplacing.h"
#include "presets/WholeFolderRemoval.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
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

// What never took its place goes at once; should it not, it is in the work folder, where it goes
// with what else a dead task left there.
void removeUnplaced (const juce::File& made)
{
    ::unlink (made.getChildFile (StagingFolder::markName).getFullPathName().toRawUTF8());
    ::rmdir (made.getFullPathName().toRawUTF8());
}
} // namespace

std::unique_ptr<StagingFolder> StagingFolder::make (const juce::File& parent, const juce::String& holds, StagingName::Step step,
                                                    const juce::File& workFolder, FileFailure* why)
{
    const auto fail = [why] (int error)
    {
        if (why != nullptr)
            *why = error == 0 ? FileFailure::other : fileFailureFromErrno (error);
        return nullptr;
    };

    // Another folder of the same name beside the parent's entries is the only reason to try again.
    for (int attempt = 0; attempt < 8; ++attempt)
    {
        auto pattern = workFolder.getChildFile (StagingName::make (holds, step, "XXXXXX")).getFullPathName().toStdString();
        if (::mkdtemp (pattern.data()) == nullptr)
            return fail (errno);

        // Locked at once, and the lock goes with the folder into its place.
        const juce::File made (juce::String::fromUTF8 (pattern.data(), (int) pattern.size()));
        auto lock = EntryLock::hold (made);
        auto error = FileWriteFault::errorAt (FileWriteFault::Step::unmarked, made);
        if (error == 0 && ! writeMark (made))
            error = errno != 0 ? errno : EIO;
        if (error == 0)
            error = FileWriteFault::errorAt (FileWriteFault::Step::marked, made);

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
        if (error != EEXIST)
            return fail (error);
    }
    return fail (EEXIST);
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
    if (! folder.isOpen())
        return false;

    const auto in = ::openat (folder.getDescriptor(), markName, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (in < 0)
        return false;

    const auto expected = markFor (name);
    std::string found (expected.size() + 1, '\0');
    struct stat markInfo {};
    const auto got = ::fstat (in, &markInfo) == 0 && S_ISREG (markInfo.st_mode) ? ::read (in, found.data(), found.size()) : -1;
    ::close (in);
    return got == (ssize_t) expected.size() && found.compare (0, expected.size(), expected) == 0;
}
} // namespace plain_preset_manager::presets
