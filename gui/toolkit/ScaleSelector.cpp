/*
 * Draws a three-part scale control and turns presses on it into parameter writes or a request for
 * the dropdown. zoneBounds is the one source of the layout: painting uses its rectangles and
 * zoneAt derives the hit columns from them. The type and root are read afresh from the raw values,
 * so a press writes the parameter and then repaints. The remembered type is only read here; the
 * owner has to keep it up to date.
 */
#include "gui/toolkit/ScaleSelector.h"

#include "dsp/Scale.h"
#include "gui/toolkit/LookAndFeel.h"
#include "gui/toolkit/Painting.h"
#include "gui/toolkit/Tokens.h"

namespace vandrelith
{
namespace
{
    constexpr float pillPadding = 7.0f; // design units each side of the pill text
    constexpr float pillHeight = 10.0f / 0.67f;
    constexpr float gap = 4.0f;
    constexpr float textGap = 3.0f;     // between the scale text and the chevron

    /** The chevrons in chevron units (multiples of 0.18 font heights); (0.777, 2.612) is the point
        that sits at the end of the text gap, on the field's centre line. */
    juce::Path makeChevron (bool open)
    {
        // The closed chevron is one vee from 1.994 down to 3.217. The open one is two, from 1.389
        // to 2.612 and from 2.611 to 3.834, which meet at the centre line.
        juce::Path path;
        const auto addVee = [&path] (float top)
        {
            path.startNewSubPath (0.777f, top);
            path.lineTo (2.001f, top + 1.223f);
            path.lineTo (3.225f, top);
        };

        if (open)
        {
            addVee (1.389f);
            addVee (2.611f);
        }
        else
        {
            addVee (1.994f);
        }
        return path;
    }

    const juce::Path& chevron (bool open)
    {
        // Built once on first use and shared by all selectors; size and position come from the
        // transform at paint time.
        static const juce::Path closedShape = makeChevron (false), openShape = makeChevron (true);
        return open ? openShape : closedShape;
    }

    constexpr float chevronWidth = 3.225f - 0.777f;
}

ScaleSelector::ScaleSelector (LookAndFeel& lnf)
    : lookAndFeel (lnf)
{
    setAccent (lookAndFeel.getColours().controlAccent);
}

ScaleSelector::~ScaleSelector() = default;

void ScaleSelector::setAccent (juce::Colour controlAccent)
{
    accentColour = controlAccent;
    dimBorderColour = dimTextColour = controlAccent.withMultipliedAlpha (0.4f);
    repaint();
}

float ScaleSelector::stringWidth (const juce::Font& font, const juce::String& text)
{
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (font, text, 0.0f, 0.0f);
    return glyphs.getBoundingBox (0, -1, true).getWidth();
}

// Lays out pill, gap, field, gap, pill between two equal margins. With scale 1, a 200 by 20
// control and a widest pill text of 20: the margin is 10, each pill 34, the field starts at 48 and
// is 104 wide, and the OFF pill runs from 156 to 190.
juce::Rectangle<float> ScaleSelector::zoneBounds (Zone zone) const
{
    const auto s = lookAndFeel.getUiScale();
    const auto font = lookAndFeel.cachedFontForSpec (Tokens::Tweak::RowLabel::kLabel);
    const auto w = (float) getWidth(), h = (float) getHeight();

    // Both pills take the width of the wider text, so the control stays symmetrical.
    const auto pill = 2.0f * pillPadding * s + juce::jmax (stringWidth (font, "ON"), stringWidth (font, "OFF"));
    const auto ph = pillHeight * s;
    const auto y = (h - ph) * 0.5f;
    const auto margin = juce::jmin (h * 0.5f, 12.0f);
    const auto g = gap * s;

    const auto middleX = margin + pill + g;
    // The field absorbs all spare width. It stops at 0 when the control is too narrow, and the
    // pills keep their size.
    const auto middleWidth = juce::jmax (0.0f, juce::jmax (0.0f, w - 2.0f * margin) - 2.0f * pill - 2.0f * g);

    switch (zone)
    {
        case onPill: return { margin, y, pill, ph };
        case middleField: return { middleX, y, middleWidth, ph };
        case offPill: return { middleX + middleWidth + g, y, pill, ph };
    }
    return {};
}

// Tested from right to left against left edges only, so a gap belongs to the zone on its left and
// the right margin to OFF. In the 200 wide example, x = 46 is ON, 50 the field, 195 OFF and 5
// nothing.
int ScaleSelector::zoneAt (float x) const
{
    if (x >= zoneBounds (offPill).getX())
        return offPill;
    if (x >= zoneBounds (middleField).getX())
        return middleField;
    if (x >= zoneBounds (onPill).getX())
        return onPill;
    return -1;
}

bool ScaleSelector::isOn() const
{
    return typeValue != nullptr && (int) typeValue->load() != 0;
}

void ScaleSelector::writeType (int type)
{
    if (typeParameter == nullptr)
        return;

    // Each write is an edit of its own: it must not join the previous edit's undo step.
    if (undoManager != nullptr)
        undoManager->beginNewTransaction();

    // The choice index is converted to the host's 0 to 1 range, and limited in case the index lies
    // outside the choices.
    typeParameter->setValueNotifyingHost (juce::jlimit (0.0f, 1.0f, typeParameter->convertTo0to1 ((float) type)));
}

juce::String ScaleSelector::getScaleText() const
{
    const auto type = isOn() ? (int) typeValue->load() : lastType;
    // The double remainder keeps the index within 0 to 11 for negative values too: -1 gives 11 and
    // 14 gives 2. Without a root value the first note is used.
    const auto root = rootValue != nullptr ? (((int) rootValue->load()) % 12 + 12) % 12 : 0;
    const juce::String name (scale::kNoteName[(size_t) root]);

    if (type == 3)
        return name + " MINOR";
    if (type == 2)
        return name + " MAJOR";
    // Any type other than 2 and 3 reads as chromatic and shows no root.
    return "CHROMA";
}

void ScaleSelector::setHoveredZone (int zone)
{
    setMouseCursor (zone >= 0 ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
    if (zone == hoveredZone)
        return;

    hoveredZone = zone;
    repaint();
}

void ScaleSelector::mouseMove (const juce::MouseEvent& e)
{
    setHoveredZone (zoneAt (e.position.x));
}

void ScaleSelector::mouseExit (const juce::MouseEvent&)
{
    if (hoveredZone != -1)
    {
        hoveredZone = -1;
        repaint();
    }
}

void ScaleSelector::mouseDown (const juce::MouseEvent& e)
{
    switch (zoneAt (e.position.x))
    {
        case offPill:
            // Pressing the pill that already applies writes nothing, so it adds no empty undo
            // step.
            if (isOn())
                writeType (0);
            break;

        case middleField:
            // Opened only after this press has been handled. The selector may be deleted before
            // then, which the safe pointer detects.
            juce::MessageManager::callAsync ([safe = juce::Component::SafePointer<ScaleSelector> (this)]
                                             {
                                                 if (auto* selector = safe.getComponent(); selector != nullptr && selector->onOpenDropdown != nullptr)
                                                     selector->onOpenDropdown();
                                             });
            break;

        case onPill:
            if (! isOn())
                writeType (lastType < 2 ? 1 : lastType);
            break;

        default:
            break;
    }

    repaint();
}

void ScaleSelector::paint (juce::Graphics& g)
{
    const auto s = lookAndFeel.getUiScale();
    const auto font = lookAndFeel.cachedFontForSpec (Tokens::Tweak::RowLabel::kLabel);
    const auto stroke = 0.6f * s / 0.67f;
    const auto on = isOn();

    struct Colours { juce::Colour border, text; };
    // A hovered zone is brightened from its own active or dimmed colour, so hovering does not hide
    // which side is on.
    const auto coloursFor = [this] (bool active, bool hovered) -> Colours
    {
        if (hovered)
        {
            const auto c = (active ? accentColour : dimBorderColour).brighter (0.12f);
            return { c, c };
        }
        return active ? Colours { accentColour, accentColour } : Colours { dimBorderColour, dimTextColour };
    };

    const auto onZone = zoneBounds (onPill);
    const auto onColours = coloursFor (on, hoveredZone == onPill);
    SegmentedPairPainter::paintOutlineSegment (g, onZone, onZone.getHeight() * 0.5f, stroke, true, false, onColours.border,
                                               onColours.text, "ON", font);

    const auto offZone = zoneBounds (offPill);
    // The OFF pill is the lit one while the scale is off, hence the inverted state.
    const auto offColours = coloursFor (! on, hoveredZone == offPill);
    SegmentedPairPainter::paintOutlineSegment (g, offZone, offZone.getHeight() * 0.5f, stroke, false, true, offColours.border,
                                               offColours.text, "OFF", font);

    const auto middle = zoneBounds (middleField);
    const auto middleColours = coloursFor (on, hoveredZone == middleField);
    SegmentedPairPainter::paintOutlineSegment (g, middle, middle.getHeight() * 0.5f, stroke, false, false, middleColours.border,
                                               middleColours.text, {}, font);

    // Text and chevron stay inside the field, however narrow the control.
    const juce::Graphics::ScopedSaveState clip (g);
    g.reduceClipRegion (middle.getSmallestIntegerContainer());

    const auto text = getScaleText();
    const auto textWidth = stringWidth (font, text);
    const auto k = 0.18f * font.getHeight();
    // Text, gap and chevron are centred as one group. With a font height of 10, k is 1.8 and the
    // chevron about 4.4 wide; a text of 40 at scale 1 makes 47.4 in all, so it starts 23.7 left of
    // the field's centre.
    const auto textX = middle.getX() + middle.getWidth() * 0.5f - (textGap * s + textWidth + chevronWidth * k) * 0.5f;

    g.setColour (middleColours.text);
    g.setFont (font);
    // Left-aligned, so the slack on the right only keeps the last glyph from being curtailed.
    g.drawText (text, juce::Rectangle<float> (textX, middle.getY(), textWidth + 2.0f, middle.getHeight()),
                juce::Justification::centredLeft, false);

    // Moves the chevron's left edge (0.777) to the end of the text gap and its 2.612 level to the
    // field's centre.
    const auto transform = juce::AffineTransform::scale (k).translated (textX + textWidth + textGap * s - 0.777f * k,
                                                                          middle.getCentreY() - 2.612f * k);
    // The transform shapes the path before it is stroked, so the line width has to be multiplied
    // by k separately.
    g.strokePath (chevron (dropdownOpen), juce::PathStrokeType (0.5f * k, juce::PathStrokeType::curved, juce::PathStrokeType::rounded),
                  transform);
}
} // namespace vandrelith
