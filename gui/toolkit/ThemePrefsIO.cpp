/*
 * Links the appearance preferences to the UI state: a stored colour is normalised when read, while
 * new values are written as given.
 */
#include "gui/toolkit/ThemePrefsIO.h"

#include "gui/toolkit/HueTransform.h"
#include "processor/UIState.h"

namespace vandrelith
{
juce::String ThemePrefsIO::storedSignatureHex (const UIState& uiState)
{
    const auto stored = uiState.tree.getProperty (UIState::SIGNATURE_COLOUR.key).toString();
    return HueTransform::argbToHexString (HueTransform::parseHexToArgb (stored));
}

void ThemePrefsIO::applyAppearancePrefs (UIState& uiState, int theme, const juce::String& hex, bool setTheme, bool setSignature)
{
    // Each flag gates its own write; with both false nothing changes.
    if (setSignature)
        uiState.set (UIState::SIGNATURE_COLOUR, hex);

    if (setTheme)
        uiState.set (UIState::THEME, theme);
}
} // namespace vandrelith
