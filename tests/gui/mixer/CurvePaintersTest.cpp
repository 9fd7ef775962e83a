/*
 * Tests the shared curve painters: the ribbon outline, the fill between a curve and its identity,
 * and the gradient fill with and without tapered ends. Ribbons are judged by the bounds of the
 * path they return, fills by painting into an off-screen image and probing its pixels. Small cases
 * with known numbers come first. The last test sweeps many widths, scales and offsets, and takes a
 * plain gradient multiplied by the taper as its reference.
 */
#include "gui/mixer/CurvePainters.h"
#include "gui/mixer/SignatureGradientFill.h"
#include "gui/support/ImageProbe.h"
#include "gui/mixer/MixerTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>

using namespace vandrelith;
using namespace vandrelith::test;

namespace
{
// Both ends are included, so 97 values from 10 to 106 are exactly 1 apart. n must be at least 2,
// because n - 1 is the divisor.
std::vector<float> linear (size_t n, float from, float to)
{
    std::vector<float> values (n);
    for (size_t i = 0; i < n; ++i)
        values[i] = from + (to - from) * static_cast<float> (i) / static_cast<float> (n - 1);
    return values;
}
} // namespace

TEST (LensRibbon, isBaseWidthThickWithoutWeightAndSwellsByTheWeightedWidth)
{
    const auto xs = linear (97, 10.0f, 106.0f);
    const std::vector<float> ys (97, 50.0f);
    // Thickness is (base + weight x extra) x scale, with a base of 1.6 and an extra of 2: a weight
    // of 1 gives 3.6, and no weight at scale 1.5 gives 2.4.
    struct Case { float weight, scale; float thickness; };
    for (const auto& c : { Case { 0.0f, 1.0f, 1.6f }, Case { 1.0f, 1.0f, 3.6f }, Case { 0.0f, 1.5f, 2.4f } })
    {
        const std::vector<float> weights (97, c.weight);
        const auto ribbon = makePerpLensRibbon (xs, ys, weights, 2.0f, 1.6f, c.scale);
        EXPECT_NEAR (ribbon.getBounds().getHeight(), c.thickness, 1.0e-4f) << c.weight;
        EXPECT_NEAR (ribbon.getBounds().getWidth(), 96.0f, 1.0e-4f);
    }

    // Along a vertical line the thickness lies across x.
    const auto vertical = makePerpLensRibbon (std::vector<float> (5, 20.0f), linear (5, 0.0f, 40.0f), std::vector<float> (5, 0.0f),
                                              2.0f, 2.0f, 1.0f);
    EXPECT_NEAR (vertical.getBounds().getWidth(), 2.0f, 1.0e-4f);

    // Repeated points have no direction: the ribbon stands up from them.
    const auto still = makePerpLensRibbon (std::vector<float> (3, 5.0f), std::vector<float> (3, 5.0f), std::vector<float> (3, 0.0f),
                                           1.0f, 2.0f, 1.0f);
    EXPECT_NEAR (still.getBounds().getHeight(), 2.0f, 1.0e-4f);

    // Lists of unequal length and a single point both give an empty path, so there is nothing to
    // draw.
    EXPECT_TRUE (makePerpLensRibbon (xs, ys, std::vector<float> (96, 0.0f), 2.0f, 1.6f, 1.0f).isEmpty());
    EXPECT_TRUE (makePerpLensRibbon (std::vector<float> { 1.0f }, std::vector<float> { 1.0f }, std::vector<float> { 0.0f }, 2.0f, 1.6f,
                                     1.0f)
                     .isEmpty());
}

TEST (IdentityFill, shadesOnlyColumnsWhereTheCurveLeavesTheIdentityAndNeedsNinetySevenPoints)
{
    EditorHarness h;
    const auto& colours = h.lookAndFeel.getColours();
    const auto xs = linear (97, 10.0f, 106.0f);
    const auto identity = linear (97, 90.0f, 10.0f);
    auto curve = identity;
    // Screen y grows downwards, so subtracting lifts the curve. Sample 48 lies at x = 58, and the
    // two counts below stay clear of the columns where the curve jumps.
    for (size_t i = 48; i < 97; ++i)
        curve[i] -= 20.0f; // the right half runs 20 pixels above the identity

    const auto paint = [&] (std::vector<float> x, std::vector<float> c, std::vector<float> i)
    { return paintWith (120, 100, [&] (juce::Graphics& g) { paintCurveIdentityFill (g, h.lookAndFeel, x, c, i); }); };
    const auto opaque = [] (juce::Colour c) { return c.getAlpha() > 0; };

    const auto image = paint (xs, curve, identity);
    EXPECT_EQ (countPixels (image, opaque, { 0, 0, 57, 100 }), 0);
    // The band is about 20 pixels tall over 46 columns; asking for 15 in each leaves room for its
    // slanted, antialiased edges.
    EXPECT_GT (countPixels (image, opaque, { 60, 0, 46, 100 }), 46 * 15);
    // The top colour lies on the curve, fading towards the identity.
    const auto nearCurve = image.getPixelAt (80, static_cast<int> (std::ceil (curve[70])));
    // Column 80 is sample 70, where the curve is at y = 11.7 and the identity at 31.7. Rows 12 and
    // 30 are therefore both inside the band, one near each edge.
    const auto nearIdentity = image.getPixelAt (80, static_cast<int> (std::floor (identity[70])) - 1);
    EXPECT_GT (nearCurve.getAlpha(), nearIdentity.getAlpha());
    // Alpha is set to full on both sides, so only the colour is compared and not how far the
    // gradient has faded.
    EXPECT_LE (channelDistance (nearCurve.withAlpha (1.0f), colours.curveFillTop.withAlpha (1.0f)), 40);

    EXPECT_EQ (countPixels (paint (std::vector<float> (xs.begin(), xs.end() - 1), std::vector<float> (curve.begin(), curve.end() - 1),
                                   std::vector<float> (identity.begin(), identity.end() - 1)),
                            opaque),
               0);
    EXPECT_EQ (countPixels (paint (xs, identity, identity), opaque), 0);
}

TEST (SignatureGradientFill, runsFromTheTopColourToAFaintOrStrongBottom)
{
    EditorHarness h;
    const auto& colours = h.lookAndFeel.getColours();
    juce::Path square;
    square.addRectangle (0.0f, 0.0f, 40.0f, 100.0f);

    for (const auto strongBottom : { true, false })
    {
        const auto image = paintWith (40, 100, [&] (juce::Graphics& g)
                                      { paintSignatureGradientFill (g, h.lookAndFeel, square, { 0, 0 }, { 0, 100 }, 1.0f, strongBottom); });
        // The theme's overall opacity multiplies every stop. The three probes sit at the top,
        // middle and bottom stops, and only the bottom one depends on strongBottom, which swaps
        // the theme's alpha for a fixed 0.15.
        const auto o = colours.curveFillOpacity;
        EXPECT_NEAR (image.getPixelAt (20, 0).getFloatAlpha(), colours.curveFillTopAlpha * o, 0.02f);
        EXPECT_NEAR (image.getPixelAt (20, 50).getFloatAlpha(), colours.curveFillMidAlpha * o, 0.02f);
        EXPECT_NEAR (image.getPixelAt (20, 99).getFloatAlpha(), (strongBottom ? colours.curveFillBottomAlpha : 0.15f) * o, 0.02f);
    }

    const auto empty = paintWith (40, 100, [&] (juce::Graphics& g)
                                  { paintSignatureGradientFill (g, h.lookAndFeel, {}, { 0, 0 }, { 0, 100 }, 1.0f, true); });
    EXPECT_EQ (boundsOfOpaquePixels (empty), juce::Rectangle<int>());
}

TEST (SignatureGradientFill, theTaperMaskFadesToNothingAtBothEnds)
{
    struct Case { float width, exponent; std::vector<float> alphas; };
    // The width is rounded up to whole columns, so 4.2 gives five. Column x of n has alpha sin(pi
    // x / (n - 1))^exponent: in the second of five that is 0.7071, or 0.5 with exponent 2. A
    // single column has no ends to fade towards and stays fully opaque, even for a width of 0.
    const Case cases[] = {
        { 5.0f, 1.0f, { 0.0f, 0.7071f, 1.0f, 0.7071f, 0.0f } },
        { 4.2f, 2.0f, { 0.0f, 0.5f, 1.0f, 0.5f, 0.0f } },
        { 1.5f, 1.25f, { 0.0f, 0.0f } }, // two end columns
        { 0.5f, 1.25f, { 1.0f } },
        { 0.0f, 1.25f, { 1.0f } },
    };
    for (const auto& c : cases)
    {
        const auto mask = EdgeTaperedFill::makeTaperMask (c.width, c.exponent);
        ASSERT_EQ (mask.getWidth(), static_cast<int> (c.alphas.size())) << c.width;
        EXPECT_EQ (mask.getHeight(), 1);
        for (int x = 0; x < mask.getWidth(); ++x)
            EXPECT_NEAR (mask.getPixelAt (x, 0).getFloatAlpha(), c.alphas[static_cast<size_t> (x)], 0.01f) << c.width << " at " << x;
    }
}

TEST (SignatureGradientFill, anEdgeTaperedFillLiesUnderTheCurveAndFadesTowardsItsEnds)
{
    EditorHarness h;
    std::array<float, 81> xs {}, ys {};
    for (size_t i = 0; i < xs.size(); ++i)
    {
        xs[i] = 10.0f + 2.5f * static_cast<float> (i);
        ys[i] = 20.0f; // a plateau 80 pixels above the baseline
    }

    const auto paint = [&] (float width)
    {
        return paintWith (220, 120, [&] (juce::Graphics& g)
                          { paintSignatureGradientFillEdgeTapered (g, h.lookAndFeel, xs, ys, 100.0f, 20.0f, 10.0f, width, 1.25f, false); });
    };

    const auto image = paint (200.0f);
    const auto bounds = boundsOfOpaquePixels (image);
    EXPECT_GE (bounds.getY(), 20);
    EXPECT_LE (bounds.getBottom(), 100);
    // The outer probes lie about 6 pixels inside the ends, where the taper leaves under a tenth of
    // the alpha. All three share row 40, so the vertical gradient cancels out of the comparison.
    EXPECT_GT (image.getPixelAt (110, 40).getAlpha(), 3 * image.getPixelAt (16, 40).getAlpha());
    EXPECT_GT (image.getPixelAt (110, 40).getAlpha(), 3 * image.getPixelAt (204, 40).getAlpha());

    // A width of 0 must paint nothing at all.
    EXPECT_EQ (boundsOfOpaquePixels (paint (0.0f)), juce::Rectangle<int>());
}

TEST (SignatureGradientFill, taperedFillsOfEverySizeScaleAndOffsetFadeTheGradientByTheTaperAlone)
{
    // Bells as the sub layer and root boost cells draw them, swept over widths at the host's pixel
    // scales and at whole and fractional pixel offsets. Near 288 units a taper of exponent 2 on
    // whole pixels changes its level at as many columns as a renderer's row of edges has room for
    // (the case that clipping by the taper made the renderer copy over its own memory).
    EditorHarness h;
    // Negative levels hang the bell below the baseline: 0.9 peaks at y = 28 and -0.6 at y = 148.
    // The image is 200 units tall so that even a level of -1, down at 180, fits.
    constexpr float levels[] = { 0.9f, 0.4f, -0.6f, 1.0f, 0.07f, -1.0f };
    constexpr float peakWidths[] = { 0.08f, 0.2f, 0.45f }; // the bell's deviation, in widths
    struct Sweep
    {
        float exponent, scale, offset, fromWidth, toWidth, step;
    };
    constexpr Sweep sweeps[] = {
        { 2.0f, 1.0f, 0.14f, 286.0f, 291.0f, 0.125f }, { 1.25f, 1.0f, 0.0f, 236.0f, 300.0f, 1.0f },
        { 1.25f, 1.5f, 0.25f, 236.0f, 300.0f, 1.0f },  { 2.0f, 1.25f, 0.8f, 500.0f, 530.0f, 1.5f },
        { 1.25f, 2.0f, 0.4999f, 500.0f, 530.0f, 1.5f }, { 1.25f, 1.0f, 0.5f, 0.75f, 3.0f, 2.25f },
    };

    // Runs on across the sweeps instead of restarting, so neighbouring widths, and the starts of
    // different sweeps, meet different levels and bell shapes.
    size_t i = 0;
    for (const auto& sweep : sweeps)
        for (auto width = sweep.fromWidth; width <= sweep.toWidth; width += sweep.step, ++i)
        {
            const auto level = levels[i % std::size (levels)];
            const auto peakWidth = peakWidths[i % std::size (peakWidths)];
            const auto scale = sweep.scale, offset = sweep.offset, exponent = sweep.exponent;
            SCOPED_TRACE (juce::String::formatted ("width %.3f level %.2f peak %.2f scale %.2f offset %.4f exponent %.2f", width, level,
                                                   peakWidth, scale, offset, exponent)
                              .toStdString());

            const auto left = 4.0f, baseline = 100.0f, plotHeight = 80.0f;
            std::array<float, 81> xs {}, ys {};
            for (size_t k = 0; k < xs.size(); ++k)
            {
                xs[k] = left + width * static_cast<float> (k) / 80.0f;
                const auto d = (xs[k] - left - 0.5f * width) / (peakWidth * width);
                ys[k] = baseline - level * plotHeight * std::exp (-0.5f * d * d);
            }
            const auto peakY = baseline - level * plotHeight;
            const EdgeTaperedFill fill (xs, ys, baseline, peakY, left, width, exponent, true, { offset, 0.5f * offset });

            // The offset is applied before the scale, so a point p lands on (p + offset) x scale.
            // The pixel positions below repeat that order, and the fill above is given the same
            // offset.
            const auto toDevice = juce::AffineTransform::translation (offset, 0.5f * offset).scaled (scale);
            const auto imageWidth = static_cast<int> (std::ceil ((left + width + 4.0f) * scale));
            const auto imageHeight = static_cast<int> (std::ceil (200.0f * scale));
            const auto image = paintWith (imageWidth, imageHeight, [&] (juce::Graphics& g)
                                          {
                                              g.addTransform (toDevice);
                                              fill.paint (g, h.lookAndFeel);
                                          });

            // Nothing outside the area between the curve and the baseline.
            const auto top = std::min (baseline, *std::min_element (ys.begin(), ys.end()));
            const auto bottom = std::max (baseline, *std::max_element (ys.begin(), ys.end()));
            const auto area = juce::Rectangle<float>::leftTopRightBottom (left, top, left + width, bottom).transformedBy (toDevice);
            const auto drawn = boundsOfOpaquePixels (image);
            if (! drawn.isEmpty())
            {
                // One device pixel of slack allows for partly covered pixels at the edges.
                EXPECT_TRUE (area.expanded (1.0f).contains (drawn.toFloat())) << drawn.toString() << " outside " << area.toString();
            }

            // Very narrow fills have no room for the inner probes, so only their bounds are
            // checked.
            if (width < 20.0f)
                continue;

            // Inside, the gradient a plain fill would have, faded by sin(pi u)^exponent across the width.
            juce::Path whole;
            // Reaches 2 units beyond the curve's area on each side, so every probed pixel of the
            // reference is fully covered and shows the bare gradient.
            whole.addRectangle (juce::Rectangle<float>::leftTopRightBottom (left - 2.0f, top - 2.0f, left + width + 2.0f, bottom + 2.0f));
            const auto plain = paintWith (imageWidth, imageHeight, [&] (juce::Graphics& g)
                                          {
                                              g.addTransform (toDevice);
                                              paintSignatureGradientFill (g, h.lookAndFeel, whole, { left, peakY }, { left, baseline }, 1.0f, true);
                                          });

            auto probes = 0;
            for (const auto u : { 0.12f, 0.3f, 0.5f, 0.71f, 0.88f })
            {
                const auto column = static_cast<int> ((left + u * width + offset) * scale);
                // Turns the column's centre back into curve units, as the taper has to be worked
                // out where the pixel really is. At width 286, offset 0.14 and scale 1, u = 0.5
                // falls in column 147, whose centre is x = 147.36.
                const auto x = (static_cast<float> (column) + 0.5f) / scale - offset;
                const auto curveY = interpolateLinear (xs, ys, x);
                // Keeps the probes 2 units away from the curve and the baseline, where
                // antialiasing would lower the alpha.
                const auto upper = std::min (curveY, baseline) + 2.0f, lower = std::max (curveY, baseline) - 2.0f;
                if (lower - upper < 2.0f)
                    continue;

                const auto fraction = (x - left) / width;
                const auto taper = std::pow (std::sin (juce::MathConstants<float>::pi * fraction), exponent);
                for (const auto depth : { 0.0f, 0.5f, 1.0f })
                {
                    const auto row = static_cast<int> ((upper + depth * (lower - upper) + 0.5f * offset) * scale);
                    const auto expected = plain.getPixelAt (column, row);
                    const auto actual = image.getPixelAt (column, row);
                    EXPECT_NEAR (actual.getAlpha(), expected.getAlpha() * taper, 3.0f) << "at " << column << ", " << row;
                    // At low alpha, rounding in the stored premultiplied channels distorts the
                    // recovered colour, so hue is compared only where enough of it is left.
                    if (actual.getAlpha() > 40)
                    {
                        EXPECT_LE (channelDistance (actual.withAlpha ((juce::uint8) 255), expected.withAlpha ((juce::uint8) 255)), 8)
                            << "at " << column << ", " << row;
                    }
                    ++probes;
                }
            }
            // A level of 0.07 gives a bell 5.6 units high, which leaves less than 2 after the
            // margins, so it has no probes. For the taller bells this proves that the loop
            // compared something.
            if (std::abs (level) * plotHeight > 10.0f)
            {
                EXPECT_GT (probes, 0);
            }
        }
}
