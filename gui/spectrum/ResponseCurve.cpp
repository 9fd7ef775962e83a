/*
 * Runs the life of a response curve layer: switching on, following its parameters, fading out and
 * painting. setActive() starts the timer, whose ticks advance the fade and call the subclass's
 * followTargets(). When that asks for a redraw, rebuildPath() has buildCurve() fill the path and
 * buildFill() close a copy of it. paint() draws these stored paths at the current alpha.
 */
#include "gui/spectrum/ResponseCurve.h"

#include "gui/spectrum/CurveSupport.h"
#include "gui/spectrum/FrequencyGrid.h"
#include "gui/spectrum/SpectrumFreqAxis.h"
#include "gui/toolkit/LookAndFeel.h"
#include "gui/toolkit/UiClock.h"

#include <cmath>

namespace vandrelith
{
ResponseCurve::ResponseCurve (Context& c, FillEdge edge) : Component (c), fillEdge (edge)
{
    setInterceptsMouseClicks (false, false);
    setOpaque (false);
}

ResponseCurve::~ResponseCurve()
{
    stopTimer();
}

double ResponseCurve::nowSeconds()
{
    return UiClock::nowMs() * 0.001;
}

void ResponseCurve::setActive (bool on)
{
    if (on == active)
        return;

    active = on;

    if (! on)
    {
        // The timer keeps running, as its ticks carry out the fade and stop it at the end.
        fadeStartSec = nowSeconds();
        return;
    }

    // A curve caught in mid-fade keeps its smoothed values and glides on, while a hidden one has
    // stopped following and would start from old values.
    if (alpha < 0.01f)
        jumpToTargets();

    alpha = 1.0f;
    fadeStartSec = -1.0;
    startTimerHz (tickHz);
    rebuildPath();
    repaint();
}

void ResponseCurve::timerCallback()
{
    if (! active && fadeStartSec >= 0.0)
    {
        const auto t = nowSeconds() - fadeStartSec;
        if (t >= fadeSeconds)
        {
            alpha = 0.0f;
            fadeStartSec = -1.0;
            stopTimer();
            repaint();
            return;
        }

        // The fade is linear: 0.2 s after switching off, alpha is 0.75. The repaint is needed here
        // because followTargets() asks for one only when the values moved.
        alpha = (float) (1.0 - t / fadeSeconds);
        repaint();
    }

    followTargets (CurveMath::smoothingFactor (uiState));
}

void ResponseCurve::redraw()
{
    rebuildPath();
    repaint();
}

void ResponseCurve::rebuildPath()
{
    // Clearing comes before the size test, so a view without an area keeps no old curve.
    path.clear();
    fillPath.clear();

    const auto w = (float) getWidth(), h = (float) getHeight();
    if (w <= 0.0f || h <= 0.0f)
        return;

    buildCurve (path, w, h);
    buildFill();
}

void ResponseCurve::buildFill()
{
    if (path.isEmpty())
        return;

    const auto w = (float) getWidth(), h = (float) getHeight();
    const auto edgeY = fillEdge == FillEdge::middle ? h * 0.5f : h;
    // The fill closes a copy, so the stroke in paint() follows the curve alone and not the edges
    // of the area.
    fillPath = path;
    fillPath.lineTo (w, edgeY);
    fillPath.lineTo (0.0f, edgeY);
    fillPath.closeSubPath();
}

void ResponseCurve::resized()
{
    // A hidden curve can skip this because setActive (true) rebuilds the path.
    if (isShown())
        redraw();
}

void ResponseCurve::paint (juce::Graphics& g)
{
    if (alpha < 0.01f)
        return;

    const auto colour = curveColour();
    // The backdrop comes before the test below, so it shows even when the curve itself is flat or
    // empty.
    paintBackdrop (g, colour);

    if (path.isEmpty() || ! hasVisibleCurve())
        return;

    const auto s = lookAndFeel.getUiScale();
    g.setColour (colour.withMultipliedAlpha (0.08f * alpha));
    g.fillPath (fillPath);
    g.setColour (colour.withMultipliedAlpha (0.5f * alpha));
    g.strokePath (path, juce::PathStrokeType (1.5f * s, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

const SpectrumFreqAxis* ResponseCurve::axisInUse() const noexcept
{
    return FrequencyGrid::axisOrShared (frequencyAxis);
}

float ResponseCurve::xFor (float hz) const noexcept
{
    return SpectrumFreqAxis::xForFrequency (axisInUse(), hz, (float) getWidth());
}

float ResponseCurve::rangeLo() const noexcept
{
    return SpectrumFreqAxis::rangeLogLo (axisInUse());
}

float ResponseCurve::rangeHi (bool capAtNyquist) const noexcept
{
    const auto hi = SpectrumFreqAxis::rangeLogHi (axisInUse());
    return capAtNyquist ? juce::jmin (std::log10 (CurveMath::highestFrequency (sampleRate())), hi) : hi;
}

void ResponseCurve::extendToRangeEnd (juce::Path& p) const
{
    if (p.isEmpty())
        return;

    const auto endX = xFor (std::pow (10.0f, SpectrumFreqAxis::rangeLogHi (axisInUse())));
    const auto last = p.getCurrentPosition();
    // A gap of half a pixel or less adds no segment.
    if (endX > last.x + 0.5f)
        p.lineTo (endX, last.y);
}

double ResponseCurve::sampleRate() const noexcept
{
    return CurveMath::sampleRateOf (context.audioData);
}
} // namespace vandrelith
