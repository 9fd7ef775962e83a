#pragma once

#include "presets/FileFailure.h"

#include <juce_core/juce_core.h>

#include <functional>

namespace plain_preset_manager::presets
{
/** The library's one way to put bytes into a file: a stream on a descriptor it owns, buffered, whose
    every write to the file is checked. The first failure stays, with its cause, and later writes do
    nothing, so a writer that ignores what write() answers (the zip builder) can't hide one. */
class CheckedFileStream : public juce::OutputStream
{
public:
    /** Takes the descriptor (a negative one is a failure with cause); target names the file the
        bytes end up in, for FileWriteFault. */
    CheckedFileStream (int descriptor, FileFailure failureToOpen, juce::File target);
    ~CheckedFileStream() override;

    bool write (const void* data, size_t size) override;

    /** Writes out what is buffered; a failure shows in failed(). */
    void flush() override;
    juce::int64 getPosition() override { return position; }

    /** Only where it already is: the file is written front to back. */
    bool setPosition (juce::int64 newPosition) override { return newPosition == position; }

    /** Writes out what is buffered and asks the disk to keep it (fsync). */
    bool sync();

    /** Writes out what is buffered and lets the disk start taking it without waiting for it: a
        writer of many files syncs each later, and then finds most of it already there. */
    void startWriteBack();

    /** Writes out what is buffered and closes the descriptor (a file system may report a failure
        only here); the stream takes no more bytes. */
    bool close();

    /** From now on a write asks stopping() before each piece of at most a mebibyte it hands the
        system, and fails as cancelled once it says so: a large block (a whole compressed picture)
        does not hold up a stop. */
    void stopWhen (std::function<bool()> stopping);

    bool failed() const noexcept { return failure != FileFailure::none; }
    FileFailure getFailure() const noexcept { return failure; }

private:
    bool writeOut (const char* data, size_t size);
    void fail (int error);

    int descriptor;
    FileFailure failure;
    std::function<bool()> stopping;
    juce::File target;
    juce::HeapBlock<char> buffer;
    size_t buffered = 0;
    juce::int64 position = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CheckedFileStream)
};
} // namespace plain_preset_manager::presets
