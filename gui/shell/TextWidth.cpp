/*
 * Measures a line of text by laying out its glyphs and taking their bounding box.
 */
#include "gui/shell/TextWidth.h"

namespace vandrelith
{
float glyphLineWidth (const juce::Font& font, const juce::String& text)
{
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (font, text, 0.0f, 0.0f);
    return glyphs.getBoundingBox (0, -1, true).getWidth();
}
} // namespace vandrelith
