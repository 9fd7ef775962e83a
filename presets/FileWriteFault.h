#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <string>

namespace plain_preset_manager::presets
{
/** A test hook: while one lives, the library's file writes fail at the chosen step with the chosen
    errno, as a full or read-only disk makes them fail where a test can't have such a disk, or an
    action runs there instead (a test ends the process at that moment, as a crash would). Only
    steps on files whose names contain the given text are hit (every one when it is empty). Several
    may live at once, the first made wins a step both hit; any thread may write meanwhile. */
class FileWriteFault
{
public:
    enum class Step
    {
        create, // the new file can't be made
        write,
        sync,   // the flush to the disk
        rename, // the finished file can't take its place
        // A rename with RENAME_NOREPLACE or RENAME_EXCHANGE: EINVAL there is the answer of a file
        // system without them (ext2, FUSE).
        flaggedRename,
        // Moments between the renames of a pack's install or removal, where only an action is of use.
        setAside, // the pack an install replaces has just stepped aside (without RENAME_EXCHANGE)
        placed,   // an installed pack has just taken its place; what staged it is still there
        movedOut, // a folder to be removed has just left its place
        removing, // an entry of a folder being emptied is about to go
        // Moments of a staging folder's making (StagingFolder), before anything moves in.
        recorded, // its name is recorded for the tidying up, before it is made in its place
        unmarked, // it has just been made, its mark not yet written
        marked,   // its mark is written and synced; it is not yet in its place
        staged    // it is in its place beside what its task changes
    };

    FileWriteFault (Step step, int error, juce::String fileNamePart = {});
    FileWriteFault (Step step, std::function<void()> action, juce::String fileNamePart = {});
    ~FileWriteFault();

    /** 0, or the errno with which this step of a write to the target fails; runs the action of a
        fault that has one (and answers 0). */
    static int errorAt (Step step, const juce::File& target);

    /** The same for an entry known by its name's bytes. */
    static int errorAt (Step step, const std::string& fileName);

    FileWriteFault (const FileWriteFault&) = delete;
    FileWriteFault& operator= (const FileWriteFault&) = delete;

private:
    FileWriteFault (Step step, int error, std::function<void()> action, juce::String fileNamePart);

    Step step;
    int error = 0;
    std::function<void()> action;
    juce::String fileNamePart;
};
} // namespace plain_preset_manager::presets
