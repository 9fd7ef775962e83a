#pragma once

#include "presets/TaskProgress.h"

#include <juce_core/juce_core.h>

namespace plain_preset_manager::presets
{
/** Why an archive, or one pack in it, was not installed. */
enum class ArchiveProblem
{
    none,
    unreadable,         // cannot be read, or not a zip, truncated, corrupt, or without entries
    pathOutsideFolder,  // an entry would land outside the unpack folder
    symbolicLink,       // an entry is a symbolic link
    tooLarge,           // the archive, one entry, their sum or the entry count is beyond the limits
    writeFailed,        // the unpack folder could not take a file, or the pack could not be installed
    invalidName,        // an entry's name is not valid UTF-8, or holds a zero byte
    notFound,           // the archive file is missing
    notAPackArchive,    // not a regular file, or not named ".zzorv"
    noPresets,          // the archive holds no preset file at all
    nestedTooDeep,      // a folder of presets lies deeper than a pack can
    reservedName,       // the pack would take a name the library keeps: INIT, a stock pack, "thumbnails"
    hiddenName,         // the pack's name starts with a dot, so no scan would ever list it
    protectedPack,      // an installed read-only pack has that name
    unreadablePicture,  // the pack installed without its picture, which does not decode or is too large
    unreadableFileName, // the archive's own name is not UTF-8, so no path made of it would open it
    stopped             // the work was stopped before the archive was looked at whole: nothing wrong with it
};

/** What one archive may hold at most. */
struct PackArchiveLimits
{
    juce::int64 archiveBytes = 256 * 1024 * 1024;
    juce::int64 entryBytes = 64 * 1024 * 1024; // a preset is kilobytes, an image a few megabytes
    juce::int64 totalBytes = 256 * 1024 * 1024;
    int entries = 4096;
};

/** Unpacks a pack archive from an untrusted source. Every entry is checked before anything is
    written, and no entry may write more than it declared, so a refused archive leaves at most a
    partly filled unpack folder behind (the caller deletes it) and never a file anywhere else. */
struct PackArchiveReader
{
    using Limits = PackArchiveLimits;

    /** stopping() is asked between the chunks of every entry written, so one large entry does not hold
        up a stop (stopped then); the bytes read from the archive count in progress as they go. */
    static ArchiveProblem unpack (const juce::File& archive, const juce::File& folder, const Limits& limits = Limits(),
                                  const std::function<bool()>& stopping = nullptr, TaskProgress* progress = nullptr);

    /** A relative path of plain names: no leading slash or drive, no "..", no empty name. */
    static bool isSafeEntryPath (const juce::String& path);
};
} // namespace plain_preset_manager::presets
