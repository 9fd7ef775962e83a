#pragma once

#include <juce_graphics/juce_graphics.h>

namespace vandrelith
{
class HorizontalSliderBase;
class LookAndFeel;

/** The three colours of a segment of a segmented control. */
struct FlipFlopSegmentStyle
{
    juce::Colour outline;
    juce::Colour text;
    juce::Colour fill;
};

/** Column geometry of one slider-page row, in pixels: seven integers, then the label and value
    columns again as floats (the row painter reads those). */
struct TweakRowLayout
{
    int labelX = 0;
    int labelWidth = 0;
    int sliderX = 0;
    int sliderWidth = 0;
    int valueX = 0;
    int valueAreaWidth = 0;
    int valueWidth = 0;
    float labelColumnX = 0.0f;
    float labelColumnWidth = 0.0f;
    float valueColumnX = 0.0f;
    float valueColumnWidth = 0.0f;
};

/** An upper-cased title at the left of the area and a thin rule from after it to the right edge. */
void paintSectionHeading (juce::Graphics&, const LookAndFeel&, const juce::String& text, juce::Rectangle<float> area);

/** A slider-page row's texts: the upper-cased label in the label column and, when showValue, the
    slider's display text right-aligned in the value column (ellipsis when it does not fit). */
void paintTweakSliderRow (juce::Graphics&, const LookAndFeel&, const HorizontalSliderBase& slider, const juce::String& label,
                          float rowY, float rowHeight, const TweakRowLayout& layout, float alpha, bool showValue);

/** The same with a value text given directly (rows whose value no slider formats). */
void paintTweakSliderRow (juce::Graphics&, const LookAndFeel&, const juce::String& valueText, const juce::String& label,
                          float rowY, float rowHeight, const TweakRowLayout& layout, float alpha, bool showValue);

/** An upper-cased label fitted on one line, right-aligned in the pixel rectangle from
    left + indent to right. */
void paintInlineControlLabel (juce::Graphics&, const LookAndFeel&, const juce::String& text, float y, float height,
                              int left, int indent, int right);

/** The cells of segmented controls; the two halves of a pair meet with square corners. */
struct SegmentedPairPainter
{
    static void paintOutlineSegment (juce::Graphics&, juce::Rectangle<float> area, float cornerRadius, float strokeWidth,
                                     bool roundLeft, bool roundRight, juce::Colour outline, juce::Colour text,
                                     const juce::String& label, const juce::Font& font);

    /** Filled when the style's fill is visible (outlined too when the stroke is), else outlined only. */
    static void paintFlipFlopSegment (juce::Graphics&, juce::Rectangle<float> area, float cornerRadius, float strokeWidth,
                                      bool roundLeft, bool roundRight, const FlipFlopSegmentStyle& style,
                                      const juce::String& label, const juce::Font& font);

    /** The inner rounded rectangle of a segment: the area inset by half the stroke, square corners
        where the segment meets its neighbour; empty when the area is thinner than the stroke. */
    static juce::Path segmentShape (juce::Rectangle<float> area, float cornerRadius, float strokeWidth, bool roundLeft,
                                    bool roundRight);
};

/** The value-drag affordance: two triangles pointing away from a point, above and below it. */
struct ValueDraggerPainter
{
    static void paint (juce::Graphics&, float x, float y, float scale, juce::Colour colour, float size);
    static juce::Path shape (float x, float y, float scale, float size);
};

/** A stepper arrow: a triangle filled and stroked with round joints, pointing right or left. */
void paintTriangle (juce::Graphics&, const LookAndFeel&, juce::Rectangle<float> area, bool pointsRight, juce::Colour colour);
} // namespace vandrelith
