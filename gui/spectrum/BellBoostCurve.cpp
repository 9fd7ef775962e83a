/*
 * Draws the response of a single peak filter from its gain, quality and frequency. Targets are
 * smoothed step by step and copied to the drawn values only when the change is large enough, and
 * the copy triggers a redraw. Building the path designs the filter once from the drawn values,
 * then evaluates it over a list of frequencies that includes the exact peak where it lies in
 * range. That list is kept as a member and belongs to the latest path.
 */
#include "gui/spectrum/BellBoostCurve.h"

#include "gui/toolkit/LookAndFeel.h"
#include "processor/AudioDataBridge.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>

namespace vandrelith
{
namespace
{
    juce::dsp::IIR::Coefficients<double> designBell (const BellBoostCurve::Values& values, double sampleRate)
    {
        // A gain of -100 dB or less counts as silence; the design needs a positive factor.
        const auto g = values.gainDb <= -100.0f ? 1.0e-5f : std::pow (10.0f, values.gainDb / 20.0f);
        // Keeps the frequency within the range the design can handle at this sample rate; the
        // quality gets a positive minimum below for the same reason.
        const auto f = juce::jlimit (2.0f, CurveMath::highestFrequency (sampleRate), values.frequencyHz);
        juce::dsp::IIR::Coefficients<double> coefficients;
        coefficients = juce::dsp::IIR::ArrayCoefficients<double>::makePeakFilter (sampleRate, f, juce::jmax (0.01f, values.q), g);
        return coefficients;
    }

    float levelOf (const juce::dsp::IIR::Coefficients<double>& bell, float f, double sampleRate)
    {
        // The magnitude is defined only up to half the sample rate, so higher frequencies take the
        // level found there. The floor of 1e-10 limits the result to -200 dB.
        const auto evaluated = juce::jmin ((double) f, sampleRate * 0.5);
        return 20.0f * std::log10 (juce::jmax (1.0e-10f, (float) bell.getMagnitudeForFrequency (evaluated, sampleRate)));
    }
}

BellBoostCurve::BellBoostCurve (Context& c)
    : ResponseCurve (c, FillEdge::middle),
      gain (c.parameters, "root_gain", 0.0f),
      quality (c.parameters, "root_q", 1.0f),
      trackingOffset (c.parameters, "root_tracking_offset", 0.0f),
      frequency (c.parameters, "root_auto_freq", "root_freq", c.audioData.rootBoostPitchHz)
{
}

BellBoostCurve::Values BellBoostCurve::targets()
{
    // The offset applies only to an automatic frequency above zero; a frequency set by hand, or a
    // value of zero or less, passes unchanged.
    auto hz = frequency.target();
    if (frequency.isAuto() && hz > 0.0f)
        hz = preview.apply (hz, trackingOffset.get());

    return { gain.get(), quality.get(), hz };
}

void BellBoostCurve::jumpToTargets()
{
    smoothed = drawn = targets();
}

void BellBoostCurve::followTargets (float e)
{
    const auto target = targets();
    smoothed.gainDb = CurveMath::smoothTowards (smoothed.gainDb, target.gainDb, e);
    smoothed.q = CurveMath::smoothTowards (smoothed.q, target.q, e);
    smoothed.frequencyHz = CurveMath::smoothFrequency (smoothed.frequencyHz, target.frequencyHz, e);

    // The test is against the drawn values, so small steps accumulate until one of them passes its
    // limit.
    const auto moved = std::abs (smoothed.frequencyHz - drawn.frequencyHz) > 0.1f
                    || std::abs (smoothed.gainDb - drawn.gainDb) > 0.01f || std::abs (smoothed.q - drawn.q) > 0.01f;
    if (! moved)
        return;

    drawn = smoothed;
    redraw();
}

std::vector<float> BellBoostCurve::evaluationFrequencies (float width, float lo, float top, float peakHz)
{
    // Two points per pixel, within limits: a width of 300 gives 600 points, 50 gives 200 and 1000
    // gives 1600.
    const auto n = juce::jlimit (200, 1600, (int) std::ceil (2.0f * width));
    std::vector<float> list;
    list.reserve ((size_t) n + 1);
    for (int i = 0; i < n; ++i)
        list.push_back (CurveMath::logSpaced (lo, top, i, n));

    if (peakHz > 0.0f)
    {
        const auto peak = juce::jlimit (20.0f, 20000.0f, peakHz);
        // A narrow bell can peak between two grid points and would look too low, so its centre is
        // added. The list ascends, which this search needs, and inserting at the found place keeps
        // it that way.
        const auto next = std::lower_bound (list.begin(), list.end(), peak);

        // Only inside the drawn range: outside it the peak is off the plot (or past Nyquist).
        if (next != list.end() && peak >= list.front() && std::abs (*next - peak) > 0.01f)
            list.insert (next, peak);
    }

    return list;
}

// Designs the filter anew on each call, which suits single values; buildCurve designs it once and
// calls levelOf for its many points.
float BellBoostCurve::levelDb (const Values& values, float f, double sampleRate)
{
    return levelOf (designBell (values, sampleRate), f, sampleRate);
}

void BellBoostCurve::buildCurve (juce::Path& p, float w, float h)
{
    // Cleared before the early return, so a curve that is not drawn leaves no old frequencies
    // behind.
    frequencies.clear();
    if (! hasVisibleCurve())
        return;

    const auto fs = sampleRate();
    const auto bell = designBell (drawn, fs);
    frequencies = evaluationFrequencies (w, rangeLo(), rangeHi (true), drawn.frequencyHz);

    PolyLine line { p };
    for (const auto f : frequencies)
        line.to (xFor (f), h * 0.5f - levelOf (bell, f, fs) * (h * 0.5f) / 24.0f);

    extendToRangeEnd (p);
}

bool BellBoostCurve::hasVisibleCurve() const
{
    return std::abs (drawn.gainDb) >= 0.01f;
}

juce::Colour BellBoostCurve::curveColour() const
{
    return lookAndFeel.getColours().zoomIconActive;
}
} // namespace vandrelith
