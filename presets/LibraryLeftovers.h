#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <string>

namespace plain_preset_manager::presets
{
/** Finishes or undoes what the library's tasks left half done when their process died, known by
    the names they stage under (StagingName, and those of older versions): a pack an install had
    set aside comes back when its place is empty; what else a task left goes once no live task
    holds it (EntryLock) and it is older than ScratchFolder::abandonedAfterSeconds. Any thread. */
struct LibraryLeftovers
{
    /** The leftovers beside the packs, before an install or a delete changes them. What is slow to
        remove goes on the LibraryWorker, held meanwhile. */
    static void recoverPacks (const juce::File& presetsFolder);

    /** At the first scan of a library in this process: recoverPacks, then, on the LibraryWorker,
        the scratch root's abandoned task folders (with the temporaries of dead exports) and the
        temporaries of dead writes in the settings, pictures and pack folders. Once per presets
        folder and process. */
    static void recoverAtFirstScan (const juce::File& presetsFolder, const juce::File& settingsFolder, const juce::File& scratchRoot);

    /** The abandoned temporaries of a write to the file (AtomicFileWrite); for a pack archive, those
        of every archive in its folder, which only an export of this library writes. */
    static void removeAbandonedTemporaries (const juce::File& target);

    /** Every abandoned temporary directly in the folder. */
    static void removeAbandonedTemporariesIn (const juce::File& folder);

    /** The name a pack set aside by an older version (which kept no name) comes back under. */
    static constexpr const char* recoveredPackName = "Recovered pack";
};
} // namespace plain_preset_manager::presets
