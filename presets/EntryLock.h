#pragma once

#include <juce_core/juce_core.h>

#include <string>
#include <utility>

namespace plain_preset_manager::presets
{
/** A lock (flock) on a staging folder or file of the library, held while a step of a task works
    with it: the mark by which whoever tidies up, in any process, knows the step is alive. The
    system lets go of it when the process dies, so a leftover whose lock is free is one whose task
    ended. Where the file system keeps no such locks, nothing is held and only a leftover's age
    tells. */
class EntryLock
{
public:
    EntryLock() = default;
    EntryLock (EntryLock&& other) noexcept : descriptor (std::exchange (other.descriptor, -1)) {}
    EntryLock& operator= (EntryLock&& other) noexcept;
    ~EntryLock() { release(); }

    /** The owner's lock on what it has just made or is about to move: waits out a look by someone
        tidying up. Nothing held when it can't be opened or locked. */
    static EntryLock hold (const juce::File& entry);

    /** The owner's lock on a file it opened: the descriptor stays the caller's. False when the
        file system keeps no locks. */
    static bool holdOpen (int descriptorOfOwner);

    enum class State
    {
        free,    // nobody holds it: now this does
        held,    // a live task holds it (or it is gone): left alone
        unknown  // no lock can be taken here (a link, a file system without locks): only age tells
    };

    /** A look by someone tidying up at an entry of the open folder, never through a link, never
        waiting: free only when the lock was free and the name still names what was locked. */
    static std::pair<State, EntryLock> tryTake (int folderDescriptor, const std::string& name);

    bool isHeld() const noexcept { return descriptor >= 0; }

    /** When what is locked was last changed (its modification time), in ms since 1970; 0 unknown. */
    juce::int64 modifiedMs() const;

    void release();

private:
    explicit EntryLock (int descriptorToOwn) noexcept : descriptor (descriptorToOwn) {}

    int descriptor = -1;

    JUCE_DECLARE_NON_COPYABLE (EntryLock)
};
} // namespace plain_preset_manager::presets
