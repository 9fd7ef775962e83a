/*
 * Draws a band-pass shape around a centre frequency that is either tracked or set by hand. On each
 * step the smoothed values approach the parameters, and a redraw follows only when they have moved
 * far enough from the drawn ones. The path is built from static functions of a Values set: edges
 * gives the band limits, shape the raw response, and relativeLevelDb scales it so that the centre
 * meets the gain line.
 */
#include "gui/spectrum/BandPassCurve.h"

#include "gui/toolkit/LookAndFeel.h"
#include "processor/AudioDataBridge.h"
#include "processor/ParameterRanges.h"

#include <cmath>

namespace vandrelith
{
namespace
{
    // Each ratio is 1 at its own edge, which halves the result there, about -6 dB per order when
    // the other edge is far away. Raising to the order steepens both sides: order 2 gives a
    // quarter, about -12 dB.
    float shape (const BandPassCurve::Values& v, BandPassCurve::Edges e, float f) noexcept
    {
        const auto order = juce::jlimit (1, 4, v.slopeOrder);
        const auto lowRatio = std::pow (f / e.lo, 4.0f), highRatio = std::pow (f / e.hi, 4.0f);
        const auto r = lowRatio / (1.0f + lowRatio) * (1.0f / (1.0f + highRatio));
        return std::pow (r, (float) order);
    }
}

BandPassCurve::BandPassCurve (Context& c)
    : ResponseCurve (c, FillEdge::bottom),
      gain (c.parameters, "sub_gain", 0.0f),
      widthLow (c.parameters, "sub_width_low", 15.0f),
      widthHigh (c.parameters, "sub_width_high", 15.0f),
      slope (c.parameters, "sub_slope", 0.0f),
      frequency (c.parameters, "sub_auto_freq", "sub_freq", c.audioData.subLayerPitchHz)
{
}

BandPassCurve::Values BandPassCurve::targets() const
{
    // The slope choice index counts from 0; its order from 1 (1 as well when the parameter is missing).
    return { gain.get(), widthLow.get(), widthHigh.get(), (int) slope.get() + 1, frequency.target() };
}

void BandPassCurve::jumpToTargets()
{
    smoothed = drawn = targets();
}

void BandPassCurve::followTargets (float e)
{
    const auto target = targets();
    smoothed.gainDb = CurveMath::smoothTowards (smoothed.gainDb, target.gainDb, e);
    smoothed.widthLowHz = CurveMath::smoothTowards (smoothed.widthLowHz, target.widthLowHz, e);
    smoothed.widthHighHz = CurveMath::smoothTowards (smoothed.widthHighHz, target.widthHighHz, e);
    // The order is a whole number, so it switches at once instead of being smoothed.
    smoothed.slopeOrder = target.slopeOrder;
    smoothed.centreHz = CurveMath::smoothFrequency (smoothed.centreHz, target.centreHz, e);

    const auto moved = std::abs (smoothed.centreHz - drawn.centreHz) > 0.1f || std::abs (smoothed.gainDb - drawn.gainDb) > 0.01f
                    || std::abs (smoothed.widthLowHz - drawn.widthLowHz) > 0.01f
                    || std::abs (smoothed.widthHighHz - drawn.widthHighHz) > 0.01f || smoothed.slopeOrder != drawn.slopeOrder;
    if (! moved)
        return;

    drawn = smoothed;
    redraw();
}

BandPassCurve::Edges BandPassCurve::edges (const Values& v) noexcept
{
    // A centre of 40 Hz with widths of 15 gives 25 and 55 Hz. A centre of 5 Hz with zero widths
    // gives 10 and 11, so the band never closes or turns over.
    const auto lo = juce::jmax (10.0f, v.centreHz - juce::jmax (2.0f, v.widthLowHz));
    const auto hi = juce::jmax (v.centreHz + juce::jmax (2.0f, v.widthHighHz), lo + 1.0f);
    return { lo, hi };
}

float BandPassCurve::relativeLevelDb (const Values& v, float f) noexcept
{
    const auto e = edges (v);
    // The two slopes overlap, so the raw shape stays below 1 even at the centre. For 40 Hz between
    // 25 and 55 at order 1 it is about 0.68, which a lift of about 1.48 brings back to 0 dB.
    const auto atCentre = shape (v, e, v.centreHz);
    const auto lift = atCentre > 0.0f ? juce::jmin (12.0f, 1.0f / atCentre) : 12.0f;
    return 20.0f * std::log10 (juce::jmax (1.0e-10f, shape (v, e, f))) + 20.0f * std::log10 (lift);
}

void BandPassCurve::buildCurve (juce::Path& p, float, float h)
{
    const auto position = ParameterRanges::subLayerGainRange.convertTo0to1 (
        juce::jlimit (ParameterRanges::subLayerGainRange.start, ParameterRanges::subLayerGainRange.end, drawn.gainDb));
    const auto yBase = h - position * h;
    const auto lo = rangeLo(), hi = rangeHi (false);

    PolyLine line { p };
    for (int i = 0; i < numPoints; ++i)
    {
        const auto f = CurveMath::logSpaced (lo, hi, i, numPoints);
        // Here 24 dB spans the full height, so at a height of 240 a level of -12 dB lies 120
        // pixels below the gain line. The limits keep the curve inside the plot.
        line.to (xFor (f), juce::jlimit (0.0f, h, yBase - relativeLevelDb (drawn, f) * h / 24.0f));
    }

    extendToRangeEnd (p);
}

juce::Colour BandPassCurve::curveColour() const
{
    return lookAndFeel.getColours().subBandCurve.withAlpha (1.0f);
}
} // namespace vandrelith
