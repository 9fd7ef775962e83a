/*
 * Places a subclass's slider between a label column and a value column, draws those two texts and
 * turns wheel events into slider movement. getSliderZone converts design units to pixels with the
 * UI scale, resized gives that zone to the slider, and paintBase places the texts from the same
 * column widths. In column style the slider takes over the label and value space, and paintBase
 * stops after the highlight. The slider is reached through the pure virtual getSlider(), so
 * updateColours, resized and the enablement and wheel handlers need a fully constructed subclass.
 */
#include "gui/toolkit/HorizontalSliderBase.h"

#include "gui/toolkit/LookAndFeel.h"
#include "gui/toolkit/Tokens.h"

#include <cmath>

namespace vandrelith
{
namespace
{
    constexpr float labelColumnWidth = 90.0f; // design units
    constexpr float textInset = 12.0f;

    // Halves go to the even neighbour in the default rounding mode: the 90-unit label column is
    // 112.5 pixels at scale 1.25 and becomes 112.
    int nearest (float value) { return (int) std::nearbyint (value); }
}

HorizontalSliderBase::HorizontalSliderBase (LookAndFeel& lnf, const juce::String& name)
    : juce::Component (name), lookAndFeel (lnf), label (name)
{
}

HorizontalSliderBase::~HorizontalSliderBase() = default;

float HorizontalSliderBase::uiScale() const noexcept { return lookAndFeel.getUiScale(); }

void HorizontalSliderBase::updateColours (const ThemeColours& colours)
{
    valueColour = colours.controlTextDim;
    highlightColour = colours.sliderTickDim;
    labelColour = colours.rowLabel;

    // The style is read at this moment, so columnStyle has to be set before the colours are
    // applied for the inset to turn white.
    if (columnStyle)
        getSlider().setColour (LookAndFeel::insetColourId, juce::Colours::white);

    repaint();
}

float HorizontalSliderBase::getExtraRightWidth() const { return 0.0f; }
float HorizontalSliderBase::getValueWidth() const { return 47.0f; }
juce::String HorizontalSliderBase::getDisplayText() const { return {}; }
bool HorizontalSliderBase::applyTextEntry (const juce::String&) { return false; }
juce::String HorizontalSliderBase::getTextEntryString() const { return getDisplayText(); }

void HorizontalSliderBase::enablementChanged()
{
    getSlider().setAlpha (isEnabled() ? 1.0f : 0.3f);
    repaint();
}

void HorizontalSliderBase::mouseEnter (const juce::MouseEvent&)
{
    highlighted = true;
    repaint();
}

void HorizontalSliderBase::mouseExit (const juce::MouseEvent&)
{
    highlighted = false;
    repaint();
}

void HorizontalSliderBase::mouseDoubleClick (const juce::MouseEvent&) {}

void HorizontalSliderBase::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    // A slider that does not take the wheel (its own wheel off, disabled, or a two-value slider)
    // hands it back to its parent, which is this control: pass it upwards then instead of looping.
    if (! wheelEnabled || forwardingWheel)
    {
        juce::Component::mouseWheelMove (e, wheel);
        return;
    }

    auto& slider = getSlider();
    // Leaving the scope puts the flag back, so the next wheel event is forwarded again.
    const juce::ScopedValueSetter<bool> forwarding (forwardingWheel, true);
    slider.mouseWheelMove (e.getEventRelativeTo (&slider), wheel);
}

juce::Rectangle<int> HorizontalSliderBase::getSliderZone() const
{
    const auto s = uiScale();
    const auto extra = getExtraRightWidth();
    const auto width = (float) getWidth();

    if (columnStyle)
        return { 0, 0, nearest (width - extra), getHeight() };

    // The extra width is already in pixels and is not scaled. At scale 1, with a width of 400 and
    // no extra, the slider starts at 90 and is 400 - 47 - 90 = 263 wide.
    return { nearest (labelColumnWidth * s), 0,
             nearest (width - getValueWidth() * s - extra - labelColumnWidth * s), getHeight() };
}

void HorizontalSliderBase::resized()
{
    auto& slider = getSlider();
    auto zone = getSliderZone();
    // A narrow control yields a negative width, for instance 100 - 47 - 90 = -37, which becomes
    // zero here.
    slider.setBounds (zone.withWidth (juce::jmax (0, zone.getWidth())));
    slider.setMouseCursor (juce::MouseCursor::LeftRightResizeCursor);
}

void HorizontalSliderBase::paintBase (juce::Graphics& g)
{
    const auto s = uiScale();
    const auto bounds = getLocalBounds().toFloat();

    if (highlighted)
    {
        g.setColour (highlightColour);
        g.fillRoundedRectangle (bounds, 3.0f * s);
    }

    if (columnStyle)
        return;

    const auto& colours = lookAndFeel.getColours();
    if (rowLabelStyle)
    {
        g.setFont (lookAndFeel.cachedFontForSpec (Tokens::Tweak::RowLabel::kLabel));
        g.setColour (labelColour);
    }
    else
    {
        g.setFont (lookAndFeel.cachedFontForSpec (Tokens::Controls::ChipPill::kLabel));
        g.setColour (colours.chipLabel().withAlpha (0.85f));
    }

    g.drawText (label.toUpperCase(), juce::Rectangle<float> (textInset * s, 0.0f, (labelColumnWidth - textInset) * s, bounds.getHeight()),
                juce::Justification::centredLeft, true);

    const auto valueWidth = getValueWidth() * s;
    // The label's font carries over to the value text in both styles; in row label style its
    // colour does too.
    if (! rowLabelStyle)
        g.setColour (valueColour);

    g.drawText (getDisplayText(),
                juce::Rectangle<float> (bounds.getWidth() - valueWidth - getExtraRightWidth() - textInset * s, 0.0f,
                                        valueWidth, bounds.getHeight()),
                juce::Justification::centredRight, true);
}
} // namespace vandrelith
