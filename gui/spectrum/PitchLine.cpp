/*
 * Draws a dashed line that glides to the detected pitch, stays for a moment when the detection
 * drops out and then fades. The 30 Hz timer calls tick(), which reads the bridge's atomics,
 * advances position, hold time and opacity, and hands the old and new x to repaintStrip(). paint()
 * only reads that state. lineX starts negative, which stands for no position yet.
 */
#include "gui/spectrum/PitchLine.h"

#include "gui/spectrum/FrequencyGrid.h"
#include "gui/spectrum/SpectrumFreqAxis.h"
#include "gui/toolkit/LookAndFeel.h"
#include "gui/toolkit/OpaqueCover.h"
#include "gui/toolkit/RepaintCount.h"
#include "processor/AudioDataBridge.h"

#include <cmath>

namespace vandrelith
{
PitchLine::PitchLine (Context& c)
    : Component (c),
      confidenceThreshold (c.parameters, "pitch_confidence", 0.35f),
      processingMode (c.hiddenParameters, "processing_mode", 1.0f),
      subAuto (c.parameters, "sub_auto_freq", 0.0f),
      resonanceAuto (c.parameters, "reso_auto_freq", 0.0f),
      rootAuto (c.parameters, "root_auto_freq", 0.0f)
{
    setInterceptsMouseClicks (false, false);
    setOpaque (false);
    startTimerHz (30);
}

PitchLine::~PitchLine()
{
    stopTimer();
}

float PitchLine::xForPitch (float hz) const
{
    return SpectrumFreqAxis::xForFrequency (FrequencyGrid::axisOrShared (frequencyAxis), hz, (float) getWidth());
}

bool PitchLine::hasValidDetection() const
{
    const auto& bridge = context.audioData;
    // The zero-latency mode runs without the detector: nothing it reports is trusted.
    return processingMode.get() >= 0.5f
        && bridge.confidence.load (std::memory_order_relaxed) >= confidenceThreshold.get()
        && bridge.detectedPitchHz.load (std::memory_order_relaxed) > 0.0f;
}

void PitchLine::tick()
{
    if (getWidth() < 1)
        return;

    const auto previousX = lineX, previousAlpha = alpha;

    if (subAuto.get() <= 0.5f && resonanceAuto.get() <= 0.5f && rootAuto.get() <= 0.5f)
    {
        detected = false;
        holdMs = 0.0f;
        // lineX is kept here, so once a module follows the pitch again the line glides on from its
        // old place.
        alpha = 0.0f;
        if (std::abs (alpha - previousAlpha) > 0.005f)
            repaintStrip (previousX, lineX);
        return;
    }

    if (hasValidDetection())
    {
        const auto target = xForPitch (context.audioData.detectedPitchHz.load (std::memory_order_relaxed));
        const auto e = CurveMath::smoothingFactor (uiState);
        // The first detection places the line directly; smoothing from -1 would sweep it in from
        // the left edge.
        lineX = lineX < 0.0f ? target : CurveMath::smoothTowards (lineX, target, e);
        detected = true;
        holdMs = holdMilliseconds;
        alpha = 1.0f;
    }
    else
    {
        detected = false;
        // 120 ms runs down as 86.7, 53.3, 20 and 0, so four ticks hold and the fifth starts the
        // fade.
        if (holdMs > 0.0f)
        {
            holdMs = juce::jmax (0.0f, holdMs - tickMilliseconds);
        }
        else if (alpha > 0.0f)
        {
            alpha *= fadeFactor;
            // Multiplying alone would not end the fade. The 25th step goes from about 0.0117 to 0,
            // which is large enough to pass the repaint test below and erase the line.
            if (alpha < 0.01f)
                alpha = 0.0f;
        }
    }

    if (std::abs (lineX - previousX) > 0.5f || std::abs (alpha - previousAlpha) > 0.005f)
        repaintStrip (previousX, lineX);
}

void PitchLine::repaintStrip (float x1, float x2)
{
    // Only the columns the line leaves and enters need drawing again.
    const auto margin = 2.0f * lookAndFeel.getUiScale() + 2.0f;
    const auto left = juce::jmin (x1 < 0.0f ? x2 : x1, x2) - margin;
    const auto right = juce::jmax (x1, x2) + margin;
    // Strips add up while a cover hides the view, and the first change after that repaints them
    // all together.
    pendingStrip = pendingStrip.getUnion (juce::Rectangle<float> (left, 0.0f, right - left, (float) getHeight()).getSmallestIntegerContainer());

    if (isUnderOpaqueCover (*this))
    {
        RepaintCount::noteChange (*this);
        return;
    }

    repaint (pendingStrip);
    pendingStrip = {};
}

void PitchLine::updatePosition()
{
    const auto hz = context.audioData.detectedPitchHz.load (std::memory_order_relaxed);
    if (lineX >= 0.0f && hz > 0.0f && getWidth() > 0)
        lineX = xForPitch (hz);
}

void PitchLine::resized()
{
    updatePosition();
    repaint();
}

void PitchLine::paint (juce::Graphics& g)
{
    if (alpha <= 0.0f || lineX < 0.0f)
        return;

    const auto s = lookAndFeel.getUiScale();
    const auto h = (float) getHeight();
    const auto period = 11.1f * s;
    // What is left over after whole dash periods is split between the ends: at height 60 and scale
    // 1 the rest is 4.5, so the dashes run from 2.25 to 57.75.
    const auto offset = period > 0.0f ? std::fmod (h, period) * 0.5f : 0.0f;
    const auto colour = lookAndFeel.getColours().pitchLineColour;

    g.setColour (colour.withMultipliedAlpha (alpha));

    // Below one period the rest is the whole height and both ends meet in the middle, so a solid
    // line is drawn.
    if (offset < h - offset)
    {
        const float dashes[] { 4.8f * s, 6.3f * s };
        g.drawDashedLine ({ lineX, offset, lineX, h - offset }, dashes, 2, 1.7f * s);
    }
    else
    {
        g.drawLine (lineX, 0.0f, lineX, h, 1.7f * s);
    }
}
} // namespace vandrelith
