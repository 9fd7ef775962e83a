#pragma once

#include "presets/PresetTypes.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

namespace plain_preset_manager::gui::presets
{
using PresetColourTag = plain_preset_manager::presets::PresetColourTag;

/** A round colour swatch that toggles on click: filled in its tag's colour, or, without a tag, a
    slashed circle that lights up while hovered, pressed or toggled on. */
class ColourButton : public juce::Button
{
public:
    explicit ColourButton (const juce::String& name, std::optional<PresetColourTag> tag = std::nullopt);

    void setTag (std::optional<PresetColourTag> newTag);
    std::optional<PresetColourTag> getTag() const noexcept { return tag; }

    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

    juce::Colour baseColour { 0xFF777777 };

private:
    std::optional<PresetColourTag> tag;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ColourButton)
};
} // namespace plain_preset_manager::gui::presets
