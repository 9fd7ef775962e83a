/*
 * Paints the overlay's title row and handles hovering and clicking on its arrows. The owner sets
 * title, navIndex and navCount and then has to call layoutHitboxes() and repaint(), because the
 * arrow boxes have an area only while navCount is at least 1. Hovering sets a flag and repaints;
 * an arrow click passes its direction to onNavigate and leaves the page change to the owner, who
 * also supplies the close box's click handler.
 */
#include "gui/tweak/TweakHeader.h"

#include "gui/toolkit/Icons.h"
#include "gui/toolkit/LookAndFeel.h"
#include "gui/toolkit/SliderPage.h"
#include "gui/toolkit/Tokens.h"

#include <cmath>

namespace vandrelith
{
namespace
{
    // The arrow centres lie 36.07 - 20.91 = 15.16 page units apart, which leaves the two 15-unit
    // hit boxes just clear of each other.
    constexpr float arrowSize = 7.0f, previousCentre = 20.91f, nextCentre = 36.07f, titleX = 50.16f;
    constexpr float arrowBoxWidth = 15.0f, closeBoxWidth = 28.0f, closeRightInset = 24.0f, crossSize = 6.99869f;

    // In the default rounding mode ties go to the even number: 2.5 becomes 2 and 3.5 becomes 4.
    int headerRoundEven (float v) { return (int) std::nearbyint (v); }
}

TweakHeader::TweakHeader (Context& c)
    : Component (c)
{
    setInterceptsMouseClicks (false, true);

    for (auto* box : { &prevHitbox, &nextHitbox, &closeHitbox })
    {
        addAndMakeVisible (box);
        box->setMouseCursor (juce::MouseCursor::PointingHandCursor);
    }

    prevHitbox.onHover = [this] (bool on) { setHovered (prevHovered, on); };
    nextHitbox.onHover = [this] (bool on) { setHovered (nextHovered, on); };
    closeHitbox.onHover = [this] (bool on) { setHovered (closeHovered, on); };

    // A disabled arrow keeps its hit box, so the click has to test the state itself.
    prevHitbox.onClick = [this]
    {
        if (navCount >= 1 && isPreviousEnabled() && onNavigate != nullptr)
            onNavigate (false);
    };
    nextHitbox.onClick = [this]
    {
        if (navCount >= 1 && isNextEnabled() && onNavigate != nullptr)
            onNavigate (true);
    };
}

TweakHeader::~TweakHeader() = default;

void TweakHeader::defineLayout() {}

int TweakHeader::pageUnits (float units) const
{
    return SliderPage::toPixels (units, getWidth());
}

void TweakHeader::setHovered (bool& flag, bool hovered)
{
    if (flag == hovered)
        return;

    flag = hovered;
    repaint();
}

bool TweakHeader::isPreviousEnabled() const noexcept
{
    // When wrapping, the position does not matter and two pages are enough. Otherwise index 0 and
    // the unknown index -1 have no predecessor.
    return wrapNavigation ? navCount >= 2 : navIndex > 0;
}

bool TweakHeader::isNextEnabled() const noexcept
{
    // Without wrapping, -1 has to be ruled out separately: with 7 pages it would pass the upper
    // test, as -1 < 6.
    return wrapNavigation ? navCount >= 2 : (navIndex >= 0 && navIndex < navCount - 1);
}

void TweakHeader::resized()
{
    layoutHitboxes();
}

void TweakHeader::layoutHitboxes()
{
    const auto w = getWidth(), h = getHeight();
    if (w < 1 || h <= 0)
        return;

    const auto s = lookAndFeel.getUiScale();
    const auto c = pageUnits (closeBoxWidth);
    // Centres the box on the cross that paint() draws. At scale 1 both centres lie 24 + 3.499 =
    // 27.499 pixels from the right edge before rounding, so the two formulas have to change
    // together.
    closeHitbox.setBounds (headerRoundEven ((float) w - closeRightInset * s - crossSize * s * 0.5f - (float) c * 0.5f), 0, c, h);

    if (navCount < 1)
    {
        // Empty bounds take the boxes out of the mouse's reach while there is nothing to navigate.
        prevHitbox.setBounds ({});
        nextHitbox.setBounds ({});
        return;
    }

    const auto t = pageUnits (arrowBoxWidth);
    prevHitbox.setBounds (headerRoundEven ((float) pageUnits (previousCentre) - (float) t * 0.5f), 0, t, h);
    nextHitbox.setBounds (headerRoundEven ((float) pageUnits (nextCentre) - (float) t * 0.5f), 0, t, h);
}

const juce::Drawable* TweakHeader::arrowIcon (bool pointsRight, bool hovered, bool enabled)
{
    const auto& colours = lookAndFeel.getColours();
    const auto colour = enabled ? (hovered ? colours.overlayHeaderIconHover : colours.overlayHeaderIcon)
                                : colours.overlayHeaderIcon.withMultipliedAlpha (0.35f);

    // Rebuilt only when hover, enablement or the theme change the colour.
    auto& cached = pointsRight ? nextArrow : previousArrow;
    if (cached.drawable == nullptr || cached.argb != colour.getARGB())
    {
        cached.argb = colour.getARGB();
        cached.drawable = Icons::arrowRounded (colour, pointsRight);
    }
    // The cache keeps ownership; the pointer holds until the same arrow is asked for in another
    // colour.
    return cached.drawable.get();
}

void TweakHeader::themeChanged (Theme)
{
    // The cached arrows need no reset here: arrowIcon() compares the colour at the next paint and
    // rebuilds them.
    repaint();
}

void TweakHeader::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth(), h = (float) getHeight();
    const auto s = lookAndFeel.getUiScale();
    const auto& colours = lookAndFeel.getColours();
    const auto cy = h * 0.5f - 2.0f * s;

    if (navCount > 0)
    {
        const auto a = (float) pageUnits (arrowSize);
        const auto drawArrow = [&] (float centreX, bool pointsRight, bool hovered, bool enabled)
        {
            if (const auto* icon = arrowIcon (pointsRight, hovered, enabled))
                icon->drawWithin (g, { centreX - a * 0.5f, cy - a * 0.5f, a, a }, juce::RectanglePlacement::centred, 1.0f);
        };
        drawArrow ((float) pageUnits (previousCentre), false, prevHovered, isPreviousEnabled());
        drawArrow ((float) pageUnits (nextCentre), true, nextHovered, isNextEnabled());
    }

    g.setFont (lookAndFeel.cachedFontForSpec (Tokens::Tweak::Overlay::Header::kTitle));
    g.setColour (colours.overlayHeaderText);
    const auto titleLeft = (float) pageUnits (titleX);
    // Shifting the full-height rectangle up by 2 scaled pixels centres the title on cy, the line
    // of the arrows and the cross.
    g.drawText (title, juce::Rectangle<float> (titleLeft, -2.0f * s, juce::jmax (0.0f, w - titleLeft), h),
                juce::Justification::centredLeft, false);

    const auto half = crossSize * s * 0.5f;
    const auto cx = w - closeRightInset * s - half;
    g.setColour (closeHovered ? colours.overlayHeaderClose.brighter (0.6f) : colours.overlayHeaderClose);
    g.drawLine (cx - half, cy - half, cx + half, cy + half, 1.5f * s);
    g.drawLine (cx + half, cy - half, cx - half, cy + half, 1.5f * s);
}
} // namespace vandrelith
