#include "presets/browser/DialogNames.h"

#include "presets/DisplayName.h"
#include "presets/browser/TextWidth.h"

namespace plain_preset_manager::gui::presets
{
juce::String DialogNames::shown (const juce::String& storedName) const
{
    const auto name = plain_preset_manager::presets::displayName (storedName);
    return nameWidth > 0.0f ? fitLineWithEllipsis (nameFont, name, nameWidth) : name;
}

DialogNames namesFitted (const ConfirmCancelPanel& panel, ConfirmCancelPanel::Part part, const ComposeWithNames& compose)
{
    const auto font = ConfirmCancelPanel::fontOf (part);
    // A few letters and an ellipsis still tell one name from another.
    const auto narrowest = 2.0f * font.getHeight();
    const auto widest = juce::jmax (narrowest, panel.roomForName (part));
    const auto withNamesAt = [&] (float nameWidth) { return compose (DialogNames (font, nameWidth)); };

    // The words around the names keep their width wherever they fit so; a text whose own words do
    // not is squeezed by the panel, and its names are cut only as far as the squeezed text needs.
    const auto atFullWidth = [&] (const juce::String& text) { return panel.showsWholeAtFullWidth (text, part); };
    if (atFullWidth (withNamesAt (narrowest)))
        return { font, widestNameWidth (narrowest, widest, withNamesAt, atFullWidth) };
    return { font, widestNameWidth (narrowest, widest, withNamesAt, [&] (const juce::String& text) { return panel.showsWhole (text, part); }) };
}

juce::String withNamesFitted (const ConfirmCancelPanel& panel, ConfirmCancelPanel::Part part, const ComposeWithNames& compose)
{
    return compose (namesFitted (panel, part, compose));
}
} // namespace plain_preset_manager::gui::presets
