/*
 * Computes where the pager's label, triangles and dots lie, which part a point falls on and which
 * choice a step leads to. layout() derives the rectangles from area, bottom and the UI scale and
 * keeps them in cache; hitTest() and dotAt() both go through it, so they test the same geometry.
 * canPage() and pagedIndex() are plain index arithmetic and need no layout.
 */
#include "gui/mixer/MixerPager.h"

#include "gui/toolkit/LookAndFeel.h"

#include <algorithm>

namespace vandrelith
{
const PagerLayout& MixerPager::layout (int count) const
{
    // The count is the only key, yet the result also depends on the UI scale, so a scale change
    // calls for resetting cachedCount just as a move does.
    if (count == cachedCount)
        return cache;

    cachedCount = count;
    cache = {};

    const auto x = area.getX(), w = area.getWidth(), h = area.getHeight();
    const auto n = std::max (count, 0);
    // An empty area stays cached as a cleared layout: no zone can be hit until cachedCount is
    // reset or another count is asked for.
    if (w <= 0.0f || h <= 0.0f)
        return cache;

    const auto s = lookAndFeel != nullptr ? lookAndFeel->getUiScale() : 1.0f;
    const auto cx = x + w * 0.5f;
    const auto b = bottom;

    const auto middle = b - 24.0f * s;
    cache.labelTextArea = { x, middle - 7.7f * s, w, 15.4f * s };

    const auto bandTop = middle - 7.7f * s - 6.0f * s;
    auto bandHeight = 12.0f * s + 15.4f * s;
    // The label band is cut where the dot band begins, so the two never overlap. At scale 1 it
    // starts at b - 37.7 and ends at b - 24 instead of b - 10.3.
    if (bandTop + bandHeight > b - 24.0f * s)
        bandHeight = std::max (0.0f, (b - 24.0f * s) - bandTop);

    cache.labelBand = { x, bandTop, w, bandHeight };
    cache.labelZone = { cx - 40.0f * s, bandTop, 80.0f * s, bandHeight };
    cache.prevLabelZone = { x, bandTop, (cx - 40.0f * s) - x, bandHeight };
    cache.nextLabelZone = { cx + 40.0f * s, bandTop, x + w - (cx + 40.0f * s), bandHeight };

    cache.prevTriangle = { cx - 40.0f * s - 11.0f * s - 5.5f * s, middle - 2.75f * s, 5.5f * s, 5.5f * s };
    cache.nextTriangle = { cx + 40.0f * s + 11.0f * s, middle - 2.75f * s, 5.5f * s, 5.5f * s };

    const auto total = 5.0f * s * static_cast<float> (n) + 7.0f * s * static_cast<float> (n - 1);
    const auto firstLeft = cx - total * 0.5f;
    // Dots are 5 units wide with gaps of 7, so centres lie 12 apart. Four dots span 41 units and
    // sit at cx - 18, cx - 6, cx + 6 and cx + 18.
    const auto centreOf = [&] (int i) { return firstLeft + 12.0f * s * static_cast<float> (i) + 2.5f * s; };

    for (int i = 0; i < n; ++i)
        cache.dotRects.add ({ centreOf (i) - 2.5f * s, b - 13.5f * s, 5.0f * s, 5.0f * s });

    const auto bandY = b - 24.0f * s, bandH = 21.0f * s;
    cache.dotBand = { x, bandY, w, bandH };
    const auto left = std::max (firstLeft - 7.0f * s, x);
    const auto right = std::min (firstLeft + total + 7.0f * s, x + w);
    cache.prevDotZone = { x, bandY, std::max (left - x, 0.0f), bandH };
    cache.nextDotZone = { right, bandY, std::max (x + w - right, 0.0f), bandH };

    for (int i = 0; i < n; ++i)
    {
        // Neighbouring hit cells meet halfway between two centres, leaving no dead gap between
        // dots; the outer cells reach 7 units past the end dots, held inside the area.
        const auto from = i == 0 ? left : (centreOf (i - 1) + centreOf (i)) * 0.5f;
        const auto to = i == n - 1 ? right : (centreOf (i) + centreOf (i + 1)) * 0.5f;
        cache.dotHitRects.add ({ from, bandY, to - from, bandH });
    }

    cache.whole = { x, bandTop, w, b - bandTop };
    cache.count = n;
    return cache;
}

bool MixerPager::canPage (int direction, int activeIndex, int count) const noexcept
{
    if (count < 2)
        return false;
    return wrapAround || (direction < 0 ? activeIndex > 0 : activeIndex < count - 1);
}

int MixerPager::pagedIndex (int direction, int activeIndex, int count) const noexcept
{
    if (count <= 0)
        return 0;
    // Adding count again lifts C++'s negative remainder: one step back from index 0 of 5 gives -1,
    // then 4.
    if (wrapAround)
        return ((activeIndex + direction) % count + count) % count;
    return std::clamp (activeIndex + direction, 0, count - 1);
}

int MixerPager::dotAt (juce::Point<float> p, int count) const
{
    const auto& geometry = layout (count);
    if (! geometry.dotBand.contains (p))
        return -1;

    for (int i = 0; i < geometry.dotHitRects.size(); ++i)
        if (geometry.dotHitRects.getReference (i).contains (p))
            return i;
    return -1;
}

int MixerPager::hitTest (juce::Point<float> p, int count) const
{
    if (count <= 0)
        return nothing;

    const auto& geometry = layout (count);
    if (geometry.prevLabelZone.contains (p) || geometry.prevDotZone.contains (p))
        return previous;
    if (geometry.nextLabelZone.contains (p) || geometry.nextDotZone.contains (p))
        return next;
    // The label zone is 80 units wide whatever the area's width; the band test keeps it inside a
    // narrower cell.
    if (geometry.labelBand.contains (p) && geometry.labelZone.contains (p))
        return label;
    if (geometry.dotBand.contains (p))
        for (const auto& cell : geometry.dotHitRects)
            if (cell.contains (p))
                return dot;
    return nothing;
}
} // namespace vandrelith
