#pragma once

#include <juce_graphics/juce_graphics.h>

#include <span>

namespace vandrelith
{
class LookAndFeel;

/** ys at x, linear between the samples of rising xs: the first value left of the first sample, the
    last right of the last, the left value over a zero-width step. xs and ys are not empty. */
float interpolateLinear (std::span<const float> xs, std::span<const float> ys, float x);

/** The outline of a polyline drawn as a ribbon whose half-thickness at point i is
    scale / 2 x (weights[i] x widthScale + baseWidth), offset along the point's normal; built only for
    at least two points and sequences of equal length (otherwise empty). */
juce::Path makePerpLensRibbon (std::span<const float> xs, std::span<const float> ys, std::span<const float> weights, float widthScale,
                               float baseWidth, float scale);

/** Fills makePerpLensRibbon's outline at the UI scale in the colour. */
void paintPerpLensRibbon (juce::Graphics& g, const LookAndFeel& lookAndFeel, std::span<const float> xs, std::span<const float> ys,
                          std::span<const float> weights, float widthScale, float baseWidth, juce::Colour colour);

/** Shades every pixel column between a 97-point transfer curve and the identity line with the
    curve-fill gradient (top colour on the curve, bottom colour on the identity); columns where the
    two lie closer than half a pixel stay empty. Draws nothing unless all three hold 97 values. */
void paintCurveIdentityFill (juce::Graphics& g, const LookAndFeel& lookAndFeel, std::span<const float> xs,
                             std::span<const float> curveYs, std::span<const float> identityYs);
} // namespace vandrelith
