/*
 * Fills the area of a curve with a three-stop theme gradient, either plainly or faded out towards
 * both ends. For the faded kind, the EdgeTaperedFill constructor closes the curve along the
 * baseline, computes one row of taper alphas on the target's pixel grid, repeats it down a mask
 * and hands path and mask to a MaskedPathFill. The gradient is not stored but built at each paint,
 * so a theme change needs no new object, while a changed curve, width or pixel offset does.
 */
#include "gui/mixer/SignatureGradientFill.h"

#include "gui/toolkit/LookAndFeel.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace vandrelith
{
juce::ColourGradient signatureGradient (const LookAndFeel& lookAndFeel, juce::Point<float> from, juce::Point<float> to, float opacity,
                                        bool strongBottom)
{
    const auto& colours = lookAndFeel.getColours();
    const auto o = opacity * colours.curveFillOpacity;
    const auto bottomAlpha = strongBottom ? colours.curveFillBottomAlpha : 0.15f;
    // The opacities are multiplied and then held to 0..1, so a large opacity saturates. With
    // opacity 1, curveFillOpacity 0.8 and a faint bottom, the bottom stop gets 0.15 * 0.8 = 0.12.
    const auto alpha = [o] (float a) { return juce::jlimit (0.0f, 1.0f, a * o); };

    juce::ColourGradient gradient (colours.curveFillTop.withAlpha (alpha (colours.curveFillTopAlpha)), from,
                                   colours.curveFillBottom.withAlpha (alpha (bottomAlpha)), to, false);
    gradient.addColour (0.5, colours.curveFillMid.withAlpha (alpha (colours.curveFillMidAlpha)));
    return gradient;
}

void paintSignatureGradientFill (juce::Graphics& g, const LookAndFeel& lookAndFeel, const juce::Path& path, juce::Point<float> from,
                                 juce::Point<float> to, float opacity, bool strongBottom)
{
    if (path.isEmpty())
        return;

    g.setGradientFill (signatureGradient (lookAndFeel, from, to, opacity, strongBottom));
    g.fillPath (path);
}

juce::Image EdgeTaperedFill::makeTaperMask (float width, float exponent)
{
    // A fractional width is rounded up: 10.2 gives 11 columns, where column 5 is the opaque middle
    // and column 1 has alpha sin(18 degrees)^exponent, about 0.095 for an exponent of 2.
    const auto columns = std::max (1, static_cast<int> (std::ceil (width)));
    juce::Image mask (juce::Image::ARGB, columns, 1, true);

    // The image starts out transparent and the loop below skips both end columns, so a lone column
    // would stay invisible without this case.
    if (columns == 1)
    {
        mask.setPixelAt (0, 0, juce::Colours::white);
        return mask;
    }

    for (int c = 1; c < columns - 1; ++c)
    {
        const auto alpha = std::pow (std::sin (juce::MathConstants<float>::pi * static_cast<float> (c) / static_cast<float> (columns - 1)),
                                     exponent);
        mask.setPixelAt (c, 0, juce::Colours::white.withAlpha (juce::jlimit (0.0f, 1.0f, alpha)));
    }
    return mask;
}

namespace
{
    /** The taper mask stretched over [left, left + width] as the renderer would sample it
        (linearly between the centres of its columns), at the centres of the pixels of a grid that
        starts at originX. */
    std::vector<juce::uint8> stretchedTaper (const juce::Image& taper, float left, float width, float originX, int columns)
    {
        const auto taperColumns = taper.getWidth();
        std::vector<juce::uint8> alphas (static_cast<size_t> (columns), 0);
        for (int c = 0; c < columns; ++c)
        {
            const auto x = originX + static_cast<float> (c) + 0.5f;
            if (x < left || x > left + width)
                continue;

            // Column centres lie at half positions, hence the 0.5. With 10 columns over a width of
            // 10, a point 3 pixels from the left gives 2.5, an equal mix of columns 2 and 3. The
            // limit holds points in the outer half columns to the end values.
            const auto position = juce::jlimit (0.0f, static_cast<float> (taperColumns - 1),
                                                (x - left) * static_cast<float> (taperColumns) / width - 0.5f);
            const auto lower = static_cast<int> (position);
            // Keeps the right-hand neighbour inside the image when the position is on the last
            // column.
            const auto upper = std::min (lower + 1, taperColumns - 1);
            const auto t = position - static_cast<float> (lower);
            const auto alpha = taper.getPixelAt (lower, 0).getFloatAlpha() * (1.0f - t) + taper.getPixelAt (upper, 0).getFloatAlpha() * t;
            alphas[static_cast<size_t> (c)] = static_cast<juce::uint8> (juce::roundToInt (alpha * 255.0f));
        }
        return alphas;
    }
}

EdgeTaperedFill::EdgeTaperedFill (std::span<const float> xs, std::span<const float> ys, float baselineY, float peak, float leftX,
                                  float width, float exponent, bool strong, juce::Point<float> pixelOffset)
    : left (leftX), peakY (peak), baseline (baselineY), strongBottom (strong)
{
    // Surplus entries in the longer span are ignored. The early returns here and below leave fill
    // default-constructed.
    const auto count = std::min (xs.size(), ys.size());
    if (width <= 0.0f || count == 0)
        return;

    // Starting from the baseline makes the extent cover the whole closed area, also for a curve
    // that lies wholly above or below it.
    auto minY = baseline, maxY = baseline;
    for (size_t i = 0; i < count; ++i)
    {
        minY = std::min (minY, ys[i]);
        maxY = std::max (maxY, ys[i]);
    }
    if (maxY - minY < 0.5f)
        return;

    juce::Path path;
    path.startNewSubPath (xs[0], ys[0]);
    for (size_t i = 1; i < count; ++i)
        path.lineTo (xs[i], ys[i]);
    path.lineTo (xs[count - 1], baseline);
    path.lineTo (xs[0], baseline);
    path.closeSubPath();

    // The mask covers the fill's area on whole pixels of the target.
    const auto firstColumn = std::floor (left + pixelOffset.x), firstRow = std::floor (minY + pixelOffset.y);
    // With left 10.3, width 20 and an offset of 0.25, the area runs from 10.55 to 30.55 on the
    // target, so the mask spans pixels 10 to 31 and has 21 columns.
    const auto columns = std::max (1, static_cast<int> (std::ceil (left + width + pixelOffset.x) - firstColumn));
    const auto rows = std::max (1, static_cast<int> (std::ceil (maxY + pixelOffset.y) - firstRow));
    // Back in the caller's coordinates: in the same example x is 9.75, which the context's
    // translation of 0.25 moves onto pixel 10.
    const juce::Point<float> maskOrigin { firstColumn - pixelOffset.x, firstRow - pixelOffset.y };

    const auto alphas = stretchedTaper (makeTaperMask (width, exponent), left, width, maskOrigin.x, columns);
    // Created without clearing, since the loops write every pixel. The inner block ends the
    // BitmapData's access before the mask is moved away.
    juce::Image mask (juce::Image::SingleChannel, columns, rows, false);
    {
        const juce::Image::BitmapData pixels (mask, juce::Image::BitmapData::writeOnly);
        for (int row = 0; row < rows; ++row)
        {
            auto* line = pixels.getLinePointer (row);
            for (int c = 0; c < columns; ++c)
                line[c * pixels.pixelStride] = alphas[static_cast<size_t> (c)];
        }
    }
    fill = MaskedPathFill (std::move (path), std::move (mask), maskOrigin);
}

void EdgeTaperedFill::paint (juce::Graphics& g, const LookAndFeel& lookAndFeel) const
{
    // Both ends share one x, so the gradient runs straight down or up between peakY and the
    // baseline.
    fill.paint (g, signatureGradient (lookAndFeel, { left, peakY }, { left, baseline }, 1.0f, strongBottom));
}

void paintSignatureGradientFillEdgeTapered (juce::Graphics& g, const LookAndFeel& lookAndFeel, std::span<const float> xs,
                                            std::span<const float> ys, float baseline, float peakY, float left, float width,
                                            float exponent, bool strongBottom)
{
    // Builds path and mask anew on each call and drops them after painting, with no pixel offset.
    EdgeTaperedFill (xs, ys, baseline, peakY, left, width, exponent, strongBottom).paint (g, lookAndFeel);
}
} // namespace vandrelith
