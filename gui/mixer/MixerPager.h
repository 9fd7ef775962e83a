#pragma once

#include <juce_graphics/juce_graphics.h>

namespace juce
{
class RangedAudioParameter;
}

namespace vandrelith
{
class LookAndFeel;

/** Every rectangle of a curve cell's pager, in cell pixels. */
struct PagerLayout
{
    juce::Rectangle<float> whole, labelBand, labelZone, dotBand, prevLabelZone, nextLabelZone, prevDotZone, nextDotZone, prevTriangle,
        nextTriangle, labelTextArea;
    juce::Array<juce::Rectangle<float>> dotRects;    // one per choice
    juce::Array<juce::Rectangle<float>> dotHitRects; // the hit cell of each dot
    int count = 0;
};

/** The pager under a curve cell's curve area: the current choice's name between two triangles over a
    row of dots, one per choice. It pages through the choice parameter, wrapping round at both ends. */
class MixerPager
{
public:
    enum Part
    {
        nothing = 0,
        previous = 1,
        next = 2,
        dot = 3,
        label = 4
    };

    /** The layout for a number of choices, computed again only when the count differs from the one
        it was made for (set cachedCount to -1 after moving `area` or `bottom`). */
    const PagerLayout& layout (int count) const;

    /** What lies under a point: nothing, previous, next, a dot or the label (first match in that
        order). Nothing for a count of 0 or less. */
    int hitTest (juce::Point<float> p, int count) const;

    /** The dot whose hit cell holds the point while it is inside the dot band, else -1. */
    int dotAt (juce::Point<float> p, int count) const;

    /** Whether a step in the direction (-1 previous, +1 next) from the active index changes the
        choice; with wrapping, both directions work exactly when there are at least two choices. */
    bool canPage (int direction, int activeIndex, int count) const noexcept;

    /** The index a step in the direction leads to (round the ends with wrapping, else held there). */
    int pagedIndex (int direction, int activeIndex, int count) const noexcept;

    const LookAndFeel* lookAndFeel = nullptr;
    juce::RangedAudioParameter* parameter = nullptr;
    bool wrapAround = true;
    juce::Rectangle<float> area; // the curve area, cell pixels
    float bottom = 0.0f;         // the cell's height, pixels
    int hoverPart = 0;
    int hoverDot = -1;
    mutable PagerLayout cache;
    mutable int cachedCount = -1;
};
} // namespace vandrelith
