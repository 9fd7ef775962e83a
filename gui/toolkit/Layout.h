#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vandrelith
{
/** A child placed in design units of the 1000 by 681 grid. */
struct LayoutItem
{
    juce::Component* component = nullptr;
    float x = 0.0f, y = 0.0f, w = 0.0f, h = 0.0f;
};

/** A view's children in design units, mapped to pixels at every resize. Items are never removed. */
struct Layout
{
    juce::Component* owner = nullptr;
    juce::Array<LayoutItem> items;

    /** Appends an item; with an owner, also adds the child to it (last in z-order) and shows it. */
    void add (juce::Component& child, float x, float y, float w, float h);

    /** Sets every child's bounds from its design rectangle at the scale. */
    void apply (float scale) const;

    /** A design value in pixels: v x scale in single precision, rounded to nearest with halves to even. */
    static int toPixels (float designValue, float scale) noexcept;

    /** A design rectangle in pixels, each of x, y, width and height rounded on its own. */
    static juce::Rectangle<int> toPixels (float x, float y, float w, float h, float scale) noexcept;
};
} // namespace vandrelith
