/*
 * Measures lines of text by laying out their glyphs, and uses that width to cut a text to a given
 * room or to search for the widest room that names in a longer text may take.
 */
#include "presets/browser/TextWidth.h"

#include <cmath>

namespace plain_preset_manager::gui::presets
{
float glyphLineWidth (const juce::Font& font, const juce::String& text)
{
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (font, text, 0.0f, 0.0f);
    return glyphs.getBoundingBox (0, -1, true).getWidth();
}

juce::String fitLineWithEllipsis (const juce::Font& font, const juce::String& text, float width, const juce::String& keptEnd)
{
    const auto whole = text + keptEnd;
    if (glyphLineWidth (font, whole) <= width)
        return whole;

    const auto tail = juce::String (juce::CharPointer_UTF8 ("\xe2\x80\xa6")) + keptEnd;
    const auto room = width - glyphLineWidth (font, tail);

    // One glyph per character: the longest start whose glyphs end within the room.
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (font, text, 0.0f, 0.0f);
    auto kept = 0;
    // Stops at the first glyph that ends past the room. With no room for even one, kept stays 0
    // and the tail alone is returned.
    while (kept < glyphs.getNumGlyphs() && glyphs.getGlyph (kept).getRight() <= room)
        ++kept;

    // Trimming puts the ellipsis right after a word: "Deep " becomes "Deep…".
    return text.substring (0, kept).trimEnd() + tail;
}

float widestNameWidth (float narrowest, float widest, const std::function<juce::String (float nameWidth)>& compose,
                       const std::function<bool (const juce::String&)>& fits)
{
    // Rounds inwards to whole pixels: 40.2 to 60.9 gives 41 to 60.
    auto low = (int) std::ceil (narrowest), high = juce::jmax (low, (int) std::floor (widest));
    if (fits (compose ((float) high)))
        return (float) high;

    // Narrower names make a shorter text: the width sought lies where fits() turns. high never fits.
    auto best = low;
    // If names up to 53 fit in 41 to 60, the middles are 50 (fits), 55 (not), 53 (fits) and 54
    // (not), so best ends at 53.
    while (low < high)
    {
        const auto middle = low + (high - low) / 2;
        if (fits (compose ((float) middle)))
        {
            best = middle;
            low = middle + 1;
        }
        else
        {
            high = middle;
        }
    }
    return (float) best;
}
} // namespace plain_preset_manager::gui::presets
