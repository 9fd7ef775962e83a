#pragma once

#include "presets/EntryLock.h"
#include "presets/FileFailure.h"
#include "presets/StagingName.h"

#include <memory>

namespace plain_preset_manager::presets
{
class OpenFolder;

/** A hidden folder where one step of a task stages its work beside what it changes, named after
    what it holds (StagingName) and locked while the step has it (EntryLock), so that whoever tidies
    up, in any process, leaves it alone until the step is over or its process died. It holds a mark
    that names this very folder from before it takes its place: it is made, locked and marked in the
    library's work folder (where whatever a dead task left goes) and only then renamed beside what
    its task changes. Where the two are on different file systems (the presets folder a link to
    another disk) it is made in its place instead, its exact name recorded first in a task folder in
    the work folder (ScratchFolder::recordStagingFolder), so that one left unmarked goes with that
    task folder once its task died. So whoever tidies up touches no folder without the mark or that
    record, as a name or a shape alone may be the user's. It goes with this object, with everything
    in it, unless kept. */
class StagingFolder
{
public:
    /** A staging folder in parent. workFolder: a folder of the library's own whose leftovers go (the
        scratch root, ScratchFolder). Nothing, and the cause in why, when no folder could be made. */
    static std::unique_ptr<StagingFolder> make (const juce::File& parent, const juce::String& holds, StagingName::Step step,
                                                const juce::File& workFolder, FileFailure* why = nullptr);
    ~StagingFolder();

    const juce::File& getFolder() const noexcept { return folder; }

    /** Leaves the folder where it is, for the next tidying up to finish: it holds something that
        must not go with it (a pack an install could not put back). */
    void keep();

    /** What the end of this object does, now: the folder goes unless kept, and the lock is let go. */
    void close();

    /** Whether the open folder, whose name is name, holds the mark a StagingFolder wrote in it: a
        regular file that names the folder. */
    static bool isMarked (const OpenFolder& folder, const std::string& name);

    /** Removes the folder of that name in the open parent when it is one a StagingFolder got no
        further with than its making: a real folder, empty or holding only its mark begun (the
        mark's first bytes). True when it is gone. */
    static bool removeUnmarked (const OpenFolder& parent, const std::string& name);

    /** Removes a staging folder with everything in it, its mark last; never through a link. True
        when it is gone. */
    static bool removeWhole (const juce::File& staging);

    /** The name of the mark inside the folder. */
    static constexpr const char* markName = ".staging-mark";

private:
    static std::unique_ptr<StagingFolder> makeInPlace (const juce::File& parent, const juce::String& holds, StagingName::Step step,
                                                       const juce::File& workFolder, FileFailure* why);

    StagingFolder (juce::File madeFolder, EntryLock heldLock) : folder (std::move (madeFolder)), lock (std::move (heldLock)) {}

    const juce::File folder;
    EntryLock lock;
    bool kept = false;
    bool closed = false;

    JUCE_DECLARE_NON_COPYABLE (StagingFolder)
};
} // namespace plain_preset_manager::presets
