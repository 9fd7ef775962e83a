/*
 * Lets the user pick a hue on a rainbow strip and keeps the result as a hex colour. A press or
 * drag goes from x position to hue to colour to setHex, which stores the text and tells the owner;
 * painting goes the other way and places the knob from the stored text. The strip's rectangle is
 * set in resized, and until then positions are ignored. Both directions must use the same inset,
 * or the knob would drift from the pointer.
 */
#include "gui/toolkit/SignatureHueRow.h"

#include "gui/toolkit/HueTransform.h"
#include "gui/toolkit/LookAndFeel.h"

#include <cmath>

namespace vandrelith
{
namespace
{
    constexpr float stripWidth = 115.0f; // design units
    constexpr float stripHeight = 9.0f;
    constexpr float halo = 1.5f;
    constexpr float knobRadius = 3.5f;
    // Hue is circular: 1 is the same red as 0, and the knob would jump from the right end to the
    // left.
    constexpr float maximumHue = 0.99f;

    const juce::Colour defaultSignature { HueTransform::defaultSignatureArgb };

    int nearest (float v) { return (int) std::nearbyint (v); }
}

SignatureHueRow::SignatureHueRow (const juce::String& rowLabel, LookAndFeel& lnf)
    : SettingsRow (rowLabel, lnf), hex (HueTransform::argbToHexString (HueTransform::defaultSignatureArgb))
{
    setRepaintsOnMouseActivity (true);
}

SignatureHueRow::~SignatureHueRow() = default;

void SignatureHueRow::setHex (juce::String text, juce::NotificationType notification)
{
    // Parsed and formatted again, so that the comparison and the stored text use one spelling of a
    // colour.
    const auto normalised = HueTransform::argbToHexString (HueTransform::parseHexToArgb (text));
    const auto notify = notification != juce::dontSendNotification;

    // A notifying call stores and reports even an unchanged colour; a silent one repaints only on
    // a change. suppressNotify holds back the callback but not the new value.
    if (notify || normalised != hex)
    {
        hex = normalised;
        repaint();
    }

    if (notify && onHexChanged != nullptr && ! suppressNotify)
        onHexChanged (normalised);
}

float SignatureHueRow::hueAtPosition (int x) const
{
    if (stripBounds.isEmpty())
        return 0.0f;

    const auto s = lookAndFeel.getUiScale();
    const auto sh = (float) stripBounds.getHeight(), sw = (float) stripBounds.getWidth();
    // Knob radius plus halo, as in getKnobCentre. At scale 1 the strip is 115 by 9, so the inset
    // is 3 + 1.5 = 4.5 and the usable track 106: 4 pixels in still gives 0, 57 gives about 0.49,
    // and from 111 on it is 0.99.
    const auto inset = juce::jmin (sh * 0.5f - halo * s, knobRadius * s) + halo * s;
    if (sw - 2.0f * inset <= 0.0f)
        return 0.0f;

    return juce::jlimit (0.0f, 1.0f, ((float) x - (float) stripBounds.getX() - inset) / (sw - 2.0f * inset)) * maximumHue;
}

void SignatureHueRow::setHueFromPosition (int x, juce::NotificationType notification)
{
    if (stripBounds.isEmpty())
        return;

    // Only the hue comes from the strip; saturation and brightness are those of the default
    // colour.
    const auto colour = defaultSignature.withHue (juce::jlimit (0.0f, maximumHue, hueAtPosition (x)));
    setHex (HueTransform::argbToHexString (colour.getARGB()), notification);
}

float SignatureHueRow::knobHue() const
{
    const juce::Colour colour (HueTransform::parseHexToArgb (hex));
    // A near-grey colour has no telling hue, so the knob rests at the default's instead of at red.
    return colour.getSaturation() < 0.05f ? defaultSignature.getHue() : colour.getHue();
}

juce::Point<float> SignatureHueRow::getKnobCentre() const
{
    const auto s = lookAndFeel.getUiScale();
    const auto strip = stripBounds.toFloat();
    const auto g = halo * s;
    const auto radius = juce::jmin (strip.getHeight() * 0.5f - g, knobRadius * s);
    const auto trackStart = strip.getX() + g + radius;
    const auto trackWidth = juce::jmax (0.0f, strip.getWidth() - 2.0f * (g + radius));
    return { trackStart + knobHue() * trackWidth, strip.getCentreY() };
}

void SignatureHueRow::resized()
{
    // Replaces the base layout without calling it, so layoutContent is not reached from here. The
    // strip is right-aligned and centred: a 300 by 20 row at scale 1 gives x 185, y 5, 115 by 9.
    const auto s = lookAndFeel.getUiScale();
    const auto w = juce::jmax (1, juce::jmin (getWidth(), nearest (stripWidth * s)));
    const auto h = nearest (stripHeight * s);
    stripBounds = { getWidth() - w, (getHeight() - h) / 2, w, h };
}

void SignatureHueRow::layoutContent (juce::Rectangle<int>) {}

void SignatureHueRow::updateColours (const ThemeColours&)
{
    repaint();
}

void SignatureHueRow::paint (juce::Graphics& g)
{
    SettingsRow::paint (g);

    if (stripBounds.getWidth() < 1 || stripBounds.getHeight() < 1)
        return;

    const auto s = lookAndFeel.getUiScale();
    const auto alpha = isEnabled() ? 1.0f : 0.35f;
    const auto strip = stripBounds.toFloat();
    const auto sx = strip.getX(), sy = strip.getY(), sw = strip.getWidth(), sh = strip.getHeight();
    const auto hairline = lookAndFeel.getColours().hairline;

    {
        // The rounded clip holds for the rainbow only; the outline and knob are drawn after it is
        // restored.
        const juce::Graphics::ScopedSaveState saved (g);
        juce::Path clip;
        clip.addRoundedRectangle (strip, sh * 0.5f);
        g.reduceClipRegion (clip);

        const auto slices = juce::jmax (1, nearest (sw));
        const auto sliceWidth = sw / (float) slices;
        // Dividing by one less than the width makes the last slice reach hue 1, red again. The
        // special case avoids a division by zero for a strip one pixel wide.
        const auto divisor = nearest (sw) < 3 ? 1.0f : (float) (nearest (sw) - 1);
        for (int i = 0; i < slices; ++i)
        {
            g.setColour (juce::Colour::fromHSV ((float) i / divisor, 1.0f, 1.0f, alpha));
            // Each slice runs half a pixel into the next, so no seams show at fractional widths.
            g.fillRect (sx + (float) i * sliceWidth, sy, sliceWidth + 0.5f, sh);
        }
    }

    g.setColour (hairline.withMultipliedAlpha (alpha));
    g.drawRoundedRectangle (strip.reduced (0.5f), sh * 0.5f, 1.0f);

    const auto radius = juce::jmin (sh * 0.5f - halo * s, knobRadius * s);
    const auto centre = getKnobCentre();
    const auto knob = juce::Rectangle<float> (2.0f * radius, 2.0f * radius).withCentre (centre);

    g.setColour (juce::Colours::black.withAlpha (0.35f * alpha));
    // A shadow half a pixel lower, drawn first so that the white knob covers most of it.
    g.fillEllipse (knob.translated (0.0f, 0.5f));
    g.setColour (juce::Colours::white.withAlpha (alpha));
    g.fillEllipse (knob);
    g.setColour (hairline.withMultipliedAlpha (0.9f * alpha));
    g.drawEllipse (knob, 1.0f);
}

void SignatureHueRow::mouseMove (const juce::MouseEvent& e)
{
    setMouseCursor (stripBounds.contains (e.getPosition()) ? juce::MouseCursor::PointingHandCursor
                                                          : juce::MouseCursor::ParentCursor);
}

void SignatureHueRow::mouseExit (const juce::MouseEvent&)
{
    setMouseCursor (juce::MouseCursor::ParentCursor);
}

void SignatureHueRow::mouseDown (const juce::MouseEvent& e)
{
    if (! stripBounds.contains (e.getPosition()))
        return;

    // Only a press on the strip starts a drag, but the drag may then leave it: the hue is limited
    // to the ends.
    dragging = true;
    setHueFromPosition (e.x, juce::sendNotificationSync);
}

void SignatureHueRow::mouseDrag (const juce::MouseEvent& e)
{
    if (dragging)
        setHueFromPosition (e.x, juce::sendNotificationSync);
}

void SignatureHueRow::mouseUp (const juce::MouseEvent&)
{
    dragging = false;
}

void SignatureHueRow::mouseDoubleClick (const juce::MouseEvent&)
{
    dragging = false;
    // Works anywhere in the row. The presses of the double-click may have picked a hue already, so
    // the default is stored over it and reported.
    setHex (HueTransform::argbToHexString (HueTransform::defaultSignatureArgb), juce::sendNotificationSync);
}
} // namespace vandrelith
