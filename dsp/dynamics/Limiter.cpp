/*
 * Holds the output under a ceiling by lowering the gain before a peak leaves the lookahead delay.
 * For each sample a sliding-window maximum sets the gain needed, the gain glides down, holds or
 * releases towards it, and the delayed sample is multiplied by the result. The limiter keeps
 * running while switched off: the mixer then fades to a dry copy delayed by the same amount, so
 * the switch does not change the latency. prepare must size the window and the delay line before
 * process does any limiting.
 */
#include "dsp/dynamics/Limiter.h"

#include <array>
#include <cmath>

namespace vandrelith::dsp::mix
{
namespace
{
constexpr float floorDb = -100.0f;
constexpr float tinyLevel = 1.0e-9f;

constexpr float defaultReleaseMs = 100.0f;
constexpr float defaultHoldMs = 2.0f;
constexpr float longestHoldMs = 1000.0f; // keeps the hold's sample count an int at any rate

float decibels (float v) noexcept
{
    return v > 0.0f ? juce::jmax (20.0f * std::log10 (v), floorDb) : floorDb;
}

// The stage guards its own settings too: whatever a value is, the ceiling holds.
bool isOn (float value) noexcept
{
    // A value that is not finite counts as on.
    return ! (std::isfinite (value) && value <= 0.5f);
}

float finiteOr (float value, float fallback) noexcept
{
    return std::isfinite (value) ? value : fallback;
}

// Never above full scale; a threshold that is not a number keeps the one before.
float thresholdFrom (float valueDb, float previousDb) noexcept
{
    return juce::jlimit (floorDb, 0.0f, finiteOr (valueDb, previousDb));
}
} // namespace

Limiter::Limiter (juce::AudioProcessorValueTreeState& parameters, juce::AudioProcessorValueTreeState& hiddenParameters)
    : enabledParameter (parameters.getRawParameterValue ("out_limiter")),
      thresholdParameter (parameters.getRawParameterValue ("out_limiter_threshold")),
      releaseParameter (parameters.getRawParameterValue ("out_limiter_release")),
      holdParameter (parameters.getRawParameterValue ("out_limiter_hold")),
      lookaheadParameter (hiddenParameters.getRawParameterValue ("out_limiter_lookahead"))
{
    onOff.setCurrentAndTargetValue (1.0f);
    threshold.setCurrentAndTargetValue (-0.1f);
}

float Limiter::load (std::atomic<float>* p, float fallback) const noexcept
{
    return p != nullptr ? p->load (std::memory_order_relaxed) : fallback;
}

int Limiter::lookaheadSamplesFor (float lookaheadMs) const noexcept
{
    // Clamped while still a double, so a huge setting cannot overflow the integer. 1 ms at 48 kHz
    // is 48 samples before the clamp.
    const auto samples = (double) finiteOr (lookaheadMs, 0.0f) * 0.001 * sampleRate;
    return juce::roundToInt (juce::jlimit (0.0, (double) maxLookahead, samples));
}

void Limiter::prepare (const juce::dsp::ProcessSpec& spec)
{
    sampleRate = spec.sampleRate;
    // Set before the first call of lookaheadSamplesFor, which clamps to it.
    maxLookahead = juce::jlimit (1, maxWetLatency, juce::roundToInt (sampleRate * 0.003));

    mixer.prepare (spec);

    const auto on = isOn (load (enabledParameter, 1.0f)) ? 1.0f : 0.0f;
    onOff.reset ((int) std::floor (0.05 * sampleRate));
    onOff.setCurrentAndTargetValue (on);
    threshold.reset ((int) std::floor (0.02 * sampleRate));
    threshold.setCurrentAndTargetValue (thresholdFrom (load (thresholdParameter, -0.1f), threshold.getTargetValue()));
    // The pole of an 80 ms average of the reduction, which later picks the release speed.
    reductionCoefficient = (float) std::exp (-1.0 / (sampleRate * 0.080000006));

    // The mixer starts at the switch's position (its reset below snaps to it) instead of gliding from fully wet.
    mixer.setWetMixProportion (on);
    // The mixer delays the dry copy by this amount, so dry and limited signal line up when
    // blended.
    mixer.setWetLatency ((float) lookaheadSamplesFor (load (lookaheadParameter, 1.0f)));

    lookahead.setMaximumDelayInSamples (maxLookahead);
    lookahead.prepare (spec);
    preparedChannels = (int) spec.numChannels;
    lookahead.setDelay ((float) lookaheadSamplesFor (load (lookaheadParameter, 1.0f)));

    // The longest window holds maxLookahead + 1 entries. The one extra slot stays free, so that
    // head equal to tail can only mean an empty queue.
    windowValues.assign ((size_t) maxLookahead + 2, 0.0f);
    windowStamps.assign ((size_t) maxLookahead + 2, 0);

    clearState();
}

void Limiter::reset()
{
    clearState();
}

void Limiter::clearState() noexcept
{
    mixer.reset();
    lookahead.reset();
    gain = 1.0f;
    holdCountdown = 0;
    smoothedReductionDb = 0.0f;
    // Equal indexes empty the queue, so old values and stamps can stay in the arrays without being
    // read.
    head = tail = 0;
    sampleCounter = 0;
}

void Limiter::process (juce::AudioBuffer<float>& buffer, int numSamples) noexcept
{
    onOff.setTargetValue (isOn (load (enabledParameter, 1.0f)) ? 1.0f : 0.0f);
    threshold.setTargetValue (thresholdFrom (load (thresholdParameter, -0.1f), threshold.getTargetValue()));

    const auto delay = lookaheadSamplesFor (load (lookaheadParameter, 1.0f));
    lookahead.setDelay ((float) delay);
    mixer.setWetLatency ((float) delay);

    const auto numChannels = buffer.getNumChannels();
    // The window is empty until prepare has run, and its size is the divisor of the ring indexes
    // below.
    if (numSamples <= 0 || numChannels <= 0 || windowValues.empty())
        return;

    const auto block = juce::dsp::AudioBlock<float> (buffer).getSubBlock (0, (size_t) numSamples);
    mixer.pushDrySamples (block);

    const auto fs = (float) sampleRate;
    // With a delay of 48 each step is 1/48, so the gain can fall all the way from 1 to 0 by the
    // time the peak leaves the delay line. Without lookahead the step of 2 exceeds the whole range
    // and the gain drops at once.
    const auto glideStep = delay < 1 ? 2.0f : 1.0f / (float) delay;
    const auto holdMs = juce::jlimit (0.0f, longestHoldMs, finiteOr (load (holdParameter, defaultHoldMs), defaultHoldMs));
    const auto releaseMs = juce::jmax (finiteOr (load (releaseParameter, defaultReleaseMs), defaultReleaseMs), 1.0f);
    const auto holdSamples = juce::roundToInt (holdMs * 0.001f * fs);
    // Rates are in dB per second: a release of 100 ms gives 120 slow and 480 fast. k turns them
    // into a power of ten per sample.
    const auto slowRate = 12.0f / (releaseMs * 0.001f);
    const auto fastRate = 4.0f * slowRate;
    const auto k = 1.0f / (20.0f * fs);

    // popped has room for maxChannels and the delay line was prepared for preparedChannels, so
    // neither may be exceeded.
    const auto numLimited = juce::jmin (numChannels, maxChannels, preparedChannels);
    const auto ringLength = (int) windowValues.size();
    // One more than the delay, so that the window covers the sample entering as well as the one
    // leaving.
    const auto window = (juce::int64) delay + 1;
    auto* const* channels = buffer.getArrayOfWritePointers();
    std::array<float, maxChannels> popped {};

    for (int i = 0; i < numSamples; ++i)
    {
        // The loudest channel decides for all, so they share one gain and the stereo image does
        // not shift.
        float d = 0.0f;
        for (int c = 0; c < numLimited; ++c)
            d = juce::jmax (d, std::abs (channels[c][i]));

        // Monotonic queue: the front holds the loudest sample of the last delay + 1 samples.
        while (head != tail && windowStamps[(size_t) head] <= sampleCounter - window)
            head = (head + 1) % ringLength;
        // Entries no louder than the new sample expire before it and cannot be the maximum again.
        // A queue of 0.9, 0.4, 0.3 that receives 0.5 becomes 0.9, 0.5.
        while (head != tail && d >= windowValues[(size_t) ((tail - 1 + ringLength) % ringLength)])
            tail = (tail - 1 + ringLength) % ringLength;
        windowValues[(size_t) tail] = d;
        windowStamps[(size_t) tail] = sampleCounter;
        tail = (tail + 1) % ringLength;
        const auto windowPeak = windowValues[(size_t) head];

        float q = 0.0f;
        for (int c = 0; c < numLimited; ++c)
        {
            lookahead.pushSample (c, channels[c][i]);
            popped[(size_t) c] = lookahead.popSample (c);
            q = juce::jmax (q, std::abs (popped[(size_t) c]));
        }

        const auto thresholdDb = threshold.getNextValue();
        const auto ceiling = thresholdDb > floorDb ? std::pow (10.0f, thresholdDb / 20.0f) : 0.0f;
        // A ceiling of -6 dB is about 0.501, so a window peak of 0.8 needs a gain of about 0.626.
        // Peaks below the ceiling need 1, and the tiny level avoids dividing by zero in silence.
        const auto needed = juce::jmin (ceiling / juce::jmax (windowPeak, tinyLevel), 1.0f);

        // This uses the gain of the sample before, as the new one depends on the release speed
        // derived here.
        smoothedReductionDb = reductionCoefficient * smoothedReductionDb
                            + (1.0f - reductionCoefficient) * juce::jmax (-decibels (juce::jmax (gain, tinyLevel)), 0.0f);
        // Short peaks recover fast and sustained limiting slowly: an average of 3 dB blends both
        // rates evenly, to 300 dB per second at a release of 100 ms, and from 6 dB on only the
        // slow rate counts.
        const auto heavy = juce::jmin (smoothedReductionDb / 6.0f, 1.0f);
        const auto releaseFactor = std::pow (10.0f, k * (heavy * slowRate + (1.0f - heavy) * fastRate));

        float next;
        if (gain > needed)
        {
            next = juce::jmax (gain - glideStep, needed);
            // Each step down reloads the hold, so it counts from the last one; 2 ms at 48 kHz is
            // 96 samples.
            holdCountdown = holdSamples;
        }
        else if (holdCountdown > 0)
        {
            --holdCountdown;
            next = gain;
        }
        else
        {
            // Release multiplies, so it rises evenly in dB, and it stops at what the window
            // allows.
            next = juce::jmin (gain * releaseFactor, needed);
        }

        // A gain that is not a number opens nothing: it falls back to the gain the window needs.
        next = juce::jlimit (0.0f, 1.0f, std::isfinite (next) ? next : needed);

        // Whatever the glide did, the sample leaving now must not pass the ceiling; the quotient can
        // round one step too high, so step it down until the product holds.
        if (q * next > ceiling)
        {
            next = ceiling / juce::jmax (q, tinyLevel);
            while (next > 0.0f && q * next > ceiling)
                next = std::nextafter (next, 0.0f);
        }

        // Stored after the ceiling correction, so hold and release continue from the gain really
        // applied.
        gain = next;

        for (int c = 0; c < numLimited; ++c)
            channels[c][i] = popped[(size_t) c] * gain;

        ++sampleCounter;
    }

    // The switch ramp moves a whole block at a time, and the mixer smooths the step between two
    // blocks.
    onOff.skip (numSamples);
    mixer.setWetMixProportion (onOff.getCurrentValue());
    mixer.mixWetSamples (block);
}
} // namespace vandrelith::dsp::mix
