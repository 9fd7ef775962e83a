/*
 * Draws an SVG icon in one of two colours, both fetched when the colours are set, so that painting
 * only picks between them.
 */
#include "presets/browser/SvgButton.h"

#include "presets/browser/BrowserLook.h"

namespace plain_preset_manager::gui::presets
{
SvgButton::SvgButton (const juce::String& name, const char* data, int size)
    : juce::Button (name), svgData (data), svgSize (size)
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    // The members' default colours are already set when the constructor body runs; passing them
    // through fetches the icons.
    setColours (normalColour, hoverColour);
}

void SvgButton::setColours (juce::Colour normal, juce::Colour hover)
{
    normalColour = normal;
    hoverColour = hover;

    // Both colourings are made here (once per process), so painting never copies a drawing.
    normalIcon = sharedIcon (svgData, svgSize, normalColour);
    hoverIcon = sharedIcon (svgData, svgSize, hoverColour);
    repaint();
}

void SvgButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const auto& drawing = highlighted || down ? hoverIcon : normalIcon;
    // Without a drawing the button stays blank but can still be clicked.
    if (drawing != nullptr)
        drawing->drawWithin (g, getLocalBounds().toFloat(),
                             juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize, 1.0f);
}
} // namespace plain_preset_manager::gui::presets
