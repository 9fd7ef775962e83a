/*
 * Opens a file or folder without following a link at the end of its path and takes an exclusive
 * flock on that descriptor. The lock and the descriptor travel as one movable object, so closing
 * the descriptor lets the lock go. hold waits for its turn, while tryTake gives up at once and
 * then compares what it locked with what the name means now. holdOpen locks a descriptor that
 * stays with its caller.
 */
#include "presets/EntryLock.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plain_preset_manager::presets
{
namespace
{
// O_NONBLOCK keeps the open from hanging on a FIFO without a writer. It does not make flock give
// up early; that takes LOCK_NB.
constexpr int lookFlags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

int flockRetrying (int descriptor, int operation)
{
    // Only an interruption by a signal is retried, so after a failure errno still tells the caller
    // the real cause.
    int result = 0;
    do
        result = ::flock (descriptor, operation);
    while (result != 0 && errno == EINTR);
    return result;
}
} // namespace

EntryLock& EntryLock::operator= (EntryLock&& other) noexcept
{
    if (this != &other)
    {
        release();
        descriptor = std::exchange (other.descriptor, -1);
    }
    return *this;
}

EntryLock EntryLock::hold (const juce::File& entry)
{
    const auto opened = ::open (entry.getFullPathName().toRawUTF8(), lookFlags);
    if (opened < 0)
        return {};
    if (flockRetrying (opened, LOCK_EX) != 0)
    {
        ::close (opened);
        return {};
    }
    return EntryLock (opened);
}

bool EntryLock::holdOpen (int descriptorOfOwner)
{
    return descriptorOfOwner >= 0 && flockRetrying (descriptorOfOwner, LOCK_EX) == 0;
}

std::pair<EntryLock::State, EntryLock> EntryLock::tryTake (int folderDescriptor, const std::string& name)
{
    const auto opened = ::openat (folderDescriptor, name.c_str(), lookFlags);
    if (opened < 0)
        return { errno == ENOENT ? State::held : State::unknown, EntryLock() }; // gone: nothing to tidy

    EntryLock lock (opened);
    if (flockRetrying (opened, LOCK_EX | LOCK_NB) != 0)
        return { errno == EWOULDBLOCK ? State::held : State::unknown, EntryLock() };

    // What was opened may have left the name meanwhile (removed, renamed by its task).
    struct stat locked {}, named {};
    // An inode number is unique only within its device, so both are compared. On a mismatch the
    // local lock closes its descriptor on the way out.
    if (::fstat (opened, &locked) != 0 || ::fstatat (folderDescriptor, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0
        || locked.st_ino != named.st_ino || locked.st_dev != named.st_dev)
        return { State::held, EntryLock() };

    return { State::free, std::move (lock) };
}

juce::int64 EntryLock::modifiedMs() const
{
    struct stat info {};
    if (descriptor < 0 || ::fstat (descriptor, &info) != 0)
        return 0;
    // 5 s and 250000000 ns give 5250.
    return (juce::int64) info.st_mtim.tv_sec * 1000 + info.st_mtim.tv_nsec / 1000000;
}

void EntryLock::release()
{
    if (descriptor >= 0)
        ::close (std::exchange (descriptor, -1));
}
} // namespace plain_preset_manager::presets
