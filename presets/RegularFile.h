#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace plain_preset_manager::presets
{
/** Reads the files the library and the plug-in keep without trusting what sits at their names: only
    a regular file (or a link to one) is opened, and no read goes past its cap whatever size the file
    reports. A FIFO, socket or device named like one of our files is simply not there: it neither
    blocks the caller nor feeds it without end. */
struct RegularFile
{
    /** A regular file, or a link to one. */
    static bool exists (const juce::File& file);

    /** The whole content, or nothing when the file is no regular file, cannot be read or holds
        more than maxBytes. */
    static std::optional<juce::MemoryBlock> read (const juce::File& file, juce::int64 maxBytes);

    /** The content as text, decoded as the framework decodes a text file (UTF-8, or UTF-16 with a
        byte-order mark); nothing as for read(). */
    static std::optional<juce::String> readText (const juce::File& file, juce::int64 maxBytes);
};
} // namespace plain_preset_manager::presets
