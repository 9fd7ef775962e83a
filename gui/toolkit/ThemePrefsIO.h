#pragma once

#include <juce_core/juce_core.h>

namespace vandrelith
{
class UIState;

/** Reads and writes the appearance preferences ("theme", "signatureColour") on the UI-state tree. */
struct ThemePrefsIO
{
    /** The stored signature colour in normal form ("#RRGGBB"); absent or malformed text gives the default. */
    static juce::String storedSignatureHex (const UIState& uiState);

    /** Writes the chosen preferences. With both, the colour goes first (never undoable) and the theme
        second through the undo manager, so one undo step returns to the previous theme. */
    static void applyAppearancePrefs (UIState& uiState, int theme, const juce::String& hex, bool setTheme, bool setSignature);
};
} // namespace vandrelith
