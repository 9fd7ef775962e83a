#pragma once

#include <juce_core/juce_core.h>

#include <sys/types.h>

namespace plain_preset_manager::presets
{
/** Finishes or undoes what the library's tasks left half done when their process died, and only
    what it can tell is theirs: a staging folder by the mark its task wrote in it (StagingFolder) or,
    unmarked, by the record its task made of it first; a temporary by the exact name it was written
    under, as a regular file, and only in the library's own folders or where a task recorded it
    would write one (ScratchFolder). A pack an install had
    set aside comes back when its place is empty; what else a task left goes once no live task holds
    it (EntryLock) and it is older than ScratchFolder::abandonedAfterSeconds. Any thread. */
struct LibraryLeftovers
{
    /** The leftovers beside the packs, before an install or a delete changes them. What is slow to
        remove goes on the LibraryWorker, held meanwhile. */
    static void recoverPacks (const juce::File& presetsFolder);

    /** At the first scan of a library in this process: recoverPacks, then, on the LibraryWorker, the
        scratch root's abandoned task folders (with the temporaries of dead exports) and the
        temporaries of dead writes in the settings and pictures folders. Once per presets folder and
        process. */
    static void recoverAtFirstScan (const juce::File& presetsFolder, const juce::File& settingsFolder, const juce::File& scratchRoot);

    /** The abandoned temporaries of writes to the file (AtomicFileWrite), of that name alone. */
    static void removeAbandonedTemporaries (const juce::File& target);

    /** A folder as the file system knows it, whatever its path leads to later. */
    struct FolderIdentity
    {
        dev_t device = 0;
        ino_t inode = 0;
    };

    /** The temporaries a dead writer (StagingName::thisProcess of its process) left of its write to
        the target, when the target's folder is still the one it wrote in. */
    static void removeTemporariesOfDeadWriter (const juce::File& target, const FolderIdentity& folder, const juce::String& writer);

    /** The staging folder a dead task recorded it was making in its place (StagingFolder), when it
        is still what the task left: under that exact name, in the folder it was recorded in, held
        by no live task and never marked (StagingFolder::removeUnmarked). A marked one is left to
        recoverPacks. */
    static void removeUnmarkedStagingOfDeadTask (const juce::File& staging, const FolderIdentity& folder);
};
} // namespace plain_preset_manager::presets
