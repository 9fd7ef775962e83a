#pragma once

#include <juce_core/juce_core.h>

namespace vandrelith
{
/** The text form of the signature colour: "#" and six upper-case hexadecimal digits. Anything that
    cannot be read as such reads as the default signature colour, so a stored colour is never lost
    to a typo. */
struct HueTransform
{
    static constexpr juce::uint32 defaultSignatureArgb = 0xFFB3E0EC;

    /** "#RRGGBB" of the low 24 bits; the alpha byte is dropped. */
    static juce::String argbToHexString (juce::uint32 argb);

    /** Reads "#RRGGBB" or "RRGGBB" (blanks around it and any letter case allowed) as an opaque colour;
        every other text gives defaultSignatureArgb. */
    static juce::uint32 parseHexToArgb (const juce::String& text);
};
} // namespace vandrelith
