/*
 * Shows a message card with one or two buttons and reports the answer through onConfirm or
 * onCancel. cached() lays out the texts and boxes, and both painting and hit testing read that
 * result, so a button is clickable exactly where it is drawn. Clicks and keys end in resolve(),
 * which hides the popup and runs at most one of the two callbacks.
 */
#include "gui/shell/ConfirmPopup.h"

#include "gui/toolkit/LookAndFeel.h"
#include "gui/toolkit/Tokens.h"
#include "presets/browser/TextWidth.h"

namespace vandrelith
{
namespace
{
// Drawn on a grid of 38 by 34, the numbers paint() divides by. It is an open outline meant to be
// stroked, not filled.
const char* const alertIconPath =
    "M19 12.25V19.5833M19 24.9167H19.0158M16.2925 4.11167L2.88164 26.5C2.60514 26.9788 2.45884 27.5217 2.45729 28.0747"
    "C2.45574 28.6276 2.599 29.1713 2.87281 29.6517C3.14663 30.132 3.54145 30.5324 4.01801 30.8128C4.49456 31.0932 5.03624 31.2439 "
    "5.58914 31.25H32.4108C32.9637 31.2439 33.5054 31.0932 33.9819 30.8128C34.4585 30.5324 34.8533 30.132 35.1271 29.6517"
    "C35.4009 29.1713 35.5442 28.6276 35.5427 28.0747C35.5411 27.5217 35.3948 26.9788 35.1183 26.5L21.7075 4.11167"
    "C21.4252 3.64634 21.0278 3.26161 20.5535 2.9946C20.0793 2.7276 19.5442 2.58733 19 2.58733C18.4557 2.58733 17.9207 2.7276 "
    "17.4464 2.9946C16.9722 3.26161 16.5747 3.64634 16.2925 4.11167Z";

const juce::Colour cardFill { 0xFF252528 }, cardOutline { 0xFF3C595D }, alertColour { 0xFFF54A4A };
const juce::Colour cancelColour { 0xFF4C5261 }, confirmColour { 0xFFA4E2ED };

juce::TextLayout layoutText (const juce::String& text, const juce::Font& font, float width)
{
    juce::AttributedString attributed;
    attributed.setJustification (juce::Justification::centred);
    // The colour is fixed in the layout here, so drawing it later ignores the colour set on the
    // graphics context.
    attributed.append (text, font, juce::Colours::white);

    juce::TextLayout layout;
    layout.createLayout (attributed, width);
    return layout;
}
} // namespace

ConfirmPopup::ConfirmPopup (Context& c)
    : Component (c), alertIcon (juce::Drawable::parseSVGPath (alertIconPath))
{
    setInterceptsMouseClicks (true, true);
    // Needed for keyPressed() to receive Escape and Return.
    setWantsKeyboardFocus (true);
}

ConfirmPopup::~ConfirmPopup() = default;

juce::String ConfirmPopup::confirmTitle (const juce::String& text)
{
    // The first blank line divides title from body: "Delete?\n\nThis is final." gives "Delete?"
    // and "This is final.". Later blank lines stay in the body, and a text without one has no
    // title.
    const auto split = text.indexOf ("\n\n");
    return split < 0 ? juce::String() : text.substring (0, split).trim();
}

juce::String ConfirmPopup::confirmBody (const juce::String& text)
{
    const auto split = text.indexOf ("\n\n");
    return split < 0 ? text : text.substring (split + 2).trim();
}

ConfirmPopup::Layout ConfirmPopup::computeLayout() const
{
    // Returns a copy, which stays valid when the cache is rebuilt.
    return cached().layout;
}

const ConfirmPopup::Cache& ConfirmPopup::cached() const
{
    const auto s = lookAndFeel.getUiScale();
    // Everything the layout depends on has to be compared here and stored below. An input left out
    // of this test would leave old boxes on screen and under the mouse. The returned reference
    // points to the one cache, which the next rebuild overwrites.
    if (cache.scale == s && cache.bounds == getLocalBounds() && cache.message == message && cache.singleButton == singleButton
        && cache.confirmLabel == confirmLabel && cache.cancelLabel == cancelLabel)
        return cache;

    cache.scale = s;
    cache.bounds = getLocalBounds();
    cache.message = message;
    cache.singleButton = singleButton;
    cache.confirmLabel = confirmLabel;
    cache.cancelLabel = cancelLabel;

    const auto bodyFont = lookAndFeel.cachedFontForSpec (Tokens::Modals::Confirm::kBody);
    const auto titleFont = bodyFont.withHeight (bodyFont.getHeight() * 1.16f);
    const auto buttonFont = lookAndFeel.cachedFontForSpec (Tokens::Modals::Confirm::kButton);

    // With two buttons the message is not split, and the whole text becomes the body.
    const auto titleText = singleButton ? confirmTitle (message) : juce::String();
    const auto bodyText = singleButton ? confirmBody (message) : message;

    const auto cardWidth = 520.0f * s, margin = 22.0f * s;
    const auto textWidth = cardWidth - 2.0f * margin;
    cache.body = layoutText (bodyText, bodyFont, textWidth);
    cache.title = titleText.isNotEmpty() ? layoutText (titleText, titleFont, textWidth) : juce::TextLayout();
    const auto bodyHeight = cache.body.getHeight();
    const auto titleHeight = titleText.isNotEmpty() ? cache.title.getHeight() : 0.0f;
    // Without a title its gap goes too, so the body moves up to just below the icon.
    const auto titleGap = titleHeight > 0.0f ? 7.0f * s : 0.0f;

    // From top to bottom: margin, icon, gap, title, title gap, body, margin, button row, margin.
    // At a scale of 1, with no title and a body 40 high, that is 22 + 59 + 18 + 40 + 22 + 40 + 22
    // = 223.
    const auto cardHeight = margin + 59.0f * s + 18.0f * s + titleHeight + titleGap + bodyHeight + margin + 40.0f * s + margin;
    const auto cx = (float) getWidth() / 2.0f, cy = (float) getHeight() / 2.0f;

    auto& cardLayout = cache.layout;
    cardLayout.card = { cx - 260.0f * s, cy - cardHeight / 2.0f, cardWidth, cardHeight };
    cardLayout.icon = { cx - 33.0f * s, cardLayout.card.getY() + margin, 66.0f * s, 59.0f * s };
    cardLayout.title = { cardLayout.card.getX() + margin, cardLayout.icon.getBottom() + 18.0f * s, textWidth, titleHeight };
    cardLayout.body = { cardLayout.card.getX() + margin, cardLayout.title.getY() + titleHeight + titleGap, textWidth, bodyHeight };

    const auto buttonWidth = [&] (const juce::String& label)
    { return plain_preset_manager::gui::presets::glyphLineWidth (buttonFont, label.toUpperCase()) + 2.0f * 28.0f * s; };

    // The 5 units centre the 30 unit button in its 40 unit row.
    const auto buttonTop = cardLayout.card.getBottom() - margin - 40.0f * s + 5.0f * s;
    const auto buttonHeight = 30.0f * s, gap = 28.0f * s;
    const auto cancelWidth = buttonWidth (cancelLabel), confirmWidth = buttonWidth (confirmLabel);

    if (singleButton)
    {
        cardLayout.confirmButton = { cx - confirmWidth / 2.0f, buttonTop, confirmWidth, buttonHeight };
        // This box lies over the confirm button, but with a single button neither paint() nor
        // buttonAt() uses it.
        cardLayout.cancelButton = { cx - cancelWidth / 2.0f, buttonTop, cancelWidth, buttonHeight };
    }
    else
    {
        // Centres the pair with the gap between. Widths of 100 and 120 at a scale of 1 make 248,
        // so cancel starts 124 left of the centre and confirm 4 right of it.
        const auto left = cx - (cancelWidth + gap + confirmWidth) / 2.0f;
        cardLayout.cancelButton = { left, buttonTop, cancelWidth, buttonHeight };
        cardLayout.confirmButton = { left + cancelWidth + gap, buttonTop, confirmWidth, buttonHeight };
    }

    return cache;
}

void ConfirmPopup::resolve (int result)
{
    // Both callbacks are taken out and the popup is hidden before either runs. An answer therefore
    // cannot fire twice, and a callback may set up this popup for a new question without having it
    // cleared afterwards.
    auto confirm = std::exchange (onConfirm, nullptr);
    auto cancel = std::exchange (onCancel, nullptr);
    hoveredButton = -1;
    setVisible (false);

    if (result == 1)
    {
        if (confirm)
            confirm();
    }
    else if (cancel)
    {
        cancel();
    }
}

int ConfirmPopup::buttonAt (juce::Point<float> position) const
{
    const auto cardLayout = computeLayout();

    if (! singleButton && cardLayout.cancelButton.contains (position))
        return 0;

    if (cardLayout.confirmButton.contains (position))
        return 1;

    return -1;
}

void ConfirmPopup::setHoveredButton (int button)
{
    // Set before the early return: resolve() and mouseExit() reset hoveredButton without touching
    // the cursor, so an unchanged index does not mean that the cursor is right.
    setMouseCursor (button >= 0 ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);

    if (button == hoveredButton)
        return;

    hoveredButton = button;
    repaint();
}

void ConfirmPopup::mouseMove (const juce::MouseEvent& event)
{
    setHoveredButton (buttonAt (event.position));
}

void ConfirmPopup::mouseExit (const juce::MouseEvent&)
{
    if (hoveredButton == -1)
        return;

    hoveredButton = -1;
    repaint();
}

void ConfirmPopup::mouseDown (const juce::MouseEvent& event)
{
    const auto button = buttonAt (event.position);

    if (button >= 0)
        resolve (button);
    else if (! computeLayout().card.contains (event.position))
        resolve (0);
}

bool ConfirmPopup::keyPressed (const juce::KeyPress& key)
{
    // The comparison with a key code matches just the key without modifiers.
    if (key == juce::KeyPress::escapeKey)
    {
        resolve (0);
        return true;
    }

    if (key == juce::KeyPress::returnKey)
    {
        // Return confirms whichever button the mouse is over.
        resolve (1);
        return true;
    }

    return false;
}

void ConfirmPopup::themeChanged (Theme)
{
    repaint();
}

void ConfirmPopup::paint (juce::Graphics& g)
{
    const auto s = lookAndFeel.getUiScale();
    const auto& current = cached();
    const auto& cardLayout = current.layout;
    const auto line = juce::jmax (s, 1.0f);
    const auto radius = juce::jmax (5.9f * s, 1.0f);

    g.setColour (cardFill);
    g.fillRoundedRectangle (cardLayout.card, radius);
    g.setColour (cardOutline);
    // Moved in by half the line's width so that the outline stays within the card's box.
    g.drawRoundedRectangle (cardLayout.card.reduced (line / 2.0f), radius, line);

    const auto sx = cardLayout.icon.getWidth() / 38.0f, sy = cardLayout.icon.getHeight() / 34.0f;
    g.setColour (alertColour);
    // The transform moves the points before they are stroked and does not thicken the line, so the
    // thickness is scaled separately: 3 * 66 / 38, about 5.2 pixels at a scale of 1.
    g.strokePath (alertIcon,
                  juce::PathStrokeType (3.0f * sx, juce::PathStrokeType::curved, juce::PathStrokeType::rounded),
                  juce::AffineTransform::scale (sx, sy).translated (cardLayout.icon.getX(), cardLayout.icon.getY()));

    if (singleButton && cardLayout.title.getHeight() > 0.0f)
        current.title.draw (g, cardLayout.title);

    current.body.draw (g, cardLayout.body);

    if (! singleButton)
        drawButton (g, cardLayout.cancelButton, cancelLabel, cancelColour, hoveredButton == 0);

    drawButton (g, cardLayout.confirmButton, confirmLabel, confirmColour, hoveredButton == 1);
}

void ConfirmPopup::drawButton (juce::Graphics& g, juce::Rectangle<float> area, const juce::String& label, juce::Colour colour,
                               bool highlighted) const
{
    const auto s = lookAndFeel.getUiScale();
    const auto line = juce::jmax (s, 1.0f);
    // The outline and the label share this colour, so both brighten under the mouse.
    const auto shown = highlighted ? colour.brighter (0.25f) : colour;

    g.setColour (shown);
    g.drawRoundedRectangle (area.reduced (line / 2.0f), juce::jmax (3.0f * s, 1.0f), line);
    g.setFont (lookAndFeel.cachedFontForSpec (Tokens::Modals::Confirm::kButton));
    g.drawText (label.toUpperCase(), area, juce::Justification::centred, false);
}
} // namespace vandrelith
