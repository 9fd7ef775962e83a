#include "gui/mixer/SignatureGradientFill.h"

#include "gui/toolkit/LookAndFeel.h"

#include <algorithm>
#include <cmath>

namespace vandrelith
{
void paintSignatureGradientFill (juce::Graphics& g, const LookAndFeel& lookAndFeel, const juce::Path& path, juce::Point<float> from,
                                 juce::Point<float> to, float opacity, bool strongBottom)
{
    if (path.isEmpty())
        return;

    const auto& colours = lookAndFeel.getColours();
    const auto o = opacity * colours.curveFillOpacity;
    const auto bottomAlpha = strongBottom ? colours.curveFillBottomAlpha : 0.15f;
    const auto alpha = [o] (float a) { return juce::jlimit (0.0f, 1.0f, a * o); };

    juce::ColourGradient gradient (colours.curveFillTop.withAlpha (alpha (colours.curveFillTopAlpha)), from,
                                   colours.curveFillBottom.withAlpha (alpha (bottomAlpha)), to, false);
    gradient.addColour (0.5, colours.curveFillMid.withAlpha (alpha (colours.curveFillMidAlpha)));
    g.setGradientFill (gradient);
    g.fillPath (path);
}

juce::Image EdgeTaperedFill::makeTaperMask (float width, float exponent)
{
    const auto columns = std::max (1, static_cast<int> (std::ceil (width)));
    juce::Image mask (juce::Image::ARGB, columns, 1, true);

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

EdgeTaperedFill::EdgeTaperedFill (std::span<const float> xs, std::span<const float> ys, float baselineY, float peak, float leftX,
                                  float width, float exponent, bool strong)
    : left (leftX), peakY (peak), baseline (baselineY), strongBottom (strong)
{
    const auto count = std::min (xs.size(), ys.size());
    if (width <= 0.0f || count == 0)
        return;

    auto minY = baseline, maxY = baseline;
    for (size_t i = 0; i < count; ++i)
    {
        minY = std::min (minY, ys[i]);
        maxY = std::max (maxY, ys[i]);
    }
    if (maxY - minY < 0.5f)
        return;

    path.startNewSubPath (xs[0], ys[0]);
    for (size_t i = 1; i < count; ++i)
        path.lineTo (xs[i], ys[i]);
    path.lineTo (xs[count - 1], baseline);
    path.lineTo (xs[0], baseline);
    path.closeSubPath();

    mask = makeTaperMask (width, exponent);
    maskArea = { left, minY, width, maxY - minY };
}

void EdgeTaperedFill::paint (juce::Graphics& g, const LookAndFeel& lookAndFeel) const
{
    if (path.isEmpty())
        return;

    juce::Graphics::ScopedSaveState saved (g);
    g.reduceClipRegion (path);
    g.reduceClipRegion (mask, juce::AffineTransform::scale (maskArea.getWidth() / static_cast<float> (mask.getWidth()),
                                                            maskArea.getHeight() / static_cast<float> (mask.getHeight()))
                                  .translated (maskArea.getX(), maskArea.getY()));
    paintSignatureGradientFill (g, lookAndFeel, path, { left, peakY }, { left, baseline }, 1.0f, strongBottom);
}

void paintSignatureGradientFillEdgeTapered (juce::Graphics& g, const LookAndFeel& lookAndFeel, std::span<const float> xs,
                                            std::span<const float> ys, float baseline, float peakY, float left, float width,
                                            float exponent, bool strongBottom)
{
    EdgeTaperedFill (xs, ys, baseline, peakY, left, width, exponent, strongBottom).paint (g, lookAndFeel);
}
} // namespace vandrelith
