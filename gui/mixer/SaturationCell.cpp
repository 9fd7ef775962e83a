/*
 * Samples the saturation engine's static transfer curve, turns it into pixels and paints it over a
 * crosshair and a dashed diagonal. Data runs one way: sampleTransfer evaluates the engine's shape
 * function, screenCurve converts the result to screen heights, and sampled caches the curve with
 * its identity line until the size, the scale or a drawn value changes. The values drawn are the
 * plain float members, not the atomics whose pointers the constructor fetches. plotFrame gives
 * sampling and painting the same geometry, so all the drawn parts share one centre.
 */
#include "gui/mixer/SaturationCell.h"

#include "gui/mixer/CurvePainters.h"
#include "gui/toolkit/LookAndFeel.h"
#include "gui/toolkit/Tokens.h"
#include "dsp/saturation/AnalogSaturationShape.h"
#include "processor/ParameterRanges.h"
#include "processor/PluginParameters.h"

#include <cmath>
#include <iterator>

namespace vandrelith
{
namespace
{
    namespace shape = dsp::saturation;

    constexpr float saturationPlotTop = 32.416504f;
    constexpr float saturationPlotBottomInset = 36.0f;
    constexpr float towardCentre = 0.9f;
    constexpr float identityReach = 0.85f;
    constexpr float exaggeration = 1.5f;

    juce::String saturationIdOf (const ParameterStruct& record)
    {
        return record.id.getParamID();
    }

    /** b^k continued to negative bases as -(|b|^k), so the curve stays finite (and continuous) where
        an unclamped value passes 1. */
    float signedPower (float base, float exponent) noexcept
    {
        // std::pow returns NaN for a negative base with a fractional exponent, so the sign is
        // taken out first. An unclamped v of 1.2 with k = 1 gives the base -0.2, which stays -0.2,
        // and the output is again 1.2.
        return base >= 0.0f ? std::pow (base, exponent) : -std::pow (-base, exponent);
    }


    // Pixel geometry of the plot area. The half extents have their margins already taken off: 10
    // scaled pixels at each side, 4 at top and bottom.
    struct PlotFrame
    {
        float scale, width, top, bottom, cx, cy, halfWidth, halfHeight;
    };

    PlotFrame plotFrame (float scale, int cellWidth, int cellHeight)
    {
        PlotFrame f {};
        f.scale = scale;
        // The plot takes the left 70 percent of the cell. A 300 by 200 cell at scale 1 gives width
        // 210, bottom 164, halfWidth 95 and halfHeight about 61.8.
        f.width = std::round (0.7f * static_cast<float> (cellWidth));
        f.top = saturationPlotTop * scale;
        f.bottom = static_cast<float> (cellHeight) - saturationPlotBottomInset * scale;
        f.cx = f.width * 0.5f;
        f.cy = (f.top + f.bottom) * 0.5f;
        f.halfWidth = (f.width - 20.0f * scale) * 0.5f;
        f.halfHeight = (f.bottom - f.top - 8.0f * scale) * 0.5f;
        return f;
    }
}

SaturationCell::SaturationCell (Context& c)
    : CurvePagerCell (c, "Saturation", c.parameters.getParameter (saturationIdOf (PluginParameters::Saturation::MIX)),
                      c.parameters.getParameter (saturationIdOf (PluginParameters::Saturation::MODEL)), SourceId::Saturation)
{
    using namespace PluginParameters::Saturation;
    // Looked up once here, so that later reads of the atomics need no search by parameter ID.
    modelRaw = parameters.getRawParameterValue (saturationIdOf (MODEL));
    mixRaw = parameters.getRawParameterValue (saturationIdOf (MIX));
    driveRaw = parameters.getRawParameterValue (saturationIdOf (DRIVE));
    biasRaw = parameters.getRawParameterValue (saturationIdOf (BIAS));
    oddRaw = parameters.getRawParameterValue (saturationIdOf (ODD_AMOUNT));
    evenRaw = parameters.getRawParameterValue (saturationIdOf (EVEN_MIX));
}

SaturationCell::~SaturationCell() = default;

int SaturationCell::modelIndex (float value) noexcept
{
    // The limit comes from the table's own length and applies before the cast, so a value of 99
    // selects the last entry.
    const auto last = static_cast<float> (std::size (shape::modelForChoiceIndex::kMap) - 1);
    // NaN fails every ordered comparison, so the negated test sends it to entry 0 before the cast
    // to int, which is undefined for NaN.
    if (! (value > 0.0f)) // negative, zero or NaN
        return 0;
    return static_cast<int> (std::round (std::min (value, last)));
}

SaturationCell::Transfer SaturationCell::sampleTransfer (float modelValue, float driveValue, float biasValue, float oddValue,
                                                        float evenValue) noexcept
{
    const auto curve = static_cast<shape::AnalogSaturationProcessor::Model> (shape::modelForChoiceIndex::kMap[modelIndex (modelValue)]);
    const auto d = driveValue / 100.0f, b = biasValue / 50.0f;
    // The engine's output for zero input; subtracting it from each sample makes the drawn curve
    // pass through the origin.
    const auto rest = shape::evaluateAnalogShapeSample (0.0f, d, b, curve);
    // An oddValue of 0 gives k = 1, which leaves the shape alone; 0.1 gives 1.2^4, about 2.07,
    // which lifts v = 0.5 to about 0.76.
    const auto k = std::pow (1.0f + 2.0f * oddValue, 4.0f);
    // y is held to -1..1 only when the odd or even shaping has an effect. Otherwise the formulas
    // below return nearly y itself, and an output past 1 is kept and raises peak instead of being
    // cut flat.
    const auto clamped = k > 1.001f || evenValue > 0.001f;

    Transfer transfer;
    for (int i = 0; i < curvePoints; ++i)
    {
        const auto x = 2.0f * static_cast<float> (i) / 96.0f - 1.0f;
        auto y = shape::evaluateAnalogShapeSample (x, d, b, curve) - rest;
        if (clamped)
            y = juce::jlimit (-1.0f, 1.0f, y);

        // The square has no sign, so evenValue bends the negative half upwards: y = -0.5 becomes
        // -0.125 at evenValue 0.5 and 0.25 at 1.
        const auto v = (1.0f - evenValue) * y + evenValue * y * y;
        const auto out = v > 0.0f ? 1.0f - signedPower (1.0f - v, k) : signedPower (1.0f + v, k) - 1.0f;
        transfer.out[static_cast<size_t> (i)] = out;
        transfer.peak = std::max (transfer.peak, std::abs (out));
    }
    return transfer;
}

std::array<float, SaturationCell::curvePoints> SaturationCell::screenCurve (const Transfer& transfer, float centreY,
                                                                            float halfHeight) noexcept
{
    // Pixels per unit of input or output. peak starts at 1, so this never divides by zero, and a
    // curve reaching 2 is drawn at half the scale. sampled repeats the formula for the identity
    // line, so both have to change together.
    const auto reach = towardCentre * identityReach * halfHeight / transfer.peak;
    std::array<float, curvePoints> raw {};
    for (size_t i = 0; i < raw.size(); ++i)
    {
        const auto x = 2.0f * static_cast<float> (i) / 96.0f - 1.0f;
        const auto identity = centreY - reach * x;
        const auto curve = centreY - reach * transfer.out[i];
        // With reach 76.5, x = 0.5 and an output of 0.8, the identity lies 38.25 pixels above the
        // centre, the curve 61.2 and the stretched point 72.675.
        raw[i] = identity + exaggeration * (curve - identity);
    }

    // A second array, so that each average reads unsmoothed neighbours. The first and last points
    // average three values and the ones next to them four, which draws the ends of a sloping line
    // slightly inwards.
    std::array<float, curvePoints> smoothed {};
    for (int i = 0; i < curvePoints; ++i)
    {
        float sum = 0.0f;
        int count = 0;
        for (int j = std::max (0, i - 2); j <= std::min (curvePoints - 1, i + 2); ++j, ++count)
            sum += raw[static_cast<size_t> (j)];
        smoothed[static_cast<size_t> (i)] = sum / static_cast<float> (count);
    }
    return smoothed;
}

// Const, yet it rewrites the mutable cache, so a reference from an earlier call shows the new
// drawing after a rebuild.
const SaturationCell::Drawing& SaturationCell::sampled() const
{
    const auto s = lookAndFeel.getUiScale();
    // mix is not compared because the curve does not depend on it. Any further value that shapes
    // the curve has to join both this test and the copies below, or the old drawing would stay.
    if (cache.width == getWidth() && cache.height == getHeight() && cache.scale == s && cache.model == model && cache.drive == drive
        && cache.bias == bias && cache.odd == odd && cache.even == even)
        return cache;

    cache.width = getWidth();
    cache.height = getHeight();
    cache.scale = s;
    cache.model = model;
    cache.drive = drive;
    cache.bias = bias;
    cache.odd = odd;
    cache.even = even;

    const auto frame = plotFrame (s, getWidth(), getHeight());
    const auto transfer = sampleTransfer (model, drive, bias, odd, even);
    const auto reach = towardCentre * identityReach * frame.halfHeight / transfer.peak;
    cache.curve = screenCurve (transfer, frame.cy, frame.halfHeight);

    for (int i = 0; i < curvePoints; ++i)
    {
        const auto x = 2.0f * static_cast<float> (i) / 96.0f - 1.0f;
        const auto index = static_cast<size_t> (i);
        cache.xs[index] = frame.cx + towardCentre * frame.halfWidth * x;
        cache.identity[index] = frame.cy - reach * x;
    }
    // Comes last because it is passed only the scale: the point arrays have to be filled by then.
    cache.buildRibbon (s);
    return cache;
}

void SaturationCell::paintCurve (juce::Graphics& g) const
{
    const auto s = lookAndFeel.getUiScale();
    const auto frame = plotFrame (s, getWidth(), getHeight());
    const juce::Point<float> centre { frame.cx, frame.cy };
    const auto thin = 0.94f * s;

    const auto crosshair = Tokens::Mixer::Saturation::crosshairColour;
    paintFadingLine (g, scaledToward (centre, { frame.cx, frame.top }, towardCentre), scaledToward (centre, { frame.cx, frame.bottom }, towardCentre),
                     thin, crosshair);
    paintFadingLine (g, scaledToward (centre, { 10.0f * s, frame.cy }, towardCentre),
                     scaledToward (centre, { frame.width - 10.0f * s, frame.cy }, towardCentre), thin, crosshair);

    // Theme 1 shows the diagonal at 30 percent of its alpha.
    const auto diagonalAlpha = lookAndFeel.getTheme() == 1 ? 0.3f : 1.0f;
    const float dashes[] { 2.0f * s, 3.0f * s };
    g.setColour (Tokens::Mixer::Saturation::diagonalColour.withMultipliedAlpha (diagonalAlpha));
    g.drawDashedLine ({ scaledToward (centre, { frame.cx - frame.halfWidth, frame.cy + identityReach * frame.halfHeight }, towardCentre),
                        scaledToward (centre, { frame.cx + frame.halfWidth, frame.cy - identityReach * frame.halfHeight }, towardCentre) },
                      dashes, 2, thin);

    sampled().paint (g, lookAndFeel);
}

int SaturationCell::pagerCount() const
{
    return ParameterRanges::analogModelChoices.size();
}

int SaturationCell::pagerActiveIdx() const
{
    // modelIndex is limited by the engine's table and this by the choice list, so the label lookup
    // stays inside the list even if their lengths differ.
    return juce::jlimit (0, pagerCount() - 1, modelIndex (model));
}

juce::String SaturationCell::pagerLabelText() const
{
    return ParameterRanges::analogModelChoices[pagerActiveIdx()].toUpperCase();
}

juce::String SaturationCell::readoutText() const
{
    return formatParamValue (parameters.getParameter (saturationIdOf (PluginParameters::Saturation::MIX)));
}

void SaturationCell::themeChanged (Theme newTheme)
{
    CurvePagerCell::themeChanged (newTheme);
    applySliderGradient();
}
} // namespace vandrelith
