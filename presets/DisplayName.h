#pragma once

#include <juce_core/juce_core.h>

namespace plain_preset_manager::presets
{
/** The most characters a shown name keeps: more than any row, card or header can fit, few enough
    that measuring and laying out a shown name always stays cheap. */
inline constexpr int displayNameLimit = 256;

/** How a stored preset or pack name is shown: on one line, with every run of control characters,
    line and paragraph breaks and format characters (bidirectional controls, zero-width spaces and
    joiners, ...) replaced by one space, bytes that are not UTF-8 shown as "?", trimmed, and cut with
    an ellipsis to at most maxCharacters characters. Only as much of the name is read as the result
    needs, so a huge name costs no more than a short one. Names on disk are never changed; this is
    only what is drawn. */
juce::String displayName (const juce::String& storedName, int maxCharacters = displayNameLimit);
} // namespace plain_preset_manager::presets
