/*
 * Converts the signature colour between ARGB and hex text, dropping alpha one way and setting it
 * opaque the other.
 */
#include "gui/toolkit/HueTransform.h"

namespace vandrelith
{
juce::String HueTransform::argbToHexString (juce::uint32 argb)
{
    // toHexString writes no leading zeros, so 0xFF00000A gives "A" and needs the padding to become
    // "#00000A".
    return "#" + juce::String::toHexString ((int) (argb & 0x00FFFFFFu)).toUpperCase().paddedLeft ('0', 6);
}

juce::uint32 HueTransform::parseHexToArgb (const juce::String& text)
{
    auto digits = text.trim().toUpperCase();
    if (digits.startsWithChar ('#'))
        digits = digits.substring (1);

    if (digits.length() != 6 || ! digits.containsOnly ("0123456789ABCDEF"))
        return defaultSignatureArgb;

    return 0xFF000000u | (juce::uint32) digits.getHexValue32();
}
} // namespace vandrelith
