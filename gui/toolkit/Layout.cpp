/*
 * Records child components with their design rectangles and turns these into pixel bounds each
 * time a scale is applied.
 */
#include "gui/toolkit/Layout.h"

#include <cmath>

namespace vandrelith
{
void Layout::add (juce::Component& child, float x, float y, float w, float h)
{
    // Only the address is kept, so the child must outlive later calls to apply.
    items.add ({ &child, x, y, w, h });

    if (owner != nullptr)
        owner->addAndMakeVisible (child);
}

void Layout::apply (float scale) const
{
    for (const auto& item : items)
        if (item.component != nullptr)
            item.component->setBounds (toPixels (item.x, item.y, item.w, item.h, scale));
}

int Layout::toPixels (float designValue, float scale) noexcept
{
    // nearbyint rounds halves to even in the default rounding mode.
    const float product = designValue * scale;
    return (int) std::nearbyint (product);
}

juce::Rectangle<int> Layout::toPixels (float x, float y, float w, float h, float scale) noexcept
{
    // Separate rounding can move the far edge: x = w = 10.4 at scale 1 ends at 20, not 21.
    return { toPixels (x, scale), toPixels (y, scale), toPixels (w, scale), toPixels (h, scale) };
}
} // namespace vandrelith
