/*
 * Draws headings, segments, draggers, triangles and labels into small images and checks the pixels
 * that come out, so no reference pictures are kept. The usual path is paintWith, which hands a
 * lambda a Graphics and returns the image, followed by a pixel count, an ink sum or the bounds of
 * the painted area. Tolerances leave room for antialiasing. Where geometry can be asked for
 * directly, as with segmentShape and ValueDraggerPainter::shape, the path is tested without
 * painting. The tests share only three colour constants and can run in any order.
 */
#include "gui/toolkit/LookAndFeel.h"
#include "gui/toolkit/Painting.h"
#include "gui/support/ImageProbe.h"

#include <gtest/gtest.h>

using namespace vandrelith;
using namespace vandrelith::test;

namespace
{
/** How many pixels of ink a column holds, counting partly covered pixels by their coverage. */
float inkInColumn (const juce::Image& image, int x)
{
    // Adding up alpha makes the result independent of where a line falls on the pixel grid: a
    // one-pixel rule straddling two rows gives 0.5 + 0.5 = 1, the same as one lying exactly on a
    // row.
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
    float ink = 0.0f;
    for (int y = 0; y < image.getHeight(); ++y)
        ink += pixels.getPixelColour (x, y).getFloatAlpha();
    return ink;
}

const juce::Colour red { 0xFFFF0000 }, green { 0xFF00FF00 }, blue { 0xFF0000FF };
} // namespace

TEST (SectionHeading, aRuleFollowsTheTitleOneUiUnitThickButNeverThinnerThanAPixel)
{
    // At scale 0.5 the rule would be half a pixel thick, so the minimum of 1 applies; at 2.0 it
    // grows to 2.
    struct Case { float scale; int thickness; };
    for (const auto& c : { Case { 0.5f, 1 }, Case { 1.0f, 1 }, Case { 2.0f, 2 } })
    {
        LookAndFeel lnf;
        lnf.setUiScale (c.scale);
        const auto image = paintWith (400, 40, [&] (juce::Graphics& g)
                                      { paintSectionHeading (g, lnf, "Detect", { 0.0f, 0.0f, 400.0f, 40.0f }); });
        // Column 390 is close to the right end of the 400-pixel area, well past the short title,
        // so the ink found there belongs to the rule alone.
        EXPECT_NEAR (inkInColumn (image, 390), (float) c.thickness, 0.02f) << c.scale;
        // Alpha is forced to full before comparing, so a partly covered rule pixel still matches
        // on its colour.
        EXPECT_GT (countPixels (image, [&] (juce::Colour p) { return channelDistance (p.withAlpha (1.0f), lnf.getColours().sectionRule) < 4; },
                                { 390, 0, 1, 40 }), 0);
    }
}

TEST (SectionHeading, aTitleThatFillsTheAreaLeavesNoRoomForTheRule)
{
    LookAndFeel lnf;
    const auto image = paintWith (60, 30, [&] (juce::Graphics& g)
                                  { paintSectionHeading (g, lnf, "A very long section title", { 0.0f, 0.0f, 60.0f, 30.0f }); });
    EXPECT_EQ (countPixelsNear (image, lnf.getColours().sectionRule, 10), 0);
}

TEST (SegmentedPair, aSegmentIsOutlinedFilledOrBothAsItsStyleSays)
{
    const juce::Rectangle<float> area { 10.0f, 10.0f, 80.0f, 30.0f };
    // The edge point sits halfway along the top side, away from the rounded corners; the inside
    // point is far enough in that a 2-pixel outline cannot reach it.
    const juce::Point<int> edge { 50, 10 }, inside { 30, 25 };
    const juce::Font font (12.0f);

    struct Case { const char* name; FlipFlopSegmentStyle style; float stroke; juce::Colour atEdge, inside; };
    // In the style, the first colour is the outline and the third the fill. Green, the second, is
    // expected at neither sample point, so it would show up as a failure.
    const Case cases[] = {
        { "transparent fill: outline only", { red, green, juce::Colours::transparentBlack }, 2.0f, red, juce::Colours::transparentBlack },
        { "fill and outline", { red, green, blue }, 2.0f, red, blue },
        { "fill, no stroke: no outline", { red, green, blue }, 0.0f, blue, blue },
        { "fill, transparent outline", { juce::Colours::transparentBlack, green, blue }, 2.0f, blue, blue },
    };

    for (const auto& c : cases)
    {
        const auto image = paintWith (100, 50, [&] (juce::Graphics& g)
                                      { SegmentedPairPainter::paintFlipFlopSegment (g, area, 6.0f, c.stroke, true, true, c.style, "", font); });
        const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
        // With a stroke, the sample moves down one row to 11, within the 2-pixel outline; without
        // one, row 10 must already show the fill. The wide tolerance of 40 allows for blending at
        // the edge, while the inside sample gets only 2.
        EXPECT_LE (channelDistance (pixels.getPixelColour (edge.x, edge.y + (c.stroke > 0.0f ? 1 : 0)), c.atEdge), 40) << c.name;
        EXPECT_LE (channelDistance (pixels.getPixelColour (inside.x, inside.y), c.inside), 2) << c.name;
    }
}

TEST (SegmentedPair, squareCornersWhereTwoHalvesMeetAndNoShapeWhenThinnerThanTheStroke)
{
    const auto cornerCovered = [] (bool roundLeft)
    {
        const auto image = paintWith (100, 50, [&] (juce::Graphics& g)
                                      { SegmentedPairPainter::paintOutlineSegment (g, { 10.0f, 10.0f, 80.0f, 30.0f }, 12.0f, 2.0f,
                                                                                   roundLeft, true, red, green, "", juce::Font (12.0f)); });
        // A square corner puts outline into this 3 x 3 block. With radius 12 the curve crosses the
        // diagonal about 12 - 12 / 1.414 = 3.5 pixels in from both sides, just beyond the block,
        // so no red is found.
        return countPixelsNear (image, red, 60, { 10, 10, 3, 3 }) > 0;
    };
    EXPECT_TRUE (cornerCovered (false));
    EXPECT_FALSE (cornerCovered (true));

    // A height of 1.5 cannot hold a stroke of 2, so the path comes back empty.
    EXPECT_TRUE (SegmentedPairPainter::segmentShape ({ 0.0f, 0.0f, 40.0f, 1.5f }, 4.0f, 2.0f, true, true).isEmpty());

    // The same thin area painted with a label: the outline disappears but the text must still be
    // drawn, so an empty shape may not end the painting early.
    const auto labelled = paintWith (60, 20, [] (juce::Graphics& g)
                                     { SegmentedPairPainter::paintOutlineSegment (g, { 0.0f, 9.0f, 60.0f, 1.5f }, 4.0f, 2.0f, true, true,
                                                                                  red, green, "ON", juce::Font (12.0f)); });
    EXPECT_EQ (countPixelsNear (labelled, red, 60), 0);
    EXPECT_GT (countPixels (labelled, [] (juce::Colour c) { return c.getAlpha() > 0; }), 0);
}

TEST (ValueDragger, twoTrianglesPointAwayFromThePointAndSizeZeroDrawsNothing)
{
    const auto path = ValueDraggerPainter::shape (50.0f, 50.0f, 2.0f, 1.0f);
    const auto bounds = path.getBounds();
    // The extent is symmetrical about the point: 50 - 11.2 = 38.8 at the top and 50 + 11.2 = 61.2
    // at the bottom. The point itself lies in the gap between the triangles.
    EXPECT_FLOAT_EQ (bounds.getY(), 50.0f - 6.8f - 4.4f);
    EXPECT_FLOAT_EQ (bounds.getBottom(), 50.0f + 6.8f + 4.4f);
    EXPECT_FLOAT_EQ (bounds.getWidth(), 6.0f);
    EXPECT_FALSE (path.contains (50.0f, 50.0f));

    const auto nothing = paintWith (100, 100, [] (juce::Graphics& g) { ValueDraggerPainter::paint (g, 50.0f, 50.0f, 2.0f, red, 0.0f); });
    EXPECT_TRUE (boundsOfOpaquePixels (nothing).isEmpty());
}

TEST (StepperTriangle, pointsTheWayAskedAndShrinksToADotInATinyArea)
{
    LookAndFeel lnf;
    lnf.setUiScale (2.0f);

    const auto right = paintWith (40, 40, [&] (juce::Graphics& g) { paintTriangle (g, lnf, { 10.0f, 10.0f, 20.0f, 20.0f }, true, red); });
    // The two strips are the first and last six columns of the area. The base of a triangle covers
    // more pixels than its tip, so the fuller strip tells which way it points.
    EXPECT_GT (countPixelsNear (right, red, 10, { 10, 10, 6, 20 }), countPixelsNear (right, red, 10, { 24, 10, 6, 20 }));

    const auto left = paintWith (40, 40, [&] (juce::Graphics& g) { paintTriangle (g, lnf, { 10.0f, 10.0f, 20.0f, 20.0f }, false, red); });
    EXPECT_LT (countPixelsNear (left, red, 10, { 10, 10, 6, 20 }), countPixelsNear (left, red, 10, { 24, 10, 6, 20 }));

    // 2 x 2 pixels against a 5.2-pixel stroke: a round dot of the stroke's width.
    const auto dot = paintWith (40, 40, [&] (juce::Graphics& g) { paintTriangle (g, lnf, { 19.0f, 19.0f, 2.0f, 2.0f }, true, red); });
    const auto bounds = boundsOfOpaquePixels (dot, 60);
    EXPECT_NEAR (bounds.getWidth(), 5, 1);
    EXPECT_NEAR (bounds.getHeight(), 5, 1);
}

TEST (InlineControlLabel, theLabelIsRightAlignedInTheRoundedRectangle)
{
    LookAndFeel lnf;
    const auto image = paintWith (200, 40, [&] (juce::Graphics& g) { paintInlineControlLabel (g, lnf, "scale", 10.4f, 19.4f, 20, 10, 150); });
    const auto ink = boundsOfOpaquePixels (image, 40);
    ASSERT_FALSE (ink.isEmpty());
    // The right edge of the ink must fall between 146 and 150; the few pixels of slack allow for
    // the blank space beside the last glyph.
    EXPECT_LE (ink.getRight(), 150);
    EXPECT_GE (ink.getRight(), 146);
    EXPECT_GE (ink.getX(), 30);
    EXPECT_GE (ink.getY(), 10);
    EXPECT_LE (ink.getBottom(), 30);
}
