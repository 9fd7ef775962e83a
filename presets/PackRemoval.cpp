#include "presets/PackRemoval.h"

#include "presets/FolderEntries.h"
#include "presets/LibraryLeftovers.h"
#include "presets/PackArchive.h"

namespace plain_preset_manager::presets
{
namespace
{
// Preset files below a folder are found by walking it, bounded and never through a link.
constexpr FolderEntries::Limits presetKeyWalk { 32, 200000 };

// Gives up, entering no further folder, once stopped() says so.
juce::StringArray presetKeysBelow (const juce::File& folder, const juce::String& extension, const std::function<bool()>& stopped)
{
    juce::StringArray keys;
    auto stop = false;
    FolderEntries::walk (folder, OpenFolder::Links::never, presetKeyWalk, [&] (const FolderEntries::Path& path)
    {
        stop = stop || stopped();
        if (stop)
            return false;
        const auto text = FolderEntries::textOf (path);
        if (! text)
            return false; // never listed, so it has no entry
        if (path.back()->kind == FolderEntry::Kind::folder)
            return true;
        if (text->endsWithIgnoreCase (extension))
            keys.add (metadataKeyFor (folder.getChildFile (*text)));
        return false;
    });
    return keys;
}
} // namespace

PackRemoval::MovedOut PackRemoval::moveOut (TaskProgress& progress, const std::function<bool()>& keepGoing) const
{
    progress.enter (TaskProgress::Stage::deleting, 0);

    MovedOut moved;
    const auto stopped = [&] { return progress.isCancelled() || (keepGoing != nullptr && ! keepGoing()); };
    if (stopped())
    {
        moved.removal.original = folder;
        moved.removal.failure = FileFailure::cancelled;
        return moved;
    }

    // What a task that died left half done beside the packs is finished or undone first.
    LibraryLeftovers::recoverPacks (folder.getParentDirectory());

    // Both walks of the tree may take a while for a pack of many entries: a stop ends them.
    moved.presetKeys = listedPresetKeys ? *listedPresetKeys : presetKeysBelow (folder, presetExtension, stopped);
    moved.removal = WholeFolderRemoval::moveOut (folder, workFolder, [&] { return ! stopped() && progress.commit(); }, stopped);

    // Gone, or never there: the pictures go too.
    if (moved.removal.staged || moved.removal.failure == FileFailure::none)
        PackArchive::deletePackPictures (thumbnails, sanitisedName);
    if (moved.removal.staged)
        progress.enter (TaskProgress::Stage::deleting, moved.removal.entries);
    return moved;
}

FileFailure PackRemoval::finish (const MovedOut& moved, TaskProgress& progress)
{
    return WholeFolderRemoval::finish (moved.removal, &progress.done);
}
} // namespace plain_preset_manager::presets
