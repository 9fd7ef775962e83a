#include "presets/DisplayName.h"

#include "presets/Utf8Text.h"

#include <limits>
#include <vector>

namespace plain_preset_manager::presets
{
namespace
{
constexpr juce::juce_wchar unreadableMark = '?';
constexpr juce::juce_wchar ellipsis = 0x2026;

/** Unicode's format characters (general category Cf): invisible, and some reorder or join the text
    around them. */
bool isFormatCharacter (juce::uint32 c) noexcept
{
    struct Range
    {
        juce::uint32 first, last;
    };
    static constexpr Range formatRanges[] = {
        { 0x00AD, 0x00AD },   { 0x0600, 0x0605 },   { 0x061C, 0x061C },   { 0x06DD, 0x06DD },   { 0x070F, 0x070F },
        { 0x0890, 0x0891 },   { 0x08E2, 0x08E2 },   { 0x180E, 0x180E },   { 0x200B, 0x200F },   { 0x202A, 0x202E },
        { 0x2060, 0x2064 },   { 0x2066, 0x206F },   { 0xFEFF, 0xFEFF },   { 0xFFF9, 0xFFFB },   { 0x110BD, 0x110BD },
        { 0x110CD, 0x110CD }, { 0x13430, 0x1343F }, { 0x1BCA0, 0x1BCA3 }, { 0x1D173, 0x1D17A }, { 0xE0001, 0xE0001 },
        { 0xE0020, 0xE007F },
    };

    for (const auto& range : formatRanges)
        if (c >= range.first && c <= range.last)
            return true;
    return false;
}

/** Characters that would break the line, move the text or draw as boxes instead of a glyph. */
bool isInvisibleControl (juce::uint32 c) noexcept
{
    const auto control = c < 0x20 || (c >= 0x7F && c <= 0x9F);
    const auto lineOrParagraphBreak = c == 0x2028 || c == 0x2029;
    return control || lineOrParagraphBreak || isFormatCharacter (c);
}

bool isNoncharacter (juce::uint32 c) noexcept
{
    return (c >= 0xFDD0 && c <= 0xFDEF) || (c & 0xFFFEu) == 0xFFFEu;
}
} // namespace

juce::String displayName (const juce::String& storedName, int maxCharacters)
{
    if (maxCharacters <= 0)
        return {};

    // The raw bytes, not the framework's reading of them: a name from a folder on disk may hold
    // bytes that are not UTF-8, which that reading can take for the end of the text.
    const auto* bytes = reinterpret_cast<const juce::uint8*> (storedName.toRawUTF8());

    std::vector<juce::juce_wchar> shown;
    shown.reserve ((size_t) juce::jmin (maxCharacters, 64) + 2);

    auto gap = false; // a run of invisible characters is waiting to become one space
    auto cut = false;
    while (*bytes != 0)
    {
        const auto unit = Utf8Text::read (bytes, std::numeric_limits<size_t>::max());
        bytes += unit.length;

        juce::juce_wchar next = unreadableMark;
        if (unit.valid && ! isNoncharacter (unit.character))
        {
            if (isInvisibleControl (unit.character))
            {
                gap = true;
                continue;
            }
            next = (juce::juce_wchar) unit.character;
        }

        // Spaces around a replaced run join it, and none leads the name.
        if (next == ' ' && (gap || shown.empty()))
            continue;

        if (std::exchange (gap, false) && ! shown.empty() && shown.back() != ' ')
            shown.push_back (' ');

        if ((int) shown.size() >= maxCharacters)
        {
            cut = true;
            break;
        }
        shown.push_back (next);
    }

    if (cut)
        shown.resize ((size_t) maxCharacters - 1);

    while (! shown.empty() && shown.back() == ' ')
        shown.pop_back();

    if (cut)
        shown.push_back (ellipsis);

    shown.push_back (0);
    return juce::String (juce::CharPointer_UTF32 (shown.data()));
}
} // namespace plain_preset_manager::presets
