#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <string>
#include <vector>

namespace plain_preset_manager::presets
{
/** The entry names of a zip archive as the bytes its central directory holds, found the way the
    framework's ZipFile finds them. The framework keeps a name only up to a zero byte in it, so a
    name it lists may be cut short of what the archive says; these are the whole names. */
struct ZipEntryNames
{
    /** At most maxNames of them; nothing when the file can't be opened as a regular file. */
    static std::optional<std::vector<std::string>> read (const juce::File& archive, size_t maxNames);
};
} // namespace plain_preset_manager::presets
