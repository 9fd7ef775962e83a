/*
 * Paints a button as an outlined pill, taking the state from juce::Button and the shape from
 * segmentPosition. Colours are picked first, then adjusted for the pointer, and dimmed last if the
 * button is disabled.
 */
#include "gui/toolkit/OutlinePillButton.h"

#include "gui/toolkit/LookAndFeel.h"
#include "gui/toolkit/Painting.h"
#include "gui/toolkit/Tokens.h"

namespace vandrelith
{
OutlinePillButton::OutlinePillButton (const juce::String& buttonText, LookAndFeel& lnf)
    : juce::Button (buttonText), lookAndFeel (lnf)
{
    setButtonText (buttonText);
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

OutlinePillButton::~OutlinePillButton() = default;

void OutlinePillButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const auto alpha = isEnabled() ? 1.0f : 0.35f;
    auto outline = accented ? accentColour : outlineColour;
    auto ink = accented ? accentColour : textColour;
    auto fill = juce::Colours::transparentBlack;

    if ((highlighted || down) && isEnabled())
    {
        // Text takes the brightened outline colour as well, so textColour is not used while the
        // pointer is over the button.
        outline = ink = outline.brighter (0.12f);
        fill = hoverFillColour.withAlpha (0.15f);
    }

    const auto s = lookAndFeel.getUiScale();
    auto font = lookAndFeel.cachedFontForSpec (Tokens::Tweak::RowLabel::kLabel);
    font = font.withHeight (font.getHeight() * fontScale);

    const auto bounds = getLocalBounds().toFloat();
    // The stroke never gets thinner than one pixel: at scale 1 the product is about 0.9 and
    // becomes 1, at scale 2 it is about 1.8. The flags tell which ends are outer ones: leftOfPair
    // gives true and false, alone gives true for both.
    SegmentedPairPainter::paintFlipFlopSegment (g, bounds, bounds.getHeight() * 0.5f, juce::jmax (0.6f * s * 1.4925373f, 1.0f),
                                                segmentPosition != rightOfPair, segmentPosition != leftOfPair,
                                                { outline.withMultipliedAlpha (alpha), ink.withMultipliedAlpha (alpha),
                                                  fill.withMultipliedAlpha (alpha) },
                                                getButtonText().toUpperCase(), font);
}
} // namespace vandrelith
