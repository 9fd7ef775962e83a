/*
 * Draws a clickable text row with a small vector icon and passes its address on when clicked.
 * Colour and address are public fields read at paint and click time, while the scale and font come
 * from the shared look-and-feel.
 */
#include "gui/toolkit/LinkRow.h"

#include "gui/toolkit/LinkOpener.h"
#include "gui/toolkit/LookAndFeel.h"
#include "gui/toolkit/Tokens.h"

namespace vandrelith
{
LinkRow::LinkRow (const juce::String& linkText, LookAndFeel& lnf)
    : juce::Button (linkText), lookAndFeel (lnf)
{
    setButtonText (linkText);
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

LinkRow::~LinkRow() = default;

void LinkRow::clicked()
{
    if (url.isWellFormed())
        LinkOpener::open (url);
}

void LinkRow::paintButton (juce::Graphics& g, bool highlighted, bool)
{
    const auto s = lookAndFeel.getUiScale();
    const auto ink = colour.withMultipliedAlpha (highlighted ? 1.0f : 0.6f);
    const auto bounds = getLocalBounds().toFloat();

    g.setColour (ink);
    g.setFont (lookAndFeel.cachedFontForSpec (Tokens::Tweak::RowLabel::kLabel));
    g.drawText (getButtonText().toUpperCase(), bounds, juce::Justification::centredLeft, true);

    // The icon: a box with an arrow leaving it at the top right.
    const auto lineWidth = juce::jmax (1.2f * s, 1.0f);
    // The icon is centred in a column at the right edge. At scale 1 the column is 15 wide and the
    // box 11, leaving 2 pixels on either side.
    const auto box = 11.0f * s;
    const auto column = juce::jmin (bounds.getWidth(), 15.0f * s);
    const auto ix = bounds.getRight() - column + (column - box) * 0.5f;
    const auto iy = bounds.getY() + (bounds.getHeight() - box) * 0.5f;

    // The outline fills the lower left 68% of the square, leaving room for the arrow's tip at the
    // top right corner.
    g.drawRoundedRectangle (ix, iy + 0.32f * box, 0.68f * box, 0.68f * box, 1.5f * s, lineWidth);
    g.drawLine (ix + 0.44f * box, iy + 0.56f * box, ix + box, iy, lineWidth);
    g.drawLine (ix + box, iy, ix + box - 0.34f * box, iy, lineWidth);
    g.drawLine (ix + box, iy, ix + box, iy + 0.34f * box, lineWidth);
}
} // namespace vandrelith
