#include "presets/StagingFolder.h"

#include "presets/FolderEntries.h"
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

// A pack set aside in an install's folder is found again after a power cut only by its mark, so
// that one reaches the disk before anything moves in.
bool writeMark (const juce::File& folder, bool durable)
{
    const auto mark = markFor (folder.getFileName().toStdString());
    const auto markPath = folder.getChildFile (StagingFolder::markName).getFullPathName();
    const auto out = ::open (markPath.toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (out < 0)
        return false;

    auto written = ::write (out, mark.data(), mark.size()) == (ssize_t) mark.size() && (! durable || ::fsync (out) == 0);
    const auto error = errno;
    written = ::close (out) == 0 && written;
    errno = error;
    return written;
}
} // namespace

std::unique_ptr<StagingFolder> StagingFolder::make (const juce::File& parent, const juce::String& holds, StagingName::Step step,
                                                    FileFailure* why)
{
    const auto fail = [why]
    {
        if (why != nullptr)
            *why = fileFailureFromErrno (errno);
        return nullptr;
    };

    auto pattern = parent.getChildFile (StagingName::make (holds, step, "XXXXXX")).getFullPathName().toStdString();
    if (::mkdtemp (pattern.data()) == nullptr)
        return fail();

    // Locked at once: until then only its age keeps it from being taken for a leftover.
    juce::File made (juce::String::fromUTF8 (pattern.data(), (int) pattern.size()));
    auto lock = EntryLock::hold (made);
    if (! writeMark (made, step == StagingName::Step::incoming))
    {
        const auto error = errno;
        ::unlink (made.getChildFile (markName).getFullPathName().toRawUTF8());
        ::rmdir (pattern.c_str());
        errno = error;
        return fail();
    }
    return std::unique_ptr<StagingFolder> (new StagingFolder (std::move (made), std::move (lock)));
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
