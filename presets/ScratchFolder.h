#pragma once

#include "presets/FileFailure.h"

#include <juce_core/juce_core.h>

#include <memory>
#include <sys/types.h>

namespace plain_preset_manager::presets
{
/** The folder of one archive task under the scratch root, which every instance in every process on
    the library shares, named after the task ("import-XXXXXX"). It is made exclusively, and a lock on
    a file in it marks it as held while the task has it; the system lets go of the lock when the
    process dies. A task removes its own folder and nothing else; what a dead process left goes once
    it is old and nobody holds it. A write outside the library's own folders (an export, a preset
    saved in a pack) keeps only a record of its destination there, so that the temporary a dead
    write left beside it goes too; so does a staging folder made where it can't be renamed in from
    here, should its task die before it is marked. */
class ScratchFolder
{
public:
    /** Removes what was abandoned under the root (unless tidyFirst is false: that may take long),
        then makes this task's folder, named after the task. Nothing, and the cause in why, when no
        folder could be made. Any thread. */
    static std::unique_ptr<ScratchFolder> make (const juce::File& root, FileFailure* why = nullptr, const juce::String& task = "import",
                                                bool tidyFirst = true);

    /** Removes the folder unless remove() did already: on the LibraryWorker when it can, as this
        may be the message thread after the library went away in the middle of a task. */
    ~ScratchFolder();

    const juce::File& getFolder() const noexcept { return folder; }

    /** Removes the folder with all in it now, on this thread; never a folder that is no longer
        the one this task made. */
    void remove();

    /** Whether the folder is still the one this task made: another process may have removed it. */
    bool isIntact() const;

    /** Why a write into the folder failed: busy when it was taken away, else causeOfFailedWrite. */
    FileFailure causeOfFailedWrite (juce::int64 bytesNeeded) const;

    /** What lies under the root, or what a task of the library staged anywhere (LibraryLeftovers),
        goes when it is older than this and no live task holds it: long enough that a folder being
        made (and not yet locked) is never taken for a dead one. */
    static constexpr int abandonedAfterSeconds = 10 * 60;

    /** Removes every entry of the root that is old and held by no live task, the temporaries that
        dead tasks left at the destinations they recorded (recordDestination) and the staging folders
        they recorded and left unmarked (recordStagingFolder). Any thread. */
    static void removeAbandoned (const juce::File& root);

    /** Notes where the task writes a file outside the library's own folders (an export's archive, a
        preset in a pack), with the
        folder it goes in as the file system knows it and this process as the writer, for whoever
        tidies up after the task should it die. The folder must be there. False when the note could
        not be made. */
    bool recordDestination (const juce::File& destination) const;

    /** Notes the staging folder (StagingFolder) the task is about to make where no marked one can be
        renamed in: its exact name, and its folder as the file system knows it, for whoever tidies up
        after the task should it die before the folder is marked. The folder's parent must be there.
        False when the note could not be made. */
    bool recordStagingFolder (const juce::File& staging) const;

    /** Lets go of the folder without removing it, as a task that died does: whoever tidies up removes
        it once it is old, and what its notes name with it. */
    void abandon();

    /** The name of the file whose lock marks a folder as held. */
    static constexpr const char* lockName = ".lock";

    /** The name of the note of a destination: a link to it, which nothing follows. */
    static constexpr const char* destinationRecordName = "destination";

    /** The name of the note of a staging folder: a link to it, which nothing follows. */
    static constexpr const char* stagingRecordName = "staging";

    /** The name of the note of the destination's folder and writer: a link whose text is the
        folder's device and inode and the writer's StagingName::thisProcess(). */
    static constexpr const char* writerRecordName = "writer";

private:
    ScratchFolder (juce::File folderToOwn, int lockToHold, ino_t folderInode);

    bool record (const char* recordName, const juce::File& entry) const;

    const juce::File folder;
    int lock = -1;
    const ino_t inode;

    JUCE_DECLARE_NON_COPYABLE (ScratchFolder)
};
} // namespace plain_preset_manager::presets
