/*
 * Draws small pieces of the settings pages straight into a Graphics: section headings, row texts,
 * inline labels, segment cells, value-drag marks and stepper arrows. Callers pass geometry, and
 * the look-and-feel supplies cached fonts, colours and, for the heading rule and the stepper
 * arrow, the UI scale. Nothing is kept between calls, but each painter leaves its last colour, and
 * font where it sets one, in the Graphics. Stroked shapes are first inset by half their stroke,
 * because a stroke lies half on each side of its path. Segment and drag-mark outlines are built
 * apart from their painting, so the same path can be had without drawing.
 */
#include "gui/toolkit/Painting.h"

#include "gui/toolkit/HorizontalSliderBase.h"
#include "gui/toolkit/LookAndFeel.h"
#include "gui/toolkit/Tokens.h"

#include <cmath>

namespace vandrelith
{
namespace
{
    // Lays the text out as one unwrapped line and measures all its glyphs (-1 means to the end),
    // whitespace included.
    float lineWidthOf (const juce::Font& font, const juce::String& text)
    {
        juce::GlyphArrangement glyphs;
        glyphs.addLineOfText (font, text, 0.0f, 0.0f);
        return glyphs.getBoundingBox (0, -1, true).getWidth();
    }

    // The corner moves by the full amount even when the size stops at zero: a width of 2 inset by
    // 1.3 gives 0, not -0.6.
    juce::Rectangle<float> insetNonNegative (juce::Rectangle<float> area, float amount)
    {
        return { area.getX() + amount, area.getY() + amount, juce::jmax (0.0f, area.getWidth() - 2.0f * amount),
                 juce::jmax (0.0f, area.getHeight() - 2.0f * amount) };
    }
}

void paintSectionHeading (juce::Graphics& g, const LookAndFeel& lnf, const juce::String& text, juce::Rectangle<float> area)
{
    const auto title = text.toUpperCase();
    const auto font = lnf.cachedFontForSpec (Tokens::Tweak::Section::kTitle);

    g.setFont (font);
    g.setColour (lnf.getColours().sectionTitle());
    g.drawText (title, area, juce::Justification::centredLeft, false);

    // The gap after the title grows with the font: from x 10, a title 80 wide in a font 10 high
    // starts the rule at 103.
    const auto ruleStart = area.getX() + lineWidthOf (font, title) + 1.3f * font.getHeight();
    const auto ruleLength = area.getRight() - ruleStart;
    // Also catches a negative length, when the title alone fills or overruns the area.
    if (ruleLength < 1.0f)
        return;

    const auto thickness = juce::jmax (lnf.getUiScale(), 1.0f);
    // The centre is rounded before half the thickness is taken off: y 10 and height 21 give 20.5,
    // rounded to 21, so a rule 2 thick starts at 20 and covers whole pixel rows.
    const auto top = std::round (area.getY() + area.getHeight() * 0.5f) - thickness * 0.5f;
    g.setColour (lnf.getColours().sectionRule);
    g.fillRect (juce::Rectangle<float> (ruleStart, top, ruleLength, thickness));
}

void paintTweakSliderRow (juce::Graphics& g, const LookAndFeel& lnf, const juce::String& valueText, const juce::String& label,
                          float rowY, float rowHeight, const TweakRowLayout& layout, float alpha, bool showValue)
{
    g.setFont (lnf.cachedFontForSpec (Tokens::Tweak::RowLabel::kLabel));
    // withAlpha replaces the colour's own alpha rather than scaling it. Font and colour stay set
    // for the value below, so both texts fade together.
    g.setColour (lnf.getColours().rowLabel.withAlpha (alpha));

    g.drawText (label.toUpperCase(), juce::Rectangle<float> (layout.labelColumnX, rowY, layout.labelColumnWidth, rowHeight),
                juce::Justification::centredLeft, false);

    if (showValue)
        g.drawText (valueText, juce::Rectangle<float> (layout.valueColumnX, rowY, layout.valueColumnWidth, rowHeight),
                    juce::Justification::centredRight, true);
}

void paintTweakSliderRow (juce::Graphics& g, const LookAndFeel& lnf, const HorizontalSliderBase& slider, const juce::String& label,
                          float rowY, float rowHeight, const TweakRowLayout& layout, float alpha, bool showValue)
{
    // The slider formats its text only when it will be shown.
    paintTweakSliderRow (g, lnf, showValue ? slider.getDisplayText() : juce::String(), label, rowY, rowHeight, layout, alpha,
                         showValue);
}

void paintInlineControlLabel (juce::Graphics& g, const LookAndFeel& lnf, const juce::String& text, float y, float height,
                              int left, int indent, int right)
{
    const auto x = left + indent;
    // Top and bottom are rounded separately, so stacked labels share an edge: y 10.4 and height
    // 20.3 end at 31, where a next one at 30.7 starts. The jmax keeps the width from going
    // negative when the indent passes the right edge.
    const auto area = juce::Rectangle<int>::leftTopRightBottom (x, (int) std::round (y), juce::jmax (x, right),
                                                                (int) std::round (y + height));

    g.setFont (lnf.cachedFontForSpec (Tokens::Tweak::RowLabel::kLabel));
    g.setColour (lnf.getColours().rowLabel.withAlpha (1.0f));
    // The text may be squeezed to 80% of its width before it is shortened.
    g.drawFittedText (text.toUpperCase(), area, juce::Justification::centredRight, 1, 0.8f);
}

juce::Path SegmentedPairPainter::segmentShape (juce::Rectangle<float> area, float cornerRadius, float strokeWidth,
                                               bool roundLeft, bool roundRight)
{
    juce::Path shape;
    const auto inner = insetNonNegative (area, strokeWidth * 0.5f);
    if (inner.getWidth() <= 0.0f || inner.getHeight() <= 0.0f)
        return shape;

    // The radius is capped at half the shorter inner side: a height of 20 with a stroke of 2
    // leaves 18, so a radius of 12 becomes 9.
    const auto radius = juce::jmin (cornerRadius, inner.getWidth() * 0.5f, inner.getHeight() * 0.5f);
    // The flags go top left, top right, bottom left, bottom right, so each side's flag is passed
    // twice.
    shape.addRoundedRectangle (inner.getX(), inner.getY(), inner.getWidth(), inner.getHeight(), radius, radius,
                               roundLeft, roundRight, roundLeft, roundRight);
    return shape;
}

void SegmentedPairPainter::paintOutlineSegment (juce::Graphics& g, juce::Rectangle<float> area, float cornerRadius,
                                                float strokeWidth, bool roundLeft, bool roundRight, juce::Colour outline,
                                                juce::Colour text, const juce::String& label, const juce::Font& font)
{
    const auto shape = segmentShape (area, cornerRadius, strokeWidth, roundLeft, roundRight);
    if (! shape.isEmpty())
    {
        g.setColour (outline);
        g.strokePath (shape, juce::PathStrokeType (strokeWidth));
    }

    // The label is drawn in the full area, even when the segment is too thin to have a shape.
    g.setFont (font);
    g.setColour (text);
    g.drawText (label, area, juce::Justification::centred, false);
}

void SegmentedPairPainter::paintFlipFlopSegment (juce::Graphics& g, juce::Rectangle<float> area, float cornerRadius,
                                                 float strokeWidth, bool roundLeft, bool roundRight,
                                                 const FlipFlopSegmentStyle& style, const juce::String& label,
                                                 const juce::Font& font)
{
    // Only a fill with zero alpha counts as transparent; a faint one is still painted below.
    if (style.fill.isTransparent())
    {
        paintOutlineSegment (g, area, cornerRadius, strokeWidth, roundLeft, roundRight, style.outline, style.text, label, font);
        return;
    }

    const auto shape = segmentShape (area, cornerRadius, strokeWidth, roundLeft, roundRight);
    if (! shape.isEmpty())
    {
        g.setColour (style.fill);
        g.fillPath (shape);

        if (strokeWidth > 0.0f && ! style.outline.isTransparent())
        {
            // Stroked after the fill, so the inner half of the outline covers the fill's edge.
            g.setColour (style.outline);
            g.strokePath (shape, juce::PathStrokeType (strokeWidth));
        }
    }

    g.setFont (font);
    g.setColour (style.text);
    g.drawText (label, area, juce::Justification::centred, false);
}

juce::Path ValueDraggerPainter::shape (float x, float y, float scale, float size)
{
    // The gap follows the scale alone, while size changes only the triangles. At scale 1, size 2
    // and y 50, the upper one runs from its tip at 42.2 to its base at 46.6, the lower from 53.4
    // to 57.8.
    const auto gap = 3.4f * scale;
    const auto height = 2.2f * size * scale;
    const auto halfWidth = 1.5f * size * scale;

    juce::Path path;
    path.addTriangle (x, y - gap - height, x - halfWidth, y - gap, x + halfWidth, y - gap);
    path.addTriangle (x, y + gap + height, x - halfWidth, y + gap, x + halfWidth, y + gap);
    return path;
}

void ValueDraggerPainter::paint (juce::Graphics& g, float x, float y, float scale, juce::Colour colour, float size)
{
    g.setColour (colour);
    g.fillPath (shape (x, y, scale, size));
}

void paintTriangle (juce::Graphics& g, const LookAndFeel& lnf, juce::Rectangle<float> area, bool pointsRight, juce::Colour colour)
{
    const auto stroke = 2.6f * lnf.getUiScale();
    // The stroke adds its half width back on every side, so the arrow stays within an area larger
    // than the stroke: 12 wide at scale 1 leaves 9.4 for the triangle.
    const auto inner = insetNonNegative (area, stroke * 0.5f);
    g.setColour (colour);

    // A triangle with no extent: its round-capped outline is a dot of the stroke's width.
    if (inner.getWidth() <= 0.0f && inner.getHeight() <= 0.0f)
    {
        g.fillEllipse (juce::Rectangle<float> (stroke, stroke).withCentre (inner.getPosition()));
        return;
    }

    juce::Path triangle;
    if (pointsRight)
        triangle.addTriangle (inner.getRight(), inner.getCentreY(), inner.getX(), inner.getY(), inner.getX(), inner.getBottom());
    else
        triangle.addTriangle (inner.getX(), inner.getCentreY(), inner.getRight(), inner.getY(), inner.getRight(), inner.getBottom());

    g.fillPath (triangle);
    // Stroking in the fill's colour thickens the triangle and rounds its corners. One flat in a
    // single direction has nothing to fill and shows as a line through this stroke.
    g.strokePath (triangle, juce::PathStrokeType (stroke, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}
} // namespace vandrelith
