/*
 * Turns the mono input into a pitch-shifted layer in place, with the octave divider or the shifter
 * depending on currentMode. In shifted mode each input sample first feeds the ring and the onset
 * detector; an event splits the block, so the shifter finishes the earlier samples before it is
 * reset, re-centred or re-phased. A sound after silence arms a countdown, at whose end realign has
 * measurePeriod analyse the newest ring samples and passes the resulting offset to the shifter.
 */
#include "dsp/sublayer/PitchShifterProcessor.h"

#include <cmath>

namespace vandrelith::dsp::sublayer
{
namespace
{
constexpr float minimumCorrelation = 0.3f;
constexpr double periodTolerance = 0.02;

/** Normalised correlation of x with itself L samples later, over every third sample. */
double correlationAtLag (const float* x, int lag) noexcept
{
    double product = 0.0, energyA = 0.0, energyB = 0.0;
    // The overlap shrinks as the lag grows: at lag 1300 half of the 2600 samples remain, giving
    // 434 products.
    for (int k = 0; k + lag < PitchShifterProcessor::analysisSize; k += 3)
    {
        const auto a = (double) x[k];
        const auto b = (double) x[k + lag];
        product += a * b;
        energyA += a * a;
        energyB += b * b;
    }
    return product / (std::sqrt (energyA * energyB) + 1.0e-12);
}
} // namespace

PitchShifterProcessor::PitchShifterProcessor (juce::AudioProcessorValueTreeState& parameters)
    : trackingOffset (parameters.getRawParameterValue ("sub_tracking_offset")),
      zeroLatencyOffset (parameters.getRawParameterValue ("sub_zero_latency_offset"))
{
    jassert (trackingOffset != nullptr && zeroLatencyOffset != nullptr);
}

void PitchShifterProcessor::prepare (double newSampleRate, int)
{
    sampleRate = newSampleRate;
    shifter.prepare (sampleRate, 1);
    divider.prepare (sampleRate);
    onsets.prepare (sampleRate);

    ring.fill (0.0f);
    analysis.fill (0.0f);
    ringWrite = ringFill = 0;
    realignPending = false;
    realignCountdown = 0;
}

void PitchShifterProcessor::reset() noexcept
{
    divider.reset();
    shifter.reset();
    onsets.reset();
    // The old samples can stay in the ring, since realign runs only once ringFill has reached
    // analysisSize again.
    ringWrite = ringFill = 0;
    realignPending = false;
    realignCountdown = 0;
}

bool PitchShifterProcessor::setProcessingMode (int newMode) noexcept
{
    if (newMode == currentMode)
        return false;

    currentMode = newMode;
    reset();
    return true;
}

std::pair<int, int> PitchShifterProcessor::lagRange() const noexcept
{
    auto minLag = (int) (sampleRate / 260.0);
    if (minLag < 5)
        minLag = 4;
    // At 48 kHz the range is 184 to 1297 samples. The cap of 1300 is half of analysisSize, so the
    // longest lag still compares half the window; at 96 kHz it limits the search to pitches above
    // about 74 Hz.
    const auto maxLag = std::min ((int) (sampleRate / 37.0), 1300);
    return { minLag, maxLag };
}

void PitchShifterProcessor::process (float* samples, int numSamples) noexcept
{
    if (numSamples <= 0)
        return;

    if (currentMode == zeroLatencyMode)
    {
        const auto twoOctaves = zeroLatencyOffset != nullptr && zeroLatencyOffset->load (std::memory_order_relaxed) >= 0.5f;
        divider.process (samples, samples, numSamples, twoOctaves);
        return;
    }

    if (trackingOffset != nullptr)
        shifter.setShiftTarget (trackingOffset->load (std::memory_order_relaxed));

    processShifted (samples, numSamples);
}

void PitchShifterProcessor::pushToRing (float sample) noexcept
{
    ring[(size_t) ringWrite] = sample;
    ringWrite = (ringWrite + 1) % ringSize;
    ringFill = std::min (ringFill + 1, ringSize);
}

void PitchShifterProcessor::processShifted (float* samples, int numSamples) noexcept
{
    float* channels[] = { samples };
    int done = 0;

    for (int i = 0; i < numSamples; ++i)
    {
        // Only samples before i can have been overwritten by the shifter so far, so the ring and
        // the detector see the unshifted input.
        if (realignOn)
            pushToRing (samples[i]);

        const auto onset = onsets.process (samples[i]);

        auto realignDue = false;
        if (realignOn && realignPending)
        {
            // An onset at sample n sets the counter to 2600; the check at n + 1 sees 2600 and the
            // one at n + 2600 sees 1, which is due. The newest 2600 ring samples then start just
            // after the onset sample.
            realignDue = realignCountdown < 2;
            --realignCountdown;
        }

        if (! realignDue && onset == OnsetDetector::Onset::none)
            continue;

        shifter.process (channels, done, i - done);
        done = i;

        if (realignDue)
        {
            if (ringFill >= analysisSize)
                realign();
            realignPending = false;
        }
        else if (onset == OnsetDetector::Onset::transient)
        {
            shifter.recentreTaps();
        }

        // Comes after the re-phasing branch, so a sound returning on the very sample where one is
        // due resets the shifter and arms a fresh countdown that the clearing above can't cancel.
        if (onset == OnsetDetector::Onset::afterSilence)
        {
            shifter.reset();
            if (realignOn)
            {
                realignPending = true;
                realignCountdown = realignDelay;
            }
        }
    }

    shifter.process (channels, done, numSamples - done);
}

bool PitchShifterProcessor::measurePeriod (const float* x, int minLag, int maxLag, float& period, float& phase) noexcept
{
    if (minLag > maxLag)
        return false;

    auto bestLag = 0;
    auto bestCorrelation = -1.0e300;
    for (int lag = minLag; lag <= maxLag; lag += 2)
    {
        const auto correlation = correlationAtLag (x, lag);
        if (correlation > bestCorrelation)
        {
            bestCorrelation = correlation;
            bestLag = lag;
        }
    }

    if (bestLag <= 0 || bestCorrelation < (double) minimumCorrelation)
        return false;

    // On the two-sample lag grid a multiple of the period can land nearer a grid point than the
    // period itself and win by a hair; the first peak that is as good is the period.
    for (int lag = minLag; lag < bestLag; lag += 2)
    {
        // If lag 800 won with 0.95, lag 400 with 0.94 is taken instead, provided the next grid lag
        // is no better.
        const auto correlation = correlationAtLag (x, lag);
        if (correlation >= bestCorrelation - periodTolerance && correlation >= correlationAtLag (x, lag + 2))
        {
            bestLag = lag;
            break;
        }
    }

    const auto below = correlationAtLag (x, bestLag - 1);
    const auto centre = correlationAtLag (x, bestLag);
    const auto above = correlationAtLag (x, bestLag + 1);
    const auto curvature = below - 2.0 * centre + above;

    auto refined = (double) bestLag;
    // Vertex of the parabola through the three values: 0.90, 0.96 and 0.94 give a curvature of
    // -0.08 and an offset of 0.25 samples. A flat top has no usable vertex, so the whole lag
    // stays.
    if (std::abs (curvature) > 1.0e-12)
        refined += juce::jlimit (-1.0, 1.0, 0.5 * (below - above) / curvature);
    refined = juce::jlimit ((double) minLag, (double) maxLag, refined);

    // Phase of the period's own frequency over a Hann-weighted window, referred to the newest sample.
    const auto omegaPerSample = 2.0 * juce::MathConstants<double>::pi / refined;
    constexpr auto last = (double) (analysisSize - 1);
    double sine = 0.0, cosine = 0.0;
    for (int k = 0; k < analysisSize; ++k)
    {
        const auto weight = 0.5 - 0.5 * std::cos (2.0 * juce::MathConstants<double>::pi * k / last);
        const auto t = ((double) k - last) * omegaPerSample;
        sine += (double) x[k] * weight * std::sin (t);
        cosine += (double) x[k] * weight * std::cos (t);
    }

    period = (float) refined;
    // For an input of sin(t + phase) the cosine sum is nearly proportional to sin(phase) and the
    // sine sum to cos(phase), so this argument order returns the phase itself, from -pi to pi.
    phase = (float) std::atan2 (cosine, sine);
    return true;
}

void PitchShifterProcessor::realign() noexcept
{
    // The newest analysisSize samples of the ring, oldest first.
    auto index = (ringWrite - analysisSize + ringSize) % ringSize;
    for (int k = 0; k < analysisSize; ++k)
    {
        analysis[(size_t) k] = ring[(size_t) index];
        index = (index + 1) % ringSize;
    }

    const auto [minLag, maxLag] = lagRange();
    float period = 0.0f, phase = 0.0f;
    if (! measurePeriod (analysis.data(), minLag, maxLag, period, phase))
        return;

    // Half the phase's share of the period: a quarter turn at a period of 400 samples gives 50,
    // and the offset stays within a quarter period either way.
    shifter.rephase (phase / juce::MathConstants<float>::twoPi * 0.5f * period);
}
} // namespace vandrelith::dsp::sublayer
