#pragma once

#include "presets/FileFailure.h"
#include "presets/PackArchiveReader.h"
#include "presets/TaskProgress.h"

#include <functional>

namespace plain_preset_manager::presets
{
/** What an export left out of the archive: whatever in the pack folder is not its own regular file
    or real folder, or can't be named in an archive. */
struct ExportLeftOut
{
    int links = 0;
    int specialFiles = 0;    // FIFOs, sockets, devices
    int unreadableNames = 0; // names that are not UTF-8
    int unreadable = 0;      // files or folders this user may not read
    int tooDeep = 0;         // folders nested deeper than a pack may be

    bool any() const noexcept { return links + specialFiles + unreadableNames + unreadable + tooDeep > 0; }
};

struct PackExportResult
{
    enum class Outcome
    {
        exported,
        refused,     // a protected pack, or one whose folder is gone
        tooLarge,    // more files or bytes than an archive may hold (the import's limits)
        unreadable,  // the pack's files could not be read
        writeFailed, // the archive could not be written: cause says why
        stopped,     // the library went away, or the user stopped it
        destinationIsFolder
    };

    Outcome outcome = Outcome::refused;
    // Why the archive could not be written (writeFailed), or cancelled when the user stopped it.
    FileFailure cause = FileFailure::none;
    ExportLeftOut leftOut;
};

/** One pack export, described by plain values taken on the message thread, so that it runs on any
    thread. The archive holds the pack folder's own regular files, found without following any link
    below the pack folder, and the pack's own picture. It is written beside the destination, checked
    and only then renamed over it (AtomicFileWrite), so a failed export leaves the destination as it
    was, and of two exports to one file the later leaves one whole archive; a folder at the
    destination is never replaced. The temporaries that exports which died left in that folder go
    first, once old and free. */
struct PackExport
{
    juce::File packFolder;
    juce::File packImage; // the pack's own picture, or none
    juce::File destination; // with the archive's extension
    juce::String archiveName;
    PackArchiveLimits limits;
    // Where the export notes its destination while it writes (ScratchFolder), so that the
    // temporary of an export that died goes at the library's next start; none: no note.
    juce::File scratchRoot;

    PackExportResult run (TaskProgress& progress, const std::function<bool()>& stopping) const;
};
} // namespace plain_preset_manager::presets
