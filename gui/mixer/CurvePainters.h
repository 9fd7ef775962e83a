#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>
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

/** A line that fades in from both ends: 32 equal segments, segment k in the colour with its alpha
    multiplied by sin(pi (k + 0.5) / 32). Lines shorter than half a pixel are not drawn. */
void paintFadingLine (juce::Graphics& g, juce::Point<float> from, juce::Point<float> to, float thickness, juce::Colour colour);

/** The point moved toward the centre until it lies at `fraction` of its distance. */
inline juce::Point<float> scaledToward (juce::Point<float> centre, juce::Point<float> p, float fraction) noexcept
{
    return centre + (p - centre) * fraction;
}

/** Shades every pixel column between a 97-point transfer curve and the identity line with the
    curve-fill gradient (top colour on the curve, bottom colour on the identity); columns where the
    two lie closer than half a pixel stay empty. Draws nothing unless all three hold 97 values. */
void paintCurveIdentityFill (juce::Graphics& g, const LookAndFeel& lookAndFeel, std::span<const float> xs,
                             std::span<const float> curveYs, std::span<const float> identityYs);
/** A transfer curve as the curve cells draw it, 97 points (cell pixels) over the identity under
    them: the shaded band between the two under a ribbon 1.2 units thick at the ends and 2.4 in the
    middle (weights sin(pi i / 96)^1.25). */
struct TransferCurve
{
    static constexpr int points = 97;

    std::array<float, points> xs {}, curve {}, identity {};
    juce::Path ribbon;

    /** Builds the ribbon along the curve; call after filling the points. */
    void buildRibbon (float scale);

    void paint (juce::Graphics&, const LookAndFeel&) const;
};
} // namespace vandrelith
