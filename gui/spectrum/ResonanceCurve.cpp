/*
 * Draws a ladder filter's response by sending an impulse through a new filter and transforming
 * what comes out. followTargets() smooths the values and redraws once they are far enough from the
 * drawn ones; the rebuild reaches buildCurve(), which gets its log-spaced points from levelsDb(),
 * and that calls measure(). The impulse, transform and point buffers are members that are reused,
 * so each measurement overwrites the last spectrum.
 */
#include "gui/spectrum/ResonanceCurve.h"

#include "gui/toolkit/LookAndFeel.h"
#include "processor/AudioDataBridge.h"

#include <juce_dsp/juce_dsp.h>

#include <cmath>

namespace vandrelith
{
// The real-only transform works in place and needs twice the FFT size, hence 16384 floats for 8192
// samples.
ResonanceCurve::ResonanceCurve (Context& c)
    : ResponseCurve (c, FillEdge::middle),
      amount (c.parameters, "reso_amount", 0.0f),
      trackingOffset (c.parameters, "reso_tracking_offset", 0.0f),
      slope (c.parameters, "reso_slope", 1.0f),
      frequency (c.parameters, "reso_auto_freq", "reso_freq", c.audioData.resonancePitchHz),
      fft (std::make_unique<juce::dsp::FFT> (fftOrder)),
      transform ((size_t) fftSize * 2, 0.0f),
      impulse (1, fftSize),
      pointFrequencies ((size_t) numPoints),
      pointLevels ((size_t) numPoints)
{
    impulse.clear();
    impulseClear = true;
}

ResonanceCurve::~ResonanceCurve() = default;

// The offset preview applies only to a tracked frequency. It keeps state, so each call in that
// mode can also move its reference.
ResonanceCurve::Values ResonanceCurve::targets()
{
    auto hz = frequency.target();
    if (frequency.isAuto() && hz > 0.0f)
        hz = preview.apply (hz, trackingOffset.get());

    return { amount.get(), hz, juce::roundToInt (slope.get()) };
}

void ResonanceCurve::jumpToTargets()
{
    smoothed = drawn = targets();
}

void ResonanceCurve::followTargets (float e)
{
    const auto target = targets();
    smoothed.amount = CurveMath::smoothTowards (smoothed.amount, target.amount, e);
    smoothed.frequencyHz = CurveMath::smoothFrequency (smoothed.frequencyHz, target.frequencyHz, e);
    smoothed.slopeIndex = target.slopeIndex;

    // Comparing with the drawn values, not with the last tick, lets small steps add up: amount
    // steps of 0.004 redraw on the third, at 0.012.
    const auto moved = std::abs (smoothed.frequencyHz - drawn.frequencyHz) > 0.1f
                    || std::abs (smoothed.amount - drawn.amount) > 0.01f || smoothed.slopeIndex != drawn.slopeIndex;
    if (! moved)
        return;

    drawn = smoothed;
    redraw();
}

void ResonanceCurve::measure (const Values& values, double fs)
{
    juce::dsp::LadderFilter<float> ladder;
    ladder.prepare ({ fs, (juce::uint32) fftSize, 1 });
    // The cutoff stays below Nyquist at any rate, as the engine keeps it.
    ladder.setCutoffFrequencyHz (juce::jlimit (1.0f, CurveMath::highestFrequency (fs), values.frequencyHz));
    ladder.setResonance (juce::jlimit (0.0f, 1.0f, values.amount));
    ladder.setMode (values.slopeIndex != 0 ? juce::dsp::LadderFilterMode::LPF24 : juce::dsp::LadderFilterMode::LPF12);
    // Resetting after the settings puts the filter's parameter ramps at their targets; otherwise
    // the cutoff would still glide while the impulse passes.
    ladder.reset();

    // The filter writes its output over the impulse, so the buffer is only still clear before the
    // first measurement.
    if (! impulseClear)
        impulse.clear();
    impulse.setSample (0, 0, 1.0f);
    impulseClear = false;

    juce::dsp::AudioBlock<float> block (impulse);
    ladder.process (juce::dsp::ProcessContextReplacing<float> (block));

    std::fill (transform.begin(), transform.end(), 0.0f);
    std::copy (impulse.getReadPointer (0), impulse.getReadPointer (0) + fftSize, transform.begin());
    fft->performRealOnlyForwardTransform (transform.data());
}

std::vector<float> ResonanceCurve::levelsDb (const Values& values, const std::vector<float>& freqs, double fs)
{
    measure (values, fs);

    const auto binDb = [this] (int k)
    {
        const auto re = transform[(size_t) (2 * k)], im = transform[(size_t) (2 * k + 1)];
        // The floor of 1e-10 is -200 dB and keeps a zero bin out of the logarithm.
        return 20.0f * std::log10 (juce::jmax (1.0e-10f, std::sqrt (re * re + im * im)));
    };

    std::vector<float> levels;
    levels.reserve (freqs.size());
    for (const auto f : freqs)
    {
        // The bin position stays inside the spectrum: never read or extrapolate past Nyquist.
        const auto b = juce::jlimit (1.0, (double) (fftSize / 2 - 1), (double) f * fftSize / fs);
        // k ends at 4094 so that k + 1 is still a bin below Nyquist. At 48 kHz, 1000 Hz lies at
        // 170.67: k is 170 and t is 0.67, a blend in dB of bins 170 and 171.
        const auto k = juce::jlimit (1, fftSize / 2 - 2, (int) b);
        const auto t = (float) juce::jlimit (0.0, 1.0, b - k);
        const auto level = (1.0f - t) * binDb (k) + t * binDb (k + 1);
        // jlimit would let a NaN through, so a level that is not finite goes to the bottom instead
        // of into the path.
        levels.push_back (std::isfinite (level) ? juce::jlimit (-24.0f, 24.0f, level) : -24.0f);
    }

    return levels;
}

void ResonanceCurve::buildCurve (juce::Path& p, float, float h)
{
    if (! hasVisibleCurve())
        return;

    const auto fs = sampleRate();
    const auto lo = rangeLo(), top = rangeHi (true);
    for (int i = 0; i < numPoints; ++i)
        pointFrequencies[(size_t) i] = CurveMath::logSpaced (lo, top, i, numPoints);

    pointLevels = levelsDb (drawn, pointFrequencies, fs);

    PolyLine line { p };
    // With a height of 200, 0 dB lies at y 100 and +12 dB at y 50.
    for (size_t i = 0; i < pointFrequencies.size(); ++i)
        line.to (xFor (pointFrequencies[i]), h * 0.5f - pointLevels[i] * (h * 0.5f) / 24.0f);

    extendToRangeEnd (p);
}

bool ResonanceCurve::hasVisibleCurve() const
{
    return drawn.amount >= 0.01f;
}

juce::Colour ResonanceCurve::curveColour() const
{
    return lookAndFeel.getColours().zoomIconActive;
}
} // namespace vandrelith
