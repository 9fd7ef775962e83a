/*
 * Shows a button's state through the colour of a rebuilt icon, the component's alpha and the
 * cursor. Pointer events lead to updateVisualState, which calls refreshIcon when there is an
 * iconFactory; paint only draws the drawables made there. The flags are plain fields, so a change
 * to one shows only after one of those two methods is called.
 */
#include "gui/toolkit/NavIconButton.h"

#include "gui/toolkit/LookAndFeel.h"

namespace vandrelith
{
NavIconButton::NavIconButton (LookAndFeel& lnf, float size, float idle)
    : lookAndFeel (lnf), iconSize (size), idleAlpha (idle)
{
    setInterceptsMouseClicks (true, false);
    // No factory is set yet, so this applies just the alpha and cursor; the icon stays null and
    // paint draws nothing until a refresh.
    updateVisualState();
}

NavIconButton::~NavIconButton() = default;

void NavIconButton::refreshIcon()
{
    // While active, this factory takes precedence over iconFactory, and the pointer makes no
    // difference to its colour.
    if (active && activeIconFactory)
    {
        icon = activeIconFactory (enabled ? hoverColour : normalColour);
    }
    else if (iconFactory)
    {
        juce::Colour colour;
        if (! enabled)
            colour = normalColour;
        else if (active)
            colour = hoverColour;
        else if (displayOnly)
            colour = normalColour;
        else
            colour = isMouseOver (true) ? hoverColour : normalColour;

        icon = iconFactory (colour);
    }

    // The overlay exists only while active; otherwise the old one is released here.
    overlay = (overlayFactory && active) ? overlayFactory (hoverColour) : nullptr;
    repaint();
}

void NavIconButton::updateVisualState()
{
    if (iconFactory)
    {
        refreshIcon();
        // With a factory the icon's colour shows the hover, so alpha only tells enabled from
        // disabled. Without one, alpha has to show the hover too, rising from idleAlpha to 1.
        setAlpha (enabled ? 1.0f : disabledAlpha);
    }
    else if (! enabled)
    {
        setAlpha (disabledAlpha);
    }
    else if (displayOnly)
    {
        setAlpha (idleAlpha);
    }
    else
    {
        setAlpha (isMouseOver (true) ? 1.0f : idleAlpha);
    }

    setMouseCursor (enabled && ! displayOnly ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
}

juce::Rectangle<float> NavIconButton::getIconArea() const
{
    const auto scale = lookAndFeel.getUiScale();
    const auto bounds = getLocalBounds().toFloat();
    // The icon shrinks to fit: size 20 at scale 1.5 asks for 30, but a component of 40 by 24 gives
    // 24.
    const auto side = juce::jmin (iconSize * scale, bounds.getWidth(), bounds.getHeight());

    if (useIconOffset)
        return juce::Rectangle<float> (iconOffset.x * scale, iconOffset.y * scale, side, side).getIntersection (bounds);

    return juce::Rectangle<float> (side, side).withCentre (bounds.getCentre());
}

void NavIconButton::paint (juce::Graphics& g)
{
    if (icon == nullptr)
        return;

    const auto area = getIconArea();
    const auto placement = juce::RectanglePlacement::centred;

    // Drawn first, so the icon lies on top; scaling keeps the two centred on each other.
    if (overlay != nullptr)
    {
        const auto overlayArea = overlayScale == 1.0f
                                     ? area
                                     : area.withSizeKeepingCentre (area.getWidth() * overlayScale, area.getHeight() * overlayScale);
        overlay->drawWithin (g, overlayArea, placement, 1.0f);
    }

    icon->drawWithin (g, area, placement, 1.0f);
}

void NavIconButton::mouseEnter (const juce::MouseEvent&)
{
    updateVisualState();
}

void NavIconButton::mouseExit (const juce::MouseEvent&)
{
    updateVisualState();
}

void NavIconButton::mouseUp (const juce::MouseEvent& event)
{
    // A press that turned into a drag does not count as a click.
    if (event.mouseWasClicked() && enabled && ! displayOnly && onClick)
        onClick();
}
} // namespace vandrelith
