#include "presets/AtomicFileWrite.h"

#include "presets/EntryLock.h"
#include "presets/FileWriteFault.h"
#include "presets/StagingName.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plain_preset_manager::presets
{
namespace
{
// Named after the target, unique across the processes that share a library and within one.
juce::File nextTemporaryBeside (const juce::File& target)
{
    return target.getSiblingFile (StagingName::make (target.getFileName(), StagingName::Step::part, StagingName::uniqueInProcess()));
}

struct CreatedTemporary
{
    juce::File file;
    int descriptor = -1;
    int error = 0;
};

CreatedTemporary createTemporaryBeside (const juce::File& target)
{
    if (const auto injected = FileWriteFault::errorAt (FileWriteFault::Step::create, target))
        return { {}, -1, injected };

    for (int attempt = 0; attempt < 100; ++attempt)
    {
        const auto file = nextTemporaryBeside (target);
        const auto descriptor = ::open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (descriptor >= 0)
        {
            // Held while it is written: a writer that died leaves it free for whoever tidies up.
            EntryLock::holdOpen (descriptor);

            // A file replaced keeps its permissions (one only its owner may read stays so).
            struct stat existing {};
            if (::lstat (target.getFullPathName().toRawUTF8(), &existing) == 0 && S_ISREG (existing.st_mode))
                ::fchmod (descriptor, existing.st_mode & 07777);
            return { file, descriptor, 0 };
        }

        // Left by a process that ended with this id, or made meanwhile by another thread: the next name.
        if (errno != EEXIST)
            return { {}, -1, errno };
    }
    return { {}, -1, EEXIST };
}
} // namespace

AtomicFileWrite::AtomicFileWrite (juce::File targetFile) : target (std::move (targetFile))
{
    const auto created = createTemporaryBeside (target);
    temporary = created.file;
    stream = std::make_unique<CheckedFileStream> (created.descriptor, fileFailureFromErrno (created.error), target);
}

AtomicFileWrite::~AtomicFileWrite()
{
    if (! committed)
        removeTemporary();
}

bool AtomicFileWrite::sync()
{
    return failure == FileFailure::none && stream->sync();
}

bool AtomicFileWrite::commit()
{
    if (committed)
        return true;

    if (failure != FileFailure::none || ! stream->sync() || ! stream->close())
    {
        removeTemporary();
        return false;
    }

    if (const auto moved = moveIntoPlace (temporary, target); moved != FileFailure::none)
    {
        failure = moved;
        removeTemporary();
        return false;
    }

    committed = true;
    return true;
}

void AtomicFileWrite::abandon (FileFailure cause)
{
    if (committed)
        return;

    failure = cause == FileFailure::none ? FileFailure::other : cause;
    removeTemporary();
}

FileFailure AtomicFileWrite::getFailure() const noexcept
{
    return failure != FileFailure::none ? failure : stream->getFailure();
}

void AtomicFileWrite::removeTemporary()
{
    stream = std::make_unique<CheckedFileStream> (-1, getFailure(), target);
    if (temporary != juce::File())
        ::unlink (temporary.getFullPathName().toRawUTF8());
    temporary = juce::File();
}

FileFailure AtomicFileWrite::replaceWithData (const juce::File& target, const void* data, size_t size)
{
    AtomicFileWrite write (target);
    write.getStream().write (data, size);
    write.commit();
    return write.getFailure();
}

FileFailure AtomicFileWrite::replaceWithText (const juce::File& target, const juce::String& text, const char* lineEnding)
{
    AtomicFileWrite write (target);
    write.getStream().writeText (text, false, false, lineEnding);
    write.commit();
    return write.getFailure();
}

FileFailure AtomicFileWrite::moveIntoPlace (const juce::File& finished, const juce::File& target)
{
    if (const auto injected = FileWriteFault::errorAt (FileWriteFault::Step::rename, target))
        return fileFailureFromErrno (injected);

    if (std::rename (finished.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) != 0)
    {
        const auto failure = fileFailureFromErrno (errno);
        return failure == FileFailure::none ? FileFailure::other : failure;
    }

    syncFolder (target.getParentDirectory());
    return FileFailure::none;
}

FileFailure AtomicFileWrite::syncFile (const juce::File& file)
{
    if (const auto injected = FileWriteFault::errorAt (FileWriteFault::Step::sync, file))
        return fileFailureFromErrno (injected);

    const auto descriptor = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
    if (descriptor < 0)
        return FileFailure::other;

    const auto synced = ::fsync (descriptor) == 0;
    const auto failure = synced ? FileFailure::none : fileFailureFromErrno (errno);
    ::close (descriptor);
    return failure;
}

void AtomicFileWrite::syncFolder (const juce::File& folder)
{
    // Once the rename is done the new file is what everyone reads: a folder that can't be synced
    // (a file system without the call) changes nothing about that, so it is no failure.
    const auto descriptor = ::open (folder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor >= 0)
    {
        ::fsync (descriptor);
        ::close (descriptor);
    }
}
} // namespace plain_preset_manager::presets
