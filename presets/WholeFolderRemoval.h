#pragma once

#include "presets/FileFailure.h"
#include "presets/StagingFolder.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

namespace plain_preset_manager::presets
{
/** Removes a folder with everything in it, or nothing at all. A plain recursive delete empties the
    folder first and only then finds that the folder itself can't go (its parent is read-only, it is
    a mount point): the files are lost and the folder stays. Here the folder first leaves its place
    in one rename into a hidden folder beside it, named after it (StagingFolder, "removing"), which
    the library never lists; only then is it emptied, the folder locked until it is gone so that
    nobody tidying up takes it for a leftover. Entries go whatever their names' bytes, and no link is ever
    followed. Another process removing the same tree at once (tidying up after a dead task) only
    takes part of the work. */
struct WholeFolderRemoval
{
    /** True when the folder is gone (also when nothing was there). False when it could not leave
        its place (nothing was touched) or could not be emptied, in which case whatever is left goes
        back under its own name. A link is removed as a link; what it points to is never touched.
        workFolder: as StagingFolder::make takes it. */
    static bool remove (const juce::File& folder, const juce::File& workFolder);

    /** remove() in its two halves, for a caller that lets the folder leave at once and empties it
        later, on another thread. */
    struct Removal
    {
        juce::File original;
        std::optional<juce::File> staged; // where the folder waits to be emptied, inside staging
        FileFailure failure = FileFailure::none;
        int entries = 0; // what the tree held, the folder itself included
        std::shared_ptr<StagingFolder> staging; // until finish() is over
    };

    /** Checks that the whole tree can go, asks proceed() (the last moment to give up; cancelled when
        it says no) and moves the folder out of its place. Nothing staged and no failure: nothing
        was there. The check gives up (cancelled) as soon as stopping() says so, asked in each folder. */
    static Removal moveOut (const juce::File& folder, const juce::File& workFolder, const std::function<bool()>& proceed = nullptr,
                            const std::function<bool()>& stopping = nullptr);

    /** Empties and removes what moveOut staged, counting each entry that goes in removed. When
        something can't go, what is left goes back under the original name (or stays hidden when
        that name was taken meanwhile) and the answer says why. */
    static FileFailure finish (const Removal& removal, std::atomic<int>* removed = nullptr);

    /** Removes the entry where it stands, without leaving its place first: a file or a link at
        once, a folder with everything in it. For what no scan lists and nobody uses any more (a
        leftover of a task that died); what can't go stays where it is. True when it is gone (also
        when nothing was there). */
    static bool removeInPlace (const juce::File& entry);

    /** Deletes everything inside a real folder, which stays; a link to a folder is left alone. False
        when something could not be deleted. An entry named kept (directly in the folder) stays too. */
    static bool empty (const juce::File& folder, const std::string& kept = {});
};
} // namespace plain_preset_manager::presets
