/*
 * Animates and draws a high-pass response from two live parameters. A 30 Hz timer eases the cutoff
 * and the opacity and, when either moved enough or the slope changed, rebuilds the outline and
 * fill that painting uses. The paths are in component pixels, so a resize rebuilds them as well.
 */
#include "gui/spectrum/HpfCurve.h"

#include "gui/spectrum/FrequencyGrid.h"
#include "gui/spectrum/HpfResponse.h"
#include "gui/spectrum/SpectrumFreqAxis.h"
#include "gui/toolkit/LookAndFeel.h"
#include "processor/PluginParameters.h"

#include <cmath>

namespace vandrelith
{
// smoothedCutoff and slopeIndex read the two parameters, which therefore must stay declared before
// them. Starting at the current values avoids a sweep when the curve first appears.
HpfCurve::HpfCurve (Context& c)
    : Component (c),
      // One default for a missing cutoff, at construction and at every tick: the parameter's own.
      cutoff (c.parameters, "out_hpf", PluginParameters::Mix::GLOBAL_HPF.defaultValue),
      slope (c.parameters, "out_hpf_slope", 0.0f),
      smoothedCutoff (cutoff.get()),
      slopeIndex (juce::roundToInt (slope.get()))
{
    setInterceptsMouseClicks (false, false);
    setOpaque (false);
    startTimerHz (30);
}

HpfCurve::~HpfCurve()
{
    stopTimer();
}

void HpfCurve::timerCallback()
{
    const auto target = cutoff.get();
    const auto newSlope = juce::roundToInt (slope.get());

    const auto previousCutoff = smoothedCutoff, previousAlpha = alpha;
    // Each tick covers 35 % of the rest: from 20 towards 120 Hz the first gives 55, the second
    // 77.75.
    smoothedCutoff += (target - smoothedCutoff) * 0.35f;
    const auto goal = active && target >= 5.0f ? 1.0f : 0.0f;
    alpha += (goal - alpha) * 0.2f;

    const auto slopeChanged = newSlope != slopeIndex;
    slopeIndex = newSlope;

    // Once the easing steps shrink below these limits the ticks go on but cost no rebuild or
    // repaint.
    if (std::abs (smoothedCutoff - previousCutoff) > 0.001f || std::abs (alpha - previousAlpha) > 0.0001f || slopeChanged)
    {
        rebuildPath();
        repaint();
    }
}

void HpfCurve::rebuildPath()
{
    path.clear();
    fillPath.clear();

    const auto w = (float) getWidth(), h = (float) getHeight();
    if (w <= 0.0f || h <= 0.0f)
        return;

    const auto* axis = FrequencyGrid::axisOrShared (frequencyAxis);
    const auto lo = SpectrumFreqAxis::rangeLogLo (axis), hi = SpectrumFreqAxis::rangeLogHi (axis);
    auto started = false;

    for (int i = 0; i < numPoints; ++i)
    {
        const auto f = CurveMath::logSpaced (lo, hi, i, numPoints);
        const auto level = 20.0f * std::log10 (juce::jmax (1.0e-6f, HpfResponse::magnitude (f, smoothedCutoff, slopeIndex)));
        // The height is linear in dB: -36 dB lands halfway down, and anything below -72 dB stays
        // on the bottom edge. The 1e-6 floor above keeps the logarithm finite for a magnitude of
        // 0.
        const auto y = juce::jlimit (0.0f, 1.0f, level / -72.0f) * h;
        const auto x = SpectrumFreqAxis::xForFrequency (axis, f, w);

        if (! std::isfinite (x) || ! std::isfinite (y))
            continue;

        if (! started)
            path.startNewSubPath (x, y);
        else
            path.lineTo (x, y);
        started = true;
    }

    if (started)
    {
        // Running back along the top edge closes the shape over the area between the curve and 0
        // dB, which is what the filter takes away.
        fillPath = path;
        fillPath.lineTo (w, 0.0f);
        fillPath.lineTo (0.0f, 0.0f);
        fillPath.closeSubPath();
    }
}

void HpfCurve::resized()
{
    rebuildPath();
}

void HpfCurve::paint (juce::Graphics& g)
{
    if (path.isEmpty() || alpha < 0.01f)
        return;

    const auto colour = lookAndFeel.getColours().zoomIconActive;
    g.setColour (colour.withMultipliedAlpha (0.08f * alpha));
    g.fillPath (fillPath);
    g.setColour (colour.withMultipliedAlpha (0.5f * alpha));
    g.strokePath (path, juce::PathStrokeType (1.5f * lookAndFeel.getUiScale(), juce::PathStrokeType::curved,
                                              juce::PathStrokeType::rounded));
}
} // namespace vandrelith
