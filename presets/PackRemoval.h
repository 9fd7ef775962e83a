#pragma once

#include "presets/TaskProgress.h"
#include "presets/WholeFolderRemoval.h"

#include <optional>

namespace plain_preset_manager::presets
{
/** One pack deletion, described by plain values taken on the message thread, so that its slow part
    runs on any thread. The pack folder leaves the presets folder whole in one rename, which every
    library of every process sees at once, and the pack's pictures go with it; only then is the
    folder emptied, which may take seconds. Until the rename the deletion can be stopped and nothing
    has happened; after it, only finishing leaves the disk tidy. */
struct PackRemoval
{
    juce::File folder;
    juce::String presetExtension;
    juce::File thumbnails;
    juce::File workFolder; // the library's scratch root: see StagingFolder::make
    juce::String sanitisedName;
    // A pack that is a link goes as a link and nothing is looked at through it: the keys of the
    // presets it listed stand for what it held.
    std::optional<juce::StringArray> listedPresetKeys;

    struct MovedOut
    {
        WholeFolderRemoval::Removal removal;
        juce::StringArray presetKeys; // of every preset file the folder held, sub-folders included
    };

    /** Finds the preset files' metadata keys, checks that the folder can go whole, gives up when
        keepGoing() says so or progress was cancelled (both looked at all along the two walks of the
        folder, which take a while for a pack of many entries), and moves the folder out. */
    MovedOut moveOut (TaskProgress& progress, const std::function<bool()>& keepGoing = nullptr) const;

    /** Empties and removes what moveOut moved, counting in progress; see WholeFolderRemoval::finish. */
    static FileFailure finish (const MovedOut& moved, TaskProgress& progress);
};
} // namespace plain_preset_manager::presets
