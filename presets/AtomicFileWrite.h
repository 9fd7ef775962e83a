#pragma once

#include "presets/CheckedFileStream.h"

#include <memory>

namespace plain_preset_manager::presets
{
/** Replaces a file whole or not at all. The new content goes into a hidden temporary beside the
    target named after it (".<name>.part-<unique>", StagingName), made exclusively (nothing already
    there, not even a link, is written through) and locked while it is written (EntryLock); every
    write is checked; commit() syncs it, renames it over the target and syncs the folder. Until
    then, and after any failure, the target is as it was, and the temporary goes with this object
    unless the commit renamed it. A target that exists keeps its permissions. */
class AtomicFileWrite
{
public:
    explicit AtomicFileWrite (juce::File target);
    ~AtomicFileWrite();

    /** Where the new content goes; a stream that already failed when the temporary could not be made. */
    CheckedFileStream& getStream() noexcept { return *stream; }

    /** Writes out and syncs what the stream holds, so that the temporary can be checked before the
        commit. False when anything failed so far. */
    bool sync();

    /** The temporary, for a look at what was written; none when it could not be made. */
    const juce::File& getTemporaryFile() const noexcept { return temporary; }

    /** Syncs the temporary and puts it in the target's place. False, with the cause, when any
        step failed; the target is then untouched. */
    bool commit();

    /** Gives up: the temporary goes at once, and the cause is what the caller names. */
    void abandon (FileFailure cause);

    FileFailure getFailure() const noexcept;

    /** The whole write of a block in one call. */
    static FileFailure replaceWithData (const juce::File& target, const void* data, size_t size);

    /** Text as UTF-8 without a byte-order mark, each line ending written as lineEnding ("\n" or "\r\n"). */
    static FileFailure replaceWithText (const juce::File& target, const juce::String& text, const char* lineEnding);

    /** Renames a finished file (one already synced) over the target and syncs the folder. */
    static FileFailure moveIntoPlace (const juce::File& finished, const juce::File& target);

    /** Asks the disk to keep a file written before: a writer of many files syncs them once all are
        written, which costs one wait for the disk instead of one per file. */
    static FileFailure syncFile (const juce::File& file);

    /** Asks the disk to keep the folder's entries: what was renamed or made in it stays after a crash. */
    static void syncFolder (const juce::File& folder);

private:
    void removeTemporary();

    juce::File target, temporary;
    std::unique_ptr<CheckedFileStream> stream;
    FileFailure failure = FileFailure::none;
    bool committed = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AtomicFileWrite)
};
} // namespace plain_preset_manager::presets
