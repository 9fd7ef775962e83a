#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace plain_preset_manager::gui::presets
{
/** An icon button of the browser: its icon in one colour while idle and another under the pointer,
    centred in the button and only ever scaled down. */
class SvgButton : public juce::Button
{
public:
    SvgButton (const juce::String& name, const char* svgData, int svgSize);

    void setColours (juce::Colour normal, juce::Colour hover);
    juce::Colour getNormalColour() const noexcept { return normalColour; }
    juce::Colour getHoverColour() const noexcept { return hoverColour; }

    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

private:
    const char* svgData;
    int svgSize;
    std::shared_ptr<const juce::Drawable> normalIcon, hoverIcon;
    juce::Colour normalColour { 0xFF777777 }, hoverColour { juce::Colours::white };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SvgButton)
};
} // namespace plain_preset_manager::gui::presets
