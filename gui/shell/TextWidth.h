#pragma once

#include <juce_graphics/juce_graphics.h>

namespace vandrelith
{
/** The width of one line of glyphs of the text in the font (their bounding box, whitespace included). */
float glyphLineWidth (const juce::Font& font, const juce::String& text);

/** The text on one line no wider than width: unchanged when it fits, else cut where an ellipsis and
    keptEnd still fit after it (keptEnd, such as an edit mark, always stays). Keep the text short
    before calling: every glyph is measured. */
juce::String fitLineWithEllipsis (const juce::Font& font, const juce::String& text, float width, const juce::String& keptEnd = {});
} // namespace vandrelith
