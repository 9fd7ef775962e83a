#pragma once

#include <juce_core/juce_core.h>

#include <fcntl.h>

namespace plain_preset_manager::presets
{
/** Renames an entry only when nothing, not even a dangling link, has the new name; false, with
    errno, otherwise. A file system without RENAME_NOREPLACE (FUSE) takes a look first: between the
    look and the rename another process could take the name. Not File::moveFileTo, which copies
    where it can't rename and deletes what is at the target first. */
bool renameWithoutReplacing (int fromFolder, const char* from, int toFolder, const char* to);

inline bool renameWithoutReplacing (const juce::File& from, const juce::File& to)
{
    return renameWithoutReplacing (AT_FDCWD, from.getFullPathName().toRawUTF8(), AT_FDCWD, to.getFullPathName().toRawUTF8());
}
} // namespace plain_preset_manager::presets
