#pragma once

#include <juce_graphics/juce_graphics.h>

namespace vandrelith
{
/** The width of one line of glyphs of the text in the font (their bounding box, whitespace included). */
float glyphLineWidth (const juce::Font& font, const juce::String& text);
} // namespace vandrelith
