/*
 * Draws a rounded note with centred, wrapped text that lets mouse clicks through. The owner sets
 * the text, measures it with buildLayout() and sets the bounds; paint() wraps at the same
 * layoutWidth times the UI scale, so measured and drawn lines match.
 */
#include "gui/shell/HoverInfoBox.h"

#include "gui/toolkit/LookAndFeel.h"
#include "gui/toolkit/Tokens.h"

namespace vandrelith
{
HoverInfoBox::HoverInfoBox (LookAndFeel& lnf) : lookAndFeel (lnf)
{
    setInterceptsMouseClicks (false, false);
}

HoverInfoBox::~HoverInfoBox()
{
    // The parent may be a layer that does not own this box, so it is detached before it goes.
    if (auto* parent = getParentComponent())
        parent->removeChildComponent (this);
}

juce::TextLayout HoverInfoBox::buildLayout (float width) const
{
    juce::AttributedString attributed;
    attributed.setJustification (juce::Justification::centred);
    attributed.append (text, lookAndFeel.cachedFontForSpec (Tokens::TooltipBar::kTooltip), lookAndFeel.getColours().tooltipText);

    juce::TextLayout layout;
    layout.createLayout (attributed, width);
    return layout;
}

void HoverInfoBox::setText (const juce::String& newText)
{
    if (newText == text)
        return;

    text = newText;
    repaint();
}

void HoverInfoBox::paint (juce::Graphics& g)
{
    const auto s = lookAndFeel.getUiScale();
    const auto& colours = lookAndFeel.getColours();
    const auto bounds = getLocalBounds().toFloat();
    const auto radius = 4.0f * s;

    g.setColour (colours.tooltipBackground);
    g.fillRoundedRectangle (bounds, radius);

    g.setColour (colours.tooltipRule);
    // Half a pixel in on each side, so the one-pixel outline falls on whole pixels inside the
    // bounds.
    g.drawRoundedRectangle (bounds.getX() + 0.5f, bounds.getY() + 0.5f, juce::jmax (0.0f, bounds.getWidth() - 1.0f),
                            juce::jmax (0.0f, bounds.getHeight() - 1.0f), radius, 1.0f);

    const juce::Rectangle<float> textArea (8.0f * s, 5.0f * s, juce::jmax (0.0f, bounds.getWidth() - 16.0f * s),
                                           juce::jmax (0.0f, bounds.getHeight() - 10.0f * s));
    // The layout is rebuilt only when text, scale or colour differs from the last paint; anything
    // else buildLayout() comes to depend on must join this test.
    if (paintedText != text || paintedScale != s || paintedColour != colours.tooltipText)
    {
        paintedLayout = buildLayout (layoutWidth * s);
        paintedText = text;
        paintedScale = s;
        paintedColour = colours.tooltipText;
    }

    paintedLayout.draw (g, textArea);
}
} // namespace vandrelith
