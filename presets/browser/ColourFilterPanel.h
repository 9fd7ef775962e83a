#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace plain_preset_manager::gui::presets
{
/** The small floating box that holds a row of colour swatches (the colour filter, or the colour of
    one preset). Its owner places the swatches. */
class ColourFilterPanel : public juce::Component
{
public:
    void paint (juce::Graphics& g) override
    {
        const auto box = juce::Rectangle<float> (1.0f, 1.0f, (float) getWidth() - 2.0f, (float) getHeight() - 2.0f);
        g.setColour (juce::Colours::black);
        g.fillRoundedRectangle (box, 6.0f);
        g.setColour (juce::Colours::darkgrey);
        g.drawRoundedRectangle (box, 6.0f, 1.0f);
    }

    void resized() override {}
};
} // namespace plain_preset_manager::gui::presets
