#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace plain_preset_manager::presets
{
/** Removes a folder with everything in it, or nothing at all. A plain recursive delete empties the
    folder first and only then finds that the folder itself can't go (its parent is read-only, it is
    a mount point): the files are lost and the folder stays. Here the folder first leaves its place
    in one rename to a hidden sibling, which the library never lists; only then is it emptied.
    Entries go whatever their names' bytes, and no link is ever followed. */
struct WholeFolderRemoval
{
    /** True when the folder is gone (also when nothing was there). False when it could not leave
        its place (nothing was touched) or could not be emptied, in which case whatever is left goes
        back under its own name. A link is removed as a link; what it points to is never touched. */
    static bool remove (const juce::File& folder);

    /** Deletes everything inside a real folder, which stays; a link to a folder is left alone. False
        when something could not be deleted. */
    static bool empty (const juce::File& folder);

    /** Renames the entry to the first hidden sibling named stem, stem2, stem3 ... that nothing
        (not even a dangling link) takes, and answers it; nothing when no rename worked. */
    static std::optional<juce::File> moveAside (const juce::File& entry, const juce::String& stem);
};
} // namespace plain_preset_manager::presets
