#pragma once

#include <juce_graphics/juce_graphics.h>

#include <optional>

namespace plain_preset_manager::presets
{
/** Reads pack pictures (PNG and JPEG) from files that users and archives bring, which may be
    truncated, damaged, enormous or no pictures at all. The declared size is read from the header
    first; a picture wider or taller than largestSide, or a file larger than largestFileBytes, is
    refused like a damaged one. The bytes never reach the framework's image loaders, whose error
    handlers return into libpng and libjpeg and crash the process on a bad file. Any thread; calls
    share nothing. */
struct PackPictureReader
{
    static constexpr int largestSide = 4096;
    static constexpr juce::int64 largestFileBytes = 32 * 1024 * 1024;

    enum class Format
    {
        png,
        jpeg
    };

    struct Header
    {
        Format format;
        int width = 0;
        int height = 0;
    };

    /** The format and size the bytes declare; nothing when they are no PNG or JPEG, or declare a
        size beyond largestSide. */
    static std::optional<Header> readHeader (const void* data, size_t size);

    /** The whole picture: ARGB (premultiplied) when it has transparency, else RGB. Invalid when the
        bytes are not one complete, undamaged PNG or JPEG within the limits. A JPEG may be decoded
        at a fraction of its size, which costs a fraction of the time: 1/shrink of each side, rounded
        up (shrink 1, 2, 4 or 8); a PNG always comes whole. */
    static juce::Image decode (const void* data, size_t size, int shrink = 1);

    /** The file (a regular file of at most largestFileBytes) decoded; invalid as for decode(). */
    static juce::Image read (const juce::File& file);

    /** What every install of a picture asks first: does the file decode? */
    static bool isReadable (const juce::File& file) { return read (file).isValid(); }
};
} // namespace plain_preset_manager::presets
