#pragma once

#include "presets/PresetTypes.h"

namespace plain_preset_manager::presets
{
class PresetManager;

/** Deletes everything directly inside the folder, recursively, following no symbolic link (a link
    itself is removed, never what it points to); the folder stays. A link to a folder is left alone. */
void clearFolderContents (const juce::File& folder);

/** Makes the path a real folder: whatever else sits there (a link, a file) is removed first, never
    followed. False when no folder could be made. */
bool ensureRealFolder (const juce::File& folder);

/** Adds every file in the folder and its sub-folders, named by the root name, a slash and the
    path inside the root folder. */
void addFolderToZipBuilder (juce::ZipFile::Builder& builder,
                            const juce::File& rootFolder,
                            const juce::String& rootName,
                            const juce::File& folder);

/** Export and import of pack archives for one library, on the message thread. Both work in the
    library's scratch folder "tmp_op" and leave it empty. Imports treat the archives as untrusted:
    see PackArchiveReader. An existing pack is replaced only once its successor is complete on disk. */
struct PackArchive
{
    static constexpr const char* extension = ".zzorv";

    static bool exportPack (PresetManager& manager, const PackInfo& pack, const juce::File& destination);
    static bool importArchives (PresetManager& manager,
                                const juce::Array<juce::File>& archives,
                                PackImportCallbacks callbacks);

    /** Puts a complete copy of source at target, replacing what was there only once the copy
        succeeded; on failure the old target is untouched. */
    static bool installFolder (const juce::File& source, const juce::File& target);
};
} // namespace plain_preset_manager::presets
