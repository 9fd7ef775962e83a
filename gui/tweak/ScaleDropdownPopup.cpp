/*
 * Draws the two-row scale picker and turns mouse positions into picks. Painting and hit testing
 * take their rectangles from the same keyCell() and typeCell(), both derived from rows(), so the
 * cell that lights up is the one a press selects. A press reports through the callbacks and stores
 * nothing here; type and root are read through const pointers. Those pointers and the callbacks
 * may be null.
 */
#include "gui/tweak/ScaleDropdownPopup.h"

#include "dsp/Scale.h"
#include "gui/toolkit/LookAndFeel.h"
#include "gui/toolkit/Tokens.h"

namespace vandrelith
{
namespace
{
    // The left and top edges belong to the cell, the right and bottom edges do not, so a point on
    // a shared border counts for the right-hand neighbour.
    bool cellContains (juce::Rectangle<float> r, juce::Point<float> p)
    {
        return p.x >= r.getX() && p.x < r.getRight() && p.y >= r.getY() && p.y < r.getBottom();
    }
}

ScaleDropdownPopup::ScaleDropdownPopup (LookAndFeel& lnf)
    : lookAndFeel (lnf)
{
}

ScaleDropdownPopup::~ScaleDropdownPopup() = default;

ScaleDropdownPopup::Rows ScaleDropdownPopup::rows() const
{
    const auto s = lookAndFeel.getUiScale();
    const auto w = (float) getWidth(), h = (float) getHeight();

    Rows result;
    result.x = 6.0f * s;
    result.y = 4.0f * s;
    result.width = juce::jmax (0.0f, w - 12.0f * s);
    result.height = juce::jmax (0.0f, h - 8.0f * s);
    // The rows split what remains after a gap of 2 scaled pixels. At scale 1 and a height of 58
    // the usable height is 50, so the keys get 48 * 0.52 = 24.96 and the types 48 * 0.48 = 23.04.
    result.keyHeight = juce::jmin (result.height, (result.height - 2.0f * s) * 0.52f);
    result.typeHeight = juce::jmin (result.height, (result.height - 2.0f * s) * 0.48f);
    return result;
}

juce::Rectangle<float> ScaleDropdownPopup::keyCell (int index) const
{
    const auto a = rows();
    const auto cellWidth = a.width / 12.0f;
    return { a.x + (float) index * cellWidth, a.y, cellWidth, a.keyHeight };
}

juce::Rectangle<float> ScaleDropdownPopup::typeCell (int index) const
{
    const auto a = rows();
    const auto cellWidth = a.width / 3.0f;
    return { a.x + (float) index * cellWidth, a.y + a.height - a.typeHeight, cellWidth, a.typeHeight };
}

int ScaleDropdownPopup::typeCellAt (juce::Point<float> p) const
{
    for (int k = 0; k < (int) kTypeValue.size(); ++k)
        if (cellContains (typeCell (k), p))
            return k;
    return -1;
}

int ScaleDropdownPopup::keyCellAt (juce::Point<float> p) const
{
    for (int i = 0; i < (int) kDisplayPc.size(); ++i)
        if (cellContains (keyCell (i), p))
            return i;
    return -1;
}

int ScaleDropdownPopup::currentType() const
{
    // Without a source the type reads as 0, which matches no type cell and marks no key.
    return scaleTypeValue != nullptr ? (int) scaleTypeValue->load() : 0;
}

void ScaleDropdownPopup::mouseMove (const juce::MouseEvent& e)
{
    const auto type = typeCellAt (e.position);
    // At most one of the two indices is 0 or more, so a single cell lights up.
    const auto key = type >= 0 ? -1 : keyCellAt (e.position);

    setMouseCursor (type >= 0 || key >= 0 ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);

    if (type == hoveredType && key == hoveredKey)
        return;

    hoveredType = type;
    hoveredKey = key;
    repaint();
}

void ScaleDropdownPopup::mouseExit (const juce::MouseEvent&)
{
    if (hoveredType == -1 && hoveredKey == -1)
        return;

    hoveredType = hoveredKey = -1;
    repaint();
}

void ScaleDropdownPopup::mouseDown (const juce::MouseEvent& e)
{
    if (const auto type = typeCellAt (e.position); type >= 0)
    {
        if (onTypeChosen != nullptr)
            onTypeChosen (kTypeValue[(size_t) type]);
        return;
    }

    // The root is reported before the type. With type 1 stored, pressing the fourth cell sends
    // root 0 and then type 2; with type 3 stored it sends root 0 alone.
    if (const auto key = keyCellAt (e.position); key >= 0)
    {
        if (onRootChosen != nullptr)
            onRootChosen (kDisplayPc[(size_t) key]);

        // A key only means something in a major or minor scale.
        if (currentType() <= 1 && onTypeChosen != nullptr)
            onTypeChosen (2);
    }
}

void ScaleDropdownPopup::paint (juce::Graphics& g)
{
    const auto s = lookAndFeel.getUiScale();
    const auto w = (float) getWidth(), h = (float) getHeight();
    const auto stroke = 0.6f * s * 1.4925373f;

    g.setColour (fillColour);
    // The border below is stroked centred on its rectangle, so insetting that by a full stroke and
    // the fill by half a stroke makes their outer edges coincide.
    g.fillRoundedRectangle (stroke * 0.5f, stroke * 0.5f, juce::jmax (0.0f, w - stroke), juce::jmax (0.0f, h - stroke), 4.0f * s);
    if (! borderColour.isTransparent())
    {
        g.setColour (borderColour);
        g.drawRoundedRectangle (stroke, stroke, juce::jmax (0.0f, w - 2.0f * stroke), juce::jmax (0.0f, h - 2.0f * stroke), 4.0f * s, stroke);
    }

    g.setFont (lookAndFeel.cachedFontForSpec (Tokens::Tweak::RowLabel::kLabel));
    const auto type = currentType();
    // A missing root source gives -1, which equals no pitch class.
    const auto root = scaleRootValue != nullptr ? (int) scaleRootValue->load() : -1;
    const auto idle = [this] (bool hovered) { return accentColour.withMultipliedAlpha (hovered ? 0.6f : 0.4f); };

    for (int i = 0; i < (int) kDisplayPc.size(); ++i)
    {
        const auto pc = kDisplayPc[(size_t) i];
        const auto marked = type > 1 && pc == root;
        g.setColour (marked ? accentColour : idle (i == hoveredKey));
        g.drawText (scale::kNoteName[(size_t) pc], keyCell (i), juce::Justification::centred, false);
    }

    const auto a = rows();
    const auto keyBottom = a.y + a.keyHeight;
    const auto typeTop = a.y + a.height - a.typeHeight;
    g.setColour (separatorColour);
    // Starts midway through the gap: in the 58-pixel example that runs from 28.96 to 30.96, at
    // 29.96.
    g.fillRect (a.x, (keyBottom + typeTop) * 0.5f, a.width, 0.5f * s);

    for (int k = 0; k < (int) kTypeValue.size(); ++k)
    {
        // Relies on kTypeValue counting up from 1 in cell order: cell 0 stands for type 1.
        g.setColour (type == k + 1 ? accentColour : idle (k == hoveredType));
        g.drawText (kTypeLabel[(size_t) k], typeCell (k), juce::Justification::centred, false);
    }
}
} // namespace vandrelith
