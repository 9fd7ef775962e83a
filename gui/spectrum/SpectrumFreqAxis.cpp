/*
 * Converts between frequencies and plot positions on a logarithmic scale and moves the visible
 * range between the full span and the zoom. The range is held as the logarithms of its two ends,
 * which setZoomTarget() sets at once or animates. Each step and each new plot width is reported
 * through onChange, so drawings can follow.
 */
#include "gui/spectrum/SpectrumFreqAxis.h"

#include <cmath>

namespace vandrelith
{
SpectrumFreqAxis::SpectrumFreqAxis (juce::Component& refreshSource) : animatorUpdater (refreshSource) {}

SpectrumFreqAxis::~SpectrumFreqAxis()
{
    if (zoomAnimator.has_value())
        animatorUpdater.removeAnimator (*zoomAnimator);
}

float SpectrumFreqAxis::zoomLogLo() noexcept
{
    static const auto value = std::log10 (zoomLoHz);
    return value;
}

float SpectrumFreqAxis::zoomLogHi() noexcept
{
    static const auto value = std::log10 (zoomHiHz);
    return value;
}

void SpectrumFreqAxis::changed() const
{
    if (onChange)
        onChange();
}

void SpectrumFreqAxis::setZoomTarget (bool shouldZoom, bool animate)
{
    // Holds the target from the start, while logLo and logHi may still be on their way to it.
    zoomed = shouldZoom;
    const auto newLo = shouldZoom ? zoomLogLo() : std::log10 (20.0f);
    const auto newHi = shouldZoom ? zoomLogHi() : std::log10 (20000.0f);

    if (zoomAnimator.has_value())
    {
        animatorUpdater.removeAnimator (*zoomAnimator);
        zoomAnimator.reset();
    }

    if (! animate)
    {
        logLo = newLo;
        logHi = newHi;
        changed();
        return;
    }

    // The current range is the start, so a zoom reversed halfway continues from where it is.
    startLo = logLo;
    startHi = logHi;
    targetLo = newLo;
    targetHi = newHi;

    zoomAnimator = ValueAnimatorBuilder()
                       .withDurationMs (zoomMilliseconds)
                       .withEasing (shouldZoom ? Easings::createEaseOut() : Easings::createEaseIn())
                       .withValueChangedCallback ([this] (float p)
                                                  {
                                                      logLo = startLo + (targetLo - startLo) * p;
                                                      logHi = startHi + (targetHi - startHi) * p;
                                                      changed();
                                                  })
                       .withOnCompleteCallback ([this]
                                                {
                                                    logLo = targetLo;
                                                    logHi = targetHi;
                                                    zoomAnimator.reset();
                                                    changed();
                                                })
                       .build();

    animatorUpdater.addAnimator (*zoomAnimator);
    zoomAnimator->start();
}

void SpectrumFreqAxis::setPlotWidth (float newWidth)
{
    // At least 1, so a collapsed panel never leads to a division by zero in frequencyForX().
    const auto w = (float) juce::jmax (1, juce::roundToInt (newWidth));
    const auto widthChanged = w != plotWidth;
    width = w;
    plotWidth = w;

    if (widthChanged)
        changed();
}

float SpectrumFreqAxis::xForFrequency (const SpectrumFreqAxis* axis, float hz, float w) noexcept
{
    const auto lo = rangeLogLo (axis), hi = rangeLogHi (axis);
    // Zero and negative frequencies have no logarithm and go to the left edge.
    if (hz <= 0.0f || hi - lo <= 0.0f)
        return 0.0f;

    const auto position = (std::log10 (hz) - lo) / (hi - lo);

    if (w <= 0.0f)
    {
        // Without an axis or a width the result is a fraction of the full range: 1000 Hz gives (3
        // - 1.301) / 3, about 0.566.
        if (axis == nullptr)
            return juce::jlimit (0.0f, 1.0f, (std::log10 (hz) - fullLogLo) / 3.0f);
        if (axis->plotWidth < 1.0f)
            return 0.0f;
        w = axis->plotWidth;
    }

    return juce::jlimit (0.0f, w, position * w);
}

float SpectrumFreqAxis::frequencyForX (const SpectrumFreqAxis* axis, float x) noexcept
{
    // Here x is such a fraction, not a pixel position.
    if (axis == nullptr)
        return std::pow (10.0f, juce::jmin (x, 1.0f) * 3.0f + fullLogLo);

    if (axis->plotWidth < 1.0f)
        return 20.0f;

    // Positions outside the plot are held at its ends. In the middle of the full range, 1.301 +
    // 0.5 * 3 = 2.801, which is about 632 Hz.
    const auto t = juce::jlimit (0.0f, 1.0f, x / axis->plotWidth);
    return std::pow (10.0f, axis->logLo + t * (axis->logHi - axis->logLo));
}
} // namespace vandrelith
