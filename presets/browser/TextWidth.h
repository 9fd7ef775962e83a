#pragma once

#include <juce_graphics/juce_graphics.h>

#include <functional>

namespace plain_preset_manager::gui::presets
{
/** The width of one line of glyphs of the text in the font (their bounding box, whitespace included). */
float glyphLineWidth (const juce::Font& font, const juce::String& text);

/** The text on one line no wider than width: unchanged when it fits, else cut where an ellipsis and
    keptEnd still fit after it (keptEnd, such as an edit mark, always stays). Keep the text short
    before calling: every glyph is measured. */
juce::String fitLineWithEllipsis (const juce::Font& font, const juce::String& text, float width, const juce::String& keptEnd = {});

/** For a text that quotes names, each cut to a width with fitLineWithEllipsis by compose: the widest
    whole pixel width from narrowest to widest at which fits() takes the text (narrowest when none
    does), so that a name is cut only as far as the words around it need to show whole. */
float widestNameWidth (float narrowest, float widest, const std::function<juce::String (float nameWidth)>& compose,
                       const std::function<bool (const juce::String&)>& fits);
} // namespace plain_preset_manager::gui::presets
