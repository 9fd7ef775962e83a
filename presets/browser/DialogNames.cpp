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
    const auto width = widestNameWidth (narrowest, juce::jmax (narrowest, panel.roomForName (part)),
                                                    [&] (float nameWidth) { return compose (DialogNames (font, nameWidth)); },
                                                    [&] (const juce::String& text) { return panel.showsWhole (text, part); });
    return { font, width };
}

juce::String withNamesFitted (const ConfirmCancelPanel& panel, ConfirmCancelPanel::Part part, const ComposeWithNames& compose)
{
    return compose (namesFitted (panel, part, compose));
}
} // namespace plain_preset_manager::gui::presets
