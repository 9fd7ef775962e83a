/*
 * Shows a themed SVG diagram over a grid of dots, with a close cross in the top right corner.
 * paint() fetches the theme's drawable, has render() rebuild the cached image when its pixel size
 * or scale no longer fits, and draws the cross on top. Parsed drawables are kept for both themes,
 * while a theme change drops the image. A click on the cross only clears a UI state flag.
 */
#include "gui/spectrum/SignalFlowChart.h"

#include "gui/toolkit/ImageData.h"
#include "gui/toolkit/LookAndFeel.h"
#include "processor/UIState.h"

namespace vandrelith
{
SignalFlowChart::SignalFlowChart (Context& c) : Component (c)
{
    // The chart itself takes no clicks, but its child, the close hitbox, does.
    setInterceptsMouseClicks (false, true);
    setOpaque (true);

    closeHitbox.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    closeHitbox.onHover = [this] (bool hovered)
    {
        if (hovered == closeHovered)
            return;
        closeHovered = hovered;
        // Hovering changes only the cross, which is not part of the cached image, so its own area
        // is enough.
        repaint (closeHitbox.getBounds());
    };
    closeHitbox.onClick = [this] { uiState.set (UIState::SPECTRUM_SIGNAL_FLOW, false); };
    addAndMakeVisible (closeHitbox);
}

SignalFlowChart::~SignalFlowChart() = default;

void SignalFlowChart::resized()
{
    const auto a = juce::roundToInt (28.0f * lookAndFeel.getUiScale());
    closeHitbox.setBounds (getWidth() - a, 0, a, a);
}

void SignalFlowChart::themeChanged (Theme)
{
    // Size and scale still match after a theme change, so without this paint() would keep showing
    // the old colours.
    rendered = {};
    repaint();
}

const juce::Drawable* SignalFlowChart::drawableForTheme()
{
    const auto light = lookAndFeel.getTheme() == 1;
    // Each theme's SVG is parsed on first use. If parsing fails the slot stays null, paint() shows
    // the plain background with the cross, and the next paint tries again.
    auto& slot = drawables[light ? 1 : 0];

    if (slot == nullptr)
    {
        const auto* text = light ? ImageData::signalflowlight_svg : ImageData::signalflowdark_svg;
        const auto size = light ? ImageData::signalflowlight_svgSize : ImageData::signalflowdark_svgSize;
        if (auto xml = juce::parseXML (juce::String::fromUTF8 (text, size)))
            slot = juce::Drawable::createFromSVG (*xml);
    }

    return slot.get();
}

// Needs a drawable that is not null. d is the number of image pixels per view unit: a 600 wide
// view at d = 2 gives a 1200 pixel image, and the transform lets the rest draw in view units.
void SignalFlowChart::render (float d, const juce::Drawable* drawable)
{
    const auto s = lookAndFeel.getUiScale();
    const auto& colours = lookAndFeel.getColours();
    const auto w = (float) getWidth(), h = (float) getHeight();

    rendered = juce::Image (juce::Image::ARGB, juce::jmax (1, juce::roundToInt (d * w)), juce::jmax (1, juce::roundToInt (d * h)), true);
    renderedScale = d;

    juce::Graphics g (rendered);
    g.addTransform (juce::AffineTransform::scale (d));
    g.fillAll (colours.signalFlowBackground);

    const auto inner = juce::Rectangle<float> (5.0f * s, 5.0f * s, juce::jmax (0.0f, w - 10.0f * s), juce::jmax (0.0f, h - 10.0f * s));
    const auto bounds = drawable->getDrawableBounds();
    // Without an area there is nothing to divide by below, so the image stays plain background.
    if (bounds.isEmpty())
        return;

    // u is the size of one SVG unit in the view, so the dots scale with the diagram: at u = 2 they
    // are 2 wide and 10 apart, the first centred at (15, 11).
    const auto u = juce::jmin (inner.getWidth() / bounds.getWidth(), inner.getHeight() / bounds.getHeight());

    // u must be above 0, since both loops step by it and would not end otherwise.
    if (u > 0.0f && h > 5.5f * u && w > 7.5f * u)
    {
        g.setColour (colours.signalFlowDetail);
        for (auto y = 5.5f * u; y < h; y += 5.0f * u)
            for (auto x = 7.5f * u; x < w; x += 5.0f * u)
                g.fillEllipse (x - u * 0.5f, y - u * 0.5f, u, u);
    }

    drawable->drawWithin (g, inner, juce::RectanglePlacement::centred, 1.0f);
}

void SignalFlowChart::paint (juce::Graphics& g)
{
    const auto& colours = lookAndFeel.getColours();
    const auto* drawable = drawableForTheme();
    const auto w = (float) getWidth(), h = (float) getHeight();

    if (drawable == nullptr || w < 1.0f || h < 1.0f)
    {
        g.fillAll (colours.signalFlowBackground);
        paintClose (g);
        return;
    }

    const auto d = juce::jmax (1.0f, g.getInternalContext().getPhysicalPixelScaleFactor());
    if (! rendered.isValid() || rendered.getWidth() != juce::roundToInt (d * w) || rendered.getHeight() != juce::roundToInt (d * h)
        || ! juce::approximatelyEqual (renderedScale, d))
        render (d, drawable);

    // Scaling by 1 / d puts the image back to view size, so its pixels meet the physical ones.
    g.drawImageTransformed (rendered, juce::AffineTransform::scale (1.0f / d));
    paintClose (g);
}

void SignalFlowChart::paintClose (juce::Graphics& g)
{
    const auto s = lookAndFeel.getUiScale();
    const auto centre = closeHitbox.getBounds().toFloat().getCentre();
    const auto r = 3.499345f * s;

    g.setColour (lookAndFeel.getColours().signalFlowClose.withMultipliedAlpha (closeHovered ? 1.0f : 0.85f));
    g.drawLine (centre.x - r, centre.y - r, centre.x + r, centre.y + r, 1.5f * s);
    g.drawLine (centre.x + r, centre.y - r, centre.x - r, centre.y + r, 1.5f * s);
}
} // namespace vandrelith
