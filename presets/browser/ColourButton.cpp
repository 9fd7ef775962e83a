/*
 * Paints a round swatch whose toggle state the juce::Button base flips on click, while its owner
 * sets the tag that decides between a filled circle and a slashed outline.
 */
#include "presets/browser/ColourButton.h"

#include "presets/browser/BrowserLook.h"

namespace plain_preset_manager::gui::presets
{
ColourButton::ColourButton (const juce::String& name, std::optional<PresetColourTag> initialTag)
    : juce::Button (name), tag (initialTag)
{
    setClickingTogglesState (true);
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

void ColourButton::setTag (std::optional<PresetColourTag> newTag)
{
    if (tag == newTag)
        return;
    tag = newTag;
    repaint();
}

void ColourButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    // The 2-wide outline is centred on this ellipse's edge and so reaches 1 unit past it; the
    // inset of 3 keeps it from being clipped.
    const auto circle = getLocalBounds().toFloat().reduced (3.0f);

    if (tag.has_value())
    {
        g.setColour (getColourForTag (*tag));
        g.fillEllipse (circle);
        return;
    }

    const auto lit = highlighted || down || getToggleState();
    g.setColour (lit ? juce::Colours::white : baseColour);
    g.drawEllipse (circle, 2.0f);

    const auto slash = getLocalBounds().toFloat().reduced (6.0f);
    g.drawLine ({ slash.getBottomLeft(), slash.getTopRight() }, 2.0f);
}
} // namespace plain_preset_manager::gui::presets
