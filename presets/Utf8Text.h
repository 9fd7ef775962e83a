#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <optional>

namespace plain_preset_manager::presets
{
/** Names on disk and in archives are bytes. The framework's UTF-8 strings trust their bytes: built
    from a name that is not UTF-8 they size their buffer by one reading and copy by another, and
    their character steps run past the end. So no string is ever made from a name before these
    say it is strict UTF-8: no stray continuation byte, no sequence cut short, no overlong form, no
    surrogate, nothing above U+10FFFF. */
struct Utf8Text
{
    /** One character read from UTF-8, or a run of bytes that is not (the longest start of a
        sequence that could have been valid, at least one byte). Never reads past `available`
        bytes, nor past a zero byte that ends a sequence early. */
    struct Unit
    {
        juce::uint32 character = 0;
        int length = 1;
        bool valid = false;
    };

    static Unit read (const juce::uint8* bytes, size_t available) noexcept;

    /** Whether the bytes are strict UTF-8 and hold no zero byte. */
    static bool isStrict (const char* bytes, size_t length) noexcept;

    /** The bytes as a string when they are strict UTF-8 without a zero byte; nothing otherwise. */
    static std::optional<juce::String> toString (const char* bytes, size_t length);

    /** Whether the file's path, as the framework holds it, is strict UTF-8: a file a dialog or the
        environment named may have come from a name that is not. */
    static bool hasStrictPath (const juce::File& file) noexcept;
};
} // namespace plain_preset_manager::presets
