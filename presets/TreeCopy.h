#pragma once

#include "presets/FileFailure.h"
#include "presets/TaskProgress.h"

#include <juce_core/juce_core.h>

#include <functional>

namespace plain_preset_manager::presets
{
/** Copies a folder whole: its regular files and real folders, at any depth below the limit, each
    file checked as it is written and synced to the disk. What can't be copied as such (a link, a
    FIFO, a name that is not UTF-8, a file that can't be read) fails the copy instead of being
    followed, read without end or dropped unseen. A failure names its cause when asked. */
struct TreeCopy
{
    /** False when anything could not be copied or stopping() said so (asked between files and
        between the chunks of one); what was copied stays, for the caller to remove. The target must
        not exist yet. The bytes written count in progress, when given, and each file synced once
        all are written as TaskProgress::entryWeightBytes more. */
    static bool copy (const juce::File& source, const juce::File& target, const std::function<bool()>& stopping,
                      FileFailure* failure = nullptr, TaskProgress* progress = nullptr);

    enum class FileCopy
    {
        copied,
        nameTaken, // something (a dangling link, say) has the target's name: nothing was written
        failed     // nothing is left at the target's name
    };

    enum class Kept
    {
        synced,     // on the disk once copied
        whileInUse  // a working copy, read at once and removed after: not waited for
    };

    /** Copies one regular file (reached through a link at its name only when the link is the user's
        choice) to a new file that nothing, not even a dangling link, takes yet. Stops (failed, as
        cancelled) between chunks once stopping() says so; the bytes written count in progress. */
    static FileCopy copyFile (const juce::File& source, const juce::File& target, bool throughLink, FileFailure* failure = nullptr,
                              const std::function<bool()>& stopping = nullptr, TaskProgress* progress = nullptr, Kept kept = Kept::synced);
};
} // namespace plain_preset_manager::presets
