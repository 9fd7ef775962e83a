#pragma once

#include "presets/browser/ConfirmCancelPanel.h"

#include <functional>

namespace plain_preset_manager::gui::presets
{
/** Stored names as a text of the dialog panel shows them: on one line (displayName) and cut, with
    an ellipsis of their own, to a width in the font of the text's part. */
class DialogNames
{
public:
    /** Names shown whole. */
    DialogNames() = default;
    DialogNames (const juce::Font& font, float width) : nameFont (font), nameWidth (width) {}

    juce::String shown (const juce::String& storedName) const;
    juce::String quoted (const juce::String& storedName) const { return "\"" + shown (storedName) + "\""; }

private:
    juce::Font nameFont;
    float nameWidth = 0.0f; // 0: whole
};

using ComposeWithNames = std::function<juce::String (const DialogNames& names)>;

/** The names at the widest width at which the panel shows the text compose makes with them whole
    in the part: the words around them, the cause and the advice always show. */
DialogNames namesFitted (const ConfirmCancelPanel& panel, ConfirmCancelPanel::Part part, const ComposeWithNames& compose);

/** The text compose makes with namesFitted(). */
juce::String withNamesFitted (const ConfirmCancelPanel& panel, ConfirmCancelPanel::Part part, const ComposeWithNames& compose);
} // namespace plain_preset_manager::gui::presets
