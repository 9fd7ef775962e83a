/*
 * Draws the compressor's static curve, output level against input level, and supplies the style
 * names and threshold readout that the base class paints around it. The base calls paintCurve,
 * which draws the identity line and threshold marker and then the curve from sampled(). That
 * method recomputes its points through kneeForStyle and staticCurveDb only when size, scale or a
 * value differs from the cached one. The curve is drawn from the fields threshold, ratio and
 * style, which are filled from the raw atomics by the polling set up in bindCompressionCell.
 */
#include "gui/mixer/CompressionCell.h"

#include "gui/mixer/CurvePainters.h"
#include "gui/toolkit/LookAndFeel.h"
#include "gui/toolkit/Tokens.h"
#include "processor/CompressionStyleLink.h"
#include "processor/ParameterRanges.h"
#include "processor/PluginParameters.h"

#include <cmath>

namespace vandrelith
{
namespace
{
    constexpr float headlineBottom = 28.094301f;
    constexpr float footer = 32.0f;
    constexpr float boxInset = 4.0f;
    constexpr float sideInset = 14.0f;
    // Everything in the plot is pulled 10% towards the box centre. Curve, identity and marker must
    // all use this factor, or they no longer line up.
    constexpr float compressionTowardCentre = 0.9f;
    // Both axes run from here to 0 dB, so -floorDb is also their span of 60 dB.
    constexpr float floorDb = -60.0f;

    juce::String compressionIdOf (const ParameterStruct& record)
    {
        return record.id.getParamID();
    }

}

// The base gets the threshold as the slider's parameter and the style as the pager's.
CompressionCell::CompressionCell (Context& c)
    : CurvePagerCell (c, "Compression", c.parameters.getParameter (compressionIdOf (PluginParameters::Compression::THRESHOLD)),
                      c.parameters.getParameter (compressionIdOf (PluginParameters::Compression::STYLE)), SourceId::Compression)
{
    using namespace PluginParameters::Compression;
    thresholdRaw = parameters.getRawParameterValue (compressionIdOf (THRESHOLD));
    ratioRaw = parameters.getRawParameterValue (compressionIdOf (RATIO));
    styleRaw = parameters.getRawParameterValue (compressionIdOf (STYLE));
}

CompressionCell::~CompressionCell() = default;

float CompressionCell::kneeForStyle (float styleValue) noexcept
{
    auto knee = customKneeDb;
    if (styleValue > -0.5f) // rounds to a non-negative index; NaN fails the test too
    {
        const auto index = std::round (styleValue);
        // Compared as a float before the cast, since converting a value too large for size_t would
        // be undefined.
        if (index < static_cast<float> (compressionStylePresets.size()))
            knee = compressionStylePresets[static_cast<size_t> (index)].kneeDb;
    }
    // staticCurveDb divides by twice the knee, so the knee must stay above zero.
    return std::max (knee, 1.0e-4f);
}

float CompressionCell::staticCurveDb (float in, float t, float r, float k) noexcept
{
    const auto ratioValue = std::max (r, 1.0f);
    if (in < t - 0.5f * k)
        return in;
    if (in > t + 0.5f * k)
        return t + (in - t) / ratioValue;

    // Distance above the knee's lower edge, from 0 to k. In the same example an input of -20 has
    // over = 3 and loses 0.75 x 9 / 12 = 0.5625 dB.
    const auto over = in - t + 0.5f * k;
    return in - (1.0f - 1.0f / ratioValue) * over * over / (2.0f * k);
}

float CompressionCell::thresholdPosition (float t) noexcept
{
    // A threshold of -30 dB lands at 0.5; values outside the plotted range stick to an edge.
    return juce::jlimit (0.0f, 1.0f, (t - floorDb) / -floorDb);
}

CompressionCell::Box CompressionCell::box() const
{
    const auto s = lookAndFeel.getUiScale();
    // The same 70% split as CurvePagerCell::curveLeftWidth; the rest of the cell belongs to the
    // slider.
    const auto width = std::round (0.7f * static_cast<float> (getWidth()));
    const auto height = static_cast<float> (getHeight());
    return { sideInset * s, width - sideInset * s, headlineBottom * s + boxInset * s, height - footer * s - boxInset * s,
             { width * 0.5f, (headlineBottom * s + height - footer * s) * 0.5f } };
}

// Compares the knee rather than the style, so switching between styles with equal knees keeps the
// curve. The cache is mutable because painting is const, and its initial width of -1 makes the
// first call build it.
const CompressionCell::Drawing& CompressionCell::sampled() const
{
    const auto s = lookAndFeel.getUiScale();
    const auto knee = kneeForStyle (style);
    if (cache.width == getWidth() && cache.height == getHeight() && cache.scale == s && cache.threshold == threshold
        && cache.ratio == ratio && cache.knee == knee)
        return cache;

    cache.width = getWidth();
    cache.height = getHeight();
    cache.scale = s;
    cache.threshold = threshold;
    cache.ratio = ratio;
    cache.knee = knee;

    const auto b = box();
    const auto toward = [&b] (float value, float centre) { return centre + compressionTowardCentre * (value - centre); };
    for (int i = 0; i < curvePoints; ++i)
    {
        const auto index = static_cast<size_t> (i);
        // Steps of 0.625 dB: i = 0 gives -60, i = 48 gives -30 and i = 96 gives 0.
        const auto in = static_cast<float> (i) / 96.0f * -floorDb + floorDb;
        const auto out = staticCurveDb (in, threshold, ratio, knee);
        const auto nx = juce::jlimit (0.0f, 1.0f, (in - floorDb) / -floorDb);
        const auto ny = juce::jlimit (0.0f, 1.0f, (out - floorDb) / -floorDb);
        cache.xs[index] = toward (b.left + nx * (b.right - b.left), b.centre.x);
        // Pixel y grows downwards while level grows upwards, hence 1 - ny.
        cache.curve[index] = toward (b.top + (1.0f - ny) * (b.bottom - b.top), b.centre.y);
        cache.identity[index] = toward (b.top + (1.0f - nx) * (b.bottom - b.top), b.centre.y);
    }
    // Must follow the loop, since the ribbon is built from the points just stored.
    cache.buildRibbon (s);
    return cache;
}

void CompressionCell::paintCurve (juce::Graphics& g) const
{
    const auto s = lookAndFeel.getUiScale();
    const auto b = box();
    const auto thin = 0.94f * s;

    const auto diagonalAlpha = lookAndFeel.getTheme() == 1 ? 0.3f : 1.0f;
    const float dashes[] { 2.0f * s, 2.0f * s };
    g.setColour (Tokens::Mixer::Compression::identityColour.withMultipliedAlpha (diagonalAlpha));
    g.drawDashedLine ({ scaledToward (b.centre, { b.left, b.bottom }, compressionTowardCentre), scaledToward (b.centre, { b.right, b.top }, compressionTowardCentre) },
                      dashes, 2, thin);

    // Applies the same pull towards the centre as the curve's x values, so the marker stands under
    // the matching input level.
    const auto markerX = b.centre.x + compressionTowardCentre * (b.left + thresholdPosition (threshold) * (b.right - b.left) - b.centre.x);
    paintFadingLine (g, { markerX, scaledToward (b.centre, { b.left, b.top }, compressionTowardCentre).y },
                     { markerX, scaledToward (b.centre, { b.left, b.bottom }, compressionTowardCentre).y }, thin,
                     Tokens::Mixer::Saturation::crosshairColour);

    sampled().paint (g, lookAndFeel);
}

int CompressionCell::pagerCount() const
{
    return ParameterRanges::compressionStyleChoices.size();
}

int CompressionCell::pagerActiveIdx() const
{
    // Written as a negated test so that NaN also selects the first style.
    if (! (style > 0.0f))
        return 0;
    // Limiting before rounding keeps the cast and the label lookup within the list.
    return static_cast<int> (std::round (std::min (style, static_cast<float> (pagerCount() - 1))));
}

juce::String CompressionCell::pagerLabelText() const
{
    return ParameterRanges::compressionStyleChoices[pagerActiveIdx()].toUpperCase();
}

juce::String CompressionCell::readoutText() const
{
    return formatParamValue (parameters.getParameter (compressionIdOf (PluginParameters::Compression::THRESHOLD)));
}

bool CompressionCell::shouldRepaintOnTimer() const
{
    // Value changes already cause a repaint through the poller's scan.
    return false;
}

void CompressionCell::themeChanged (Theme newTheme)
{
    // The base renews only the slider's line colour, so the gradient has to be fetched again for
    // the new theme.
    CurvePagerCell::themeChanged (newTheme);
    applySliderGradient();
}
} // namespace vandrelith
