/*
 * Draws a slider as a pill with its value on it and places it at the right end of a settings row.
 * The row hands its own look-and-feel object to the slider, and updateColours() and
 * layoutContent() fill in the colours and font that the drawing reads. The constructor therefore
 * calls updateColours() itself, so the chip can be drawn before any theme change arrives.
 */
#include "gui/toolkit/SliderChipRow.h"

#include "gui/toolkit/LookAndFeel.h"
#include "gui/toolkit/Tokens.h"

#include <cmath>

namespace vandrelith
{
namespace
{
    constexpr float chipHeight = 10.0f * 1.4925373f; // design units
    constexpr float chipWidth = 100.0f;
}

void SliderChipRow::ChipLookAndFeel::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                                       float, float, juce::Slider::SliderStyle, juce::Slider& slider)
{
    const auto enabled = slider.isEnabled();
    const auto alpha = enabled ? 1.0f : 0.35f;

    auto line = colours.controlAccent;
    if (! (slider.getValue() > 0.0))
        line = line.withMultipliedAlpha (0.4f);
    // Replaces the alpha rather than multiplying it, so a disabled chip looks the same at zero as
    // at other values: 0.55 here times 0.35 below gives about 0.19.
    if (! enabled)
        line = line.withAlpha (0.55f);

    const auto h = (float) height, w = (float) width;
    const auto stroke = juce::jmax (0.06f * h, 1.0f);
    // Inset by half the stroke, so that the outline, which is centred on this edge, stays inside
    // the slider's bounds.
    const juce::Rectangle<float> pill ((float) x + stroke * 0.5f, (float) y + stroke * 0.5f, juce::jmax (0.0f, w - stroke),
                                       juce::jmax (0.0f, h - stroke));
    const auto corner = juce::jmin (pill.getHeight() * 0.5f, pill.getWidth() * 0.5f, h * 0.5f);

    const auto fraction = w > 0.0f ? juce::jlimit (0.0f, 1.0f, (sliderPos - (float) x) / w) : 0.0f;
    if (fraction > 0.0f)
    {
        const auto filledWidth = pill.getWidth() * fraction;
        // A narrow fill needs a smaller corner: in a pill 99 wide and 14 high, a fraction of 0.05
        // fills 4.95, so the radius drops from 7 to 2.475.
        const auto fillCorner = juce::jmin (corner, filledWidth * 0.5f, pill.getHeight() * 0.5f);
        // The fill's right edge stays square until the slider is full, then takes the pill's
        // rounding.
        const auto roundRight = fraction >= 0.9999f;

        juce::Path filled;
        filled.addRoundedRectangle (pill.getX(), pill.getY(), filledWidth, pill.getHeight(), fillCorner, fillCorner,
                                    true, roundRight, true, roundRight);
        g.setColour (fillColour.withMultipliedAlpha (alpha));
        g.fillPath (filled);
    }

    g.setColour (line.withMultipliedAlpha (alpha));
    g.drawRoundedRectangle (pill, corner, stroke);

    g.setFont (font);
    g.drawText (chipText (slider.getValue()), juce::Rectangle<int> (x, y, width, height), juce::Justification::centred, false);
}

// Zero lets the track span the slider's full width, so the fill can reach both ends of the pill.
int SliderChipRow::ChipLookAndFeel::getSliderThumbRadius (juce::Slider&) { return 0; }

//==============================================================================
SliderChipRow::SliderChipRow (const juce::String& rowLabel, LookAndFeel& lnf)
    : SettingsRow (rowLabel, lnf)
{
    slider.setLookAndFeel (&chipLookAndFeel);
    slider.setVelocityBasedMode (false);
    // Dragging follows the pointer directly; holding the command modifier switches to velocity
    // mode with these settings.
    slider.setVelocityModeParameters (0.35, 1, 0.02, true, juce::ModifierKeys::commandModifier);
    slider.setMouseCursor (juce::MouseCursor::LeftRightResizeCursor);
    addAndMakeVisible (slider);
    updateColours (lookAndFeel.getColours());
}

SliderChipRow::~SliderChipRow()
{
    // The binding goes while the slider still exists, and the slider then lets go of the
    // look-and-feel that this row owns.
    attachment.reset();
    slider.setLookAndFeel (nullptr);
}

juce::String SliderChipRow::chipText (double value)
{
    return juce::String (juce::roundToInt (value)) + " ms";
}

void SliderChipRow::enablementChanged()
{
    repaint();
    slider.setEnabled (isEnabled());
    slider.setMouseCursor (isEnabled() ? juce::MouseCursor::LeftRightResizeCursor : juce::MouseCursor::NormalCursor);
}

void SliderChipRow::updateColours (const ThemeColours& colours)
{
    repaint();
    chipLookAndFeel.colours = colours;
    chipLookAndFeel.fillColour = colours.chipAccent();
    chipLookAndFeel.font = lookAndFeel.cachedFontForSpec (Tokens::Tweak::RowLabel::kLabel);
    slider.repaint();
}

void SliderChipRow::layoutContent (juce::Rectangle<int> area)
{
    const auto s = lookAndFeel.getUiScale();
    const auto h = (int) std::nearbyint (s * chipHeight);
    // Right-aligned and never wider than the area. At scale 1 the chip is 100 by 15 pixels, and in
    // an area 24 high it starts 4 pixels down.
    const auto w = juce::jmin (area.getWidth(), (int) std::nearbyint (chipWidth * s));
    slider.setBounds (area.getRight() - w, area.getY() + (area.getHeight() - h) / 2, w, h);

    // The chip's text follows the UI scale.
    chipLookAndFeel.font = lookAndFeel.cachedFontForSpec (Tokens::Tweak::RowLabel::kLabel);
}
} // namespace vandrelith
