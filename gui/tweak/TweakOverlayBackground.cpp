/*
 * Paints the fill behind the calibration pages in one pass: a flat colour over the whole area,
 * then a vertical gradient over a strip along the top.
 */
#include "gui/tweak/TweakOverlayBackground.h"

#include "gui/toolkit/LookAndFeel.h"

namespace vandrelith
{
TweakOverlayBackground::TweakOverlayBackground (Context& c)
    : Component (c)
{
    setInterceptsMouseClicks (false, false);
}

TweakOverlayBackground::~TweakOverlayBackground() = default;

void TweakOverlayBackground::paint (juce::Graphics& g)
{
    const auto& colours = lookAndFeel.getColours();
    const auto bounds = getLocalBounds().toFloat();
    g.fillAll (colours.overlayBackground);

    // The strip grows with the UI scale, so at 2.0 it is about 57.4 pixels high; at zero or below
    // the flat fill stands alone.
    const auto glow = glowHeight * lookAndFeel.getUiScale();
    if (glow <= 0.0f)
        return;

    juce::ColourGradient gradient (colours.overlayGlow, bounds.getX(), bounds.getY(), colours.overlayGlowEnd, bounds.getX(),
                                   bounds.getY() + glow, false);

    if (lookAndFeel.getTheme() == 1)
    {
        // On the light theme the glow fades along a softer curve than a straight blend.
        constexpr std::pair<double, float> stops[] { { 0.125, 0.92609304f }, { 0.25, 0.84754f }, { 0.375, 0.7631871f },
                                                     { 0.5, 0.6712863f }, { 0.625, 0.568942f }, { 0.75, 0.45062524f },
                                                     { 0.875, 0.30249852f } };
        // Each stop scales the start colour's own alpha: halfway down, about 67% of it remains,
        // where a straight blend to a transparent end would leave 50%.
        for (const auto& [position, alpha] : stops)
            gradient.addColour (position, colours.overlayGlow.withMultipliedAlpha (alpha));
    }

    g.setGradientFill (gradient);
    g.fillRect (bounds.withHeight (glow));
}
} // namespace vandrelith
