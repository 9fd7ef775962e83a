#pragma once

#include "presets/FileFailure.h"

#include <juce_core/juce_core.h>

namespace plain_preset_manager::presets
{
/** Why a write into the folder failed, asked of the file system once it has: the framework's streams
    and copies keep no errno. Not writable when the folder is read-only or closed to this user; no
    space when fewer than bytesNeeded bytes (at least one block) or no file entries are left; other
    when neither explains it, the folder being gone or no folder included. */
FileFailure causeOfFailedWrite (const juce::File& folder, juce::int64 bytesNeeded);
} // namespace plain_preset_manager::presets
