#pragma once

#include <juce_core/juce_core.h>

namespace plain_preset_manager::presets
{
/** A test hook: while one lives, the library's file writes fail at the chosen step with the chosen
    errno, as a full or read-only disk makes them fail where a test can't have such a disk. Only
    writes to files whose names contain the given text fail (every write when it is empty). One at a
    time; any thread may write meanwhile. */
class FileWriteFault
{
public:
    enum class Step
    {
        create, // the new file can't be made
        write,
        sync,   // the flush to the disk
        rename  // the finished file can't take its place
    };

    FileWriteFault (Step step, int error, juce::String fileNamePart = {});
    ~FileWriteFault();

    /** 0, or the errno with which this step of a write to the target fails. */
    static int errorAt (Step step, const juce::File& target);

    FileWriteFault (const FileWriteFault&) = delete;
    FileWriteFault& operator= (const FileWriteFault&) = delete;
};
} // namespace plain_preset_manager::presets
