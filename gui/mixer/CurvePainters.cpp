/*
 * Resamples polylines and turns them into filled shapes: a ribbon of varying thickness along a
 * curve, and a shaded band between a curve and a reference line. The ribbon painter fills whatever
 * outline the path builder returns, so mismatched input ends as an empty outline and no drawing.
 * The band painter walks over pixel columns and reads both lines through the linear interpolation.
 * No state is kept between calls.
 */
#include "gui/mixer/CurvePainters.h"

#include "gui/toolkit/LookAndFeel.h"

#include <algorithm>
#include <cmath>

namespace vandrelith
{
float interpolateLinear (std::span<const float> xs, std::span<const float> ys, float x)
{
    const auto n = xs.size();
    if (x <= xs[0])
        return ys[0];
    if (x >= xs[n - 1])
        return ys[n - 1];

    // The two early returns leave x strictly inside the range, so upper lies between 1 and n - 1
    // and lower is a valid index. For xs 0, 10, 20 and x = 10, upper is 2 and lower is 1, which
    // gives exactly ys[1].
    const auto upper = static_cast<size_t> (std::upper_bound (xs.begin(), xs.end(), x) - xs.begin());
    const auto lower = upper - 1;
    const auto step = xs[upper] - xs[lower];
    if (step <= 0.0f)
        return ys[lower];
    return ys[lower] + (ys[upper] - ys[lower]) * (x - xs[lower]) / step;
}

juce::Path makePerpLensRibbon (std::span<const float> xs, std::span<const float> ys, std::span<const float> weights, float widthScale,
                               float baseWidth, float scale)
{
    juce::Path outline;
    const auto n = xs.size();
    if (n < 2 || ys.size() != n || weights.size() != n)
        return outline;

    const auto offsetAt = [&] (size_t i)
    {
        // The direction at a point comes from its two neighbours, and at the ends from the end
        // point and its one neighbour. With five points, i = 2 uses points 1 and 3, and i = 4 uses
        // 3 and 4.
        const auto j = std::min (i + 1, n - 1);
        const auto k = i == 0 ? size_t { 0 } : i - 1;
        const auto dx = xs[j] - xs[k], dy = ys[j] - ys[k];
        const auto length = std::sqrt (dx * dx + dy * dy);
        // The normal is the direction turned by a quarter. Coinciding neighbours have no
        // direction, so a fixed normal replaces a division by zero.
        const auto normal = length < 1.0e-6f ? juce::Point<float> (0.0f, -1.0f) : juce::Point<float> (-dy / length, dx / length);
        return normal * (scale * 0.5f * (weights[i] * widthScale + baseWidth));
    };

    // Each point gives two vertices, one per side, of three stored values each.
    outline.preallocateSpace (static_cast<int> (n * 2 * 3 + 4));
    outline.startNewSubPath (juce::Point<float> (xs[0], ys[0]) + offsetAt (0));
    for (size_t i = 1; i < n; ++i)
        outline.lineTo (juce::Point<float> (xs[i], ys[i]) + offsetAt (i));
    // Going back along the other side makes one closed loop. Testing before the decrement lets the
    // unsigned index reach 0 without wrapping.
    for (size_t i = n; i-- > 0;)
        outline.lineTo (juce::Point<float> (xs[i], ys[i]) - offsetAt (i));
    outline.closeSubPath();
    return outline;
}

void paintPerpLensRibbon (juce::Graphics& g, const LookAndFeel& lookAndFeel, std::span<const float> xs, std::span<const float> ys,
                          std::span<const float> weights, float widthScale, float baseWidth, juce::Colour colour)
{
    const auto outline = makePerpLensRibbon (xs, ys, weights, widthScale, baseWidth, lookAndFeel.getUiScale());
    if (outline.isEmpty())
        return;

    g.setColour (colour);
    g.fillPath (outline);
}

void paintCurveIdentityFill (juce::Graphics& g, const LookAndFeel& lookAndFeel, std::span<const float> xs,
                             std::span<const float> curveYs, std::span<const float> identityYs)
{
    constexpr size_t points = 97;
    if (xs.size() != points || curveYs.size() != points || identityYs.size() != points)
        return;

    const auto& colours = lookAndFeel.getColours();
    const auto o = colours.curveFillOpacity;
    const auto top = colours.curveFillTop.withAlpha (juce::jlimit (0.0f, 1.0f, colours.curveFillTopAlpha * o));
    const auto mid = colours.curveFillMid.withAlpha (juce::jlimit (0.0f, 1.0f, colours.curveFillMidAlpha * o));
    const auto bottom = colours.curveFillBottom.withAlpha (juce::jlimit (0.0f, 1.0f, colours.curveFillBottomAlpha * o));

    const auto first = static_cast<int> (std::floor (xs[0]));
    // A line ending at x = 106.0 gives 105 as the last column, so no column starts at or beyond
    // the end.
    const auto last = static_cast<int> (std::ceil (xs[points - 1])) - 1;

    for (int column = first; column <= last; ++column)
    {
        const auto u = static_cast<float> (column) + 0.5f;
        const auto yc = interpolateLinear (xs, curveYs, u);
        const auto yi = interpolateLinear (xs, identityYs, u);
        if (std::abs (yc - yi) < 0.5f)
            continue;

        // The gradient is made anew for each column because its ends sit on the two lines there.
        // It may run upwards, while the rectangle needs the smaller y as its top.
        juce::ColourGradient gradient (top, u, yc, bottom, u, yi, false);
        gradient.addColour (0.5, mid);
        g.setGradientFill (gradient);
        g.fillRect (juce::Rectangle<float> (static_cast<float> (column), std::min (yc, yi), 1.0f, std::abs (yc - yi)));
    }
}
} // namespace vandrelith
