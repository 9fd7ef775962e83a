#pragma once

#include "presets/AtomicFileWrite.h"
#include "presets/FileFailure.h"
#include "presets/PresetTypes.h"
#include "presets/StagingFolder.h"
#include "presets/TaskProgress.h"

#include <functional>

namespace plain_preset_manager::presets
{
/** Deletes everything directly inside the folder, recursively, following no symbolic link (a link
    itself is removed, never what it points to); the folder stays. A link to a folder is left alone. */
void clearFolderContents (const juce::File& folder);

/** Makes the path a real folder: whatever else sits there (a link, a file) is removed first, never
    followed. False when no folder could be made. */
bool ensureRealFolder (const juce::File& folder);

/** What export and import of pack archives share. The work itself is PackExport and PackImport;
    PresetManager runs them at once or on the LibraryWorker. */
struct PackArchive
{
    static constexpr const char* extension = ".zzorv";

    /** The destination with the archive's extension: added when there is none, put in place of
        another (a different letter case counts as the same). */
    static juce::File withArchiveExtension (const juce::File& destination);

    /** Puts a complete copy of source at target, every file of it synced, replacing what was there
        only once the copy succeeded; on failure or when stopped the old target is untouched, nothing
        of the copy is left, and failure, when given, names why. Safe beside another process
        installing the same pack: each stages in a hidden folder of its own (StagingFolder, by way
        of workFolder, ".<pack>.incoming-…", the copy in it as ".copy"), and the later replaces
        the earlier whole. Where the file system can't exchange two folders in one step, the pack replaced
        first steps aside into that folder under its own name, where whoever tidies up after a
        crash puts it back (LibraryLeftovers). Leftovers of tasks that died are seen to first.
        stopping() is asked between the chunks of every file; the bytes copied count in progress.
        Stopped, with stoppedCopy given, the staged copy is handed there instead of being removed,
        so that the task can say it is over first and remove it after. */
    static bool installFolder (const juce::File& source, const juce::File& target, const juce::File& workFolder,
                               const std::function<bool()>& stopping = nullptr,
                               FileFailure* failure = nullptr, TaskProgress* progress = nullptr,
                               std::unique_ptr<StagingFolder>* stoppedCopy = nullptr);

    /** Whether the folder directly holds a preset file (named with the extension, any case). */
    static bool holdsPresets (const juce::File& folder, const juce::String& extension);

    /** Whether every preset file directly in the folder parses and names the plug-in ("pluginName",
        else "plugin", else "state"/"pluginName"), and there is at least one. Any thread. False as
        soon as stopping() says so (asked before each file). */
    static bool belongsToPlugin (const juce::File& folder, const PresetLibraryOptions& options, const std::function<bool()>& stopping = nullptr);

    /** Installs the first PNG or JPEG directly in the unpacked pack folder as the thumbnail of the
        pack packName (by default the folder's name), when it decodes; one that doesn't is named in
        unreadablePicture. The pack's old picture stays unless the new one was written whole;
        failure, when given, names why none was installed. Any thread: the decode may take seconds. */
    static bool copyPackPicture (const juce::File& unpackedPackFolder, const juce::File& thumbnails, juce::File* unreadablePicture,
                                 FileFailure* failure = nullptr, const juce::String& packName = {});

    /** copyPackPicture in two steps, for an install that can still be stopped: the picture is
        decoded and written beside the thumbnails, and takes its place only with commit(), once the
        pack is in its own. Dropped without a commit, it leaves nothing. */
    struct PackPicture
    {
        juce::File unreadable;                 // the folder's picture, when it does not decode
        FileFailure failure = FileFailure::none; // why a readable picture could not be written
        juce::File destination;
        juce::String baseName;                  // of the pack's pictures, whatever their type
        std::unique_ptr<AtomicFileWrite> write; // while it waits for commit()

        /** Puts the picture in its place and removes the pack's pictures of other types; false when
            there was none to put or that failed (failure says why). */
        bool commit();
    };

    /** stopping() is asked between the chunks of the copy (failure is cancelled then); its bytes
        count in progress. */
    static PackPicture preparePackPicture (const juce::File& unpackedPackFolder, const juce::File& thumbnails, const juce::String& packName = {},
                                           const std::function<bool()>& stopping = nullptr, TaskProgress* progress = nullptr);

    /** Deletes the pictures of the pack name with each picture extension, except keep. */
    static void deletePackPictures (const juce::File& thumbnails, const juce::String& sanitisedName, const juce::File& keep = {});

    static bool hasPictureExtension (const juce::File& file);

private:
    static FileFailure placeFolder (const juce::File& incoming, const juce::File& target, StagingFolder& staging);
    static FileFailure placeFolderByRenames (const juce::File& incoming, const juce::File& target, StagingFolder& staging);
};
} // namespace plain_preset_manager::presets
