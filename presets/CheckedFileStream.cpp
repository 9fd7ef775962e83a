#include "presets/CheckedFileStream.h"

#include "presets/FileWriteFault.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace plain_preset_manager::presets
{
namespace
{
// The zip builder writes field by field: a few bytes at a time would be a system call each.
constexpr size_t checkedStreamBufferBytes = 65536;

// The most one system call is handed, so that a stop is looked at between the pieces of a large block.
constexpr size_t checkedStreamPieceBytes = 1 << 20;
} // namespace

CheckedFileStream::CheckedFileStream (int descriptorToUse, FileFailure failureToOpen, juce::File targetFile)
    : descriptor (descriptorToUse),
      failure (descriptorToUse >= 0 ? FileFailure::none : (failureToOpen == FileFailure::none ? FileFailure::other : failureToOpen)),
      target (std::move (targetFile)),
      buffer (checkedStreamBufferBytes)
{
}

CheckedFileStream::~CheckedFileStream()
{
    if (descriptor >= 0)
        ::close (descriptor);
}

bool CheckedFileStream::write (const void* data, size_t size)
{
    if (failed() || descriptor < 0)
        return false;

    // Counted whether it reaches the file or not: writers take offsets from the position.
    position += (juce::int64) size;

    if (buffered + size <= checkedStreamBufferBytes)
    {
        memcpy (buffer.get() + buffered, data, size);
        buffered += size;
        return true;
    }

    flush();
    if (failed())
        return false;

    if (size < checkedStreamBufferBytes)
    {
        memcpy (buffer.get(), data, size);
        buffered = size;
        return true;
    }

    return writeOut (static_cast<const char*> (data), size);
}

void CheckedFileStream::flush()
{
    if (! failed() && descriptor >= 0 && buffered > 0)
        writeOut (buffer.get(), buffered);
    buffered = 0;
}

bool CheckedFileStream::writeOut (const char* data, size_t size)
{
    if (const auto injected = FileWriteFault::errorAt (FileWriteFault::Step::write, target))
    {
        fail (injected);
        return false;
    }

    // A full disk takes part of a write and refuses the rest with the next one: every part counts.
    while (size > 0)
    {
        if (stopping != nullptr && stopping())
        {
            failure = FileFailure::cancelled;
            return false;
        }

        const auto written = ::write (descriptor, data, std::min (size, checkedStreamPieceBytes));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
        {
            fail (written < 0 ? errno : ENOSPC);
            return false;
        }
        data += written;
        size -= (size_t) written;
    }
    return true;
}

void CheckedFileStream::stopWhen (std::function<bool()> stoppingToAsk)
{
    stopping = std::move (stoppingToAsk);
}

bool CheckedFileStream::sync()
{
    flush();
    if (failed() || descriptor < 0)
        return false;

    if (const auto injected = FileWriteFault::errorAt (FileWriteFault::Step::sync, target))
        fail (injected);
    else if (::fsync (descriptor) != 0)
        fail (errno);

    return ! failed();
}

void CheckedFileStream::startWriteBack()
{
    flush();
    if (! failed() && descriptor >= 0)
        ::sync_file_range (descriptor, 0, 0, SYNC_FILE_RANGE_WRITE);
}

bool CheckedFileStream::close()
{
    flush();
    if (descriptor >= 0 && ::close (std::exchange (descriptor, -1)) != 0 && ! failed())
        fail (errno);
    return ! failed();
}

void CheckedFileStream::fail (int error)
{
    failure = fileFailureFromErrno (error);
    if (failure == FileFailure::none)
        failure = FileFailure::other;
}
} // namespace plain_preset_manager::presets
