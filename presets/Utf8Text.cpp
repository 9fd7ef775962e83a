/*
 * Decodes UTF-8 one character at a time and refuses what is not strictly valid. isStrict() walks a
 * run of bytes with read(), and toString() builds a string only once that walk has passed.
 */
#include "presets/Utf8Text.h"

#include <cstring>

namespace plain_preset_manager::presets
{
Utf8Text::Unit Utf8Text::read (const juce::uint8* bytes, size_t available) noexcept
{
    if (available == 0)
        return {};

    const auto lead = bytes[0];
    if (lead < 0x80)
        return { lead, 1, true };

    int length = 0;
    juce::uint32 character = 0;
    juce::uint8 low = 0x80, high = 0xBF; // the range of the byte after the lead
    // C0 and C1 could only start overlong forms of ASCII, and 80 to BF only continue a character.
    if (lead >= 0xC2 && lead <= 0xDF)
    {
        length = 2;
        character = lead & 0x1Fu;
    }
    else if (lead >= 0xE0 && lead <= 0xEF)
    {
        length = 3;
        character = lead & 0x0Fu;
        // E0 followed by less than A0 would be overlong; ED followed by more than 9F would be a
        // surrogate.
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    }
    else if (lead >= 0xF0 && lead <= 0xF4)
    {
        length = 4;
        character = lead & 0x07u;
        // F0 90 starts at U+10000, and F4 8F ends at U+10FFFF.
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    }
    else
    {
        return {};
    }

    for (int i = 1; i < length; ++i)
    {
        if ((size_t) i >= available)
            return { 0, i, false };

        const auto next = bytes[i];
        // The offending byte is not counted, so it can start the next unit: E2 82 41 gives an
        // invalid unit of length 2, then 41.
        if (next < low || next > high)
            return { 0, i, false };

        // E2 82 AC grows from 2 to 0x82 to 0x20AC. Only the second byte has a narrowed range, so
        // the full one returns after it.
        character = (character << 6) | (next & 0x3Fu);
        low = 0x80;
        high = 0xBF;
    }
    return { character, length, true };
}

bool Utf8Text::isStrict (const char* bytes, size_t length) noexcept
{
    const auto* data = reinterpret_cast<const juce::uint8*> (bytes);
    for (size_t i = 0; i < length;)
    {
        const auto unit = read (data + i, length - i);
        // A zero byte decodes as a valid character, so it needs its own refusal.
        if (! unit.valid || unit.character == 0)
            return false;
        i += (size_t) unit.length;
    }
    return true;
}

std::optional<juce::String> Utf8Text::toString (const char* bytes, size_t length)
{
    if (! isStrict (bytes, length))
        return std::nullopt;
    if (length == 0)
        return juce::String();

    // Bounded by the length, never by a reading of the bytes.
    return juce::String::fromUTF8 (bytes, (int) length);
}

bool Utf8Text::hasStrictPath (const juce::File& file) noexcept
{
    // The raw bytes as stored, which a check may read without trusting them.
    const auto* path = file.getFullPathName().toRawUTF8();
    return isStrict (path, std::strlen (path));
}
} // namespace plain_preset_manager::presets
