/*
 * Runs the input through a ladder filter one sample at a time and adds the clipped ringing back
 * onto the dry signal. Each block reads the raw parameters once. Each sample then smooths the
 * pitch into the cutoff, advances the parameter ramps and the slope fade, and filters a one-sample
 * copy of each channel. setTrackedPitch comes before the process call it describes, since process
 * drops the per-sample pitches when it ends. prepare must run first, because it sizes the work
 * buffer and the fade.
 */
#include "dsp/filters/ResonantFilter.h"

#include <cmath>

namespace vandrelith::dsp::resonance
{
namespace
{
float resonantLoad (const std::atomic<float>* value) noexcept { return value->load (std::memory_order_relaxed); }

/** One-pole coefficient of the pitch smoothing; 1 (no smoothing) at or below 0.001 ms. */
float smoothingCoefficient (float milliseconds, double sampleRate) noexcept
{
    if (milliseconds <= 0.001f)
        return 1.0f;
    // The time constant is counted in samples: 10 ms at 48 kHz is 480 samples, giving 1 -
    // exp(-1/480), about 0.0021 per sample.
    return 1.0f - std::exp (-1.0f / ((float) sampleRate * milliseconds * 0.001f));
}

/** Rational tanh approximation; keeps the added ringing bounded. */
float softClip (float y) noexcept
{
    const auto y2 = y * y;
    const auto y4 = y2 * y2;
    const auto y6 = y4 * y2;
    return y * (y6 + 378.0f * y4 + 17325.0f * y2 + 135135.0f)
           / (28.0f * y6 + 3150.0f * y4 + 62370.0f * y2 + 135135.0f);
}
} // namespace

ResonantFilter::ResonantFilter (juce::AudioProcessorValueTreeState& parameters)
    : amount (parameters.getRawParameterValue ("reso_amount")),
      drive (parameters.getRawParameterValue ("reso_drive")),
      mix (parameters.getRawParameterValue ("reso_mix")),
      slope (parameters.getRawParameterValue ("reso_slope")),
      frequencySmoothing (parameters.getRawParameterValue ("pitch_freq_smooth"))
{
    jassert (amount != nullptr && drive != nullptr && mix != nullptr && slope != nullptr && frequencySmoothing != nullptr);
}

void ResonantFilter::setTrackedPitch (float blockHz, std::span<const float> perSampleHz) noexcept
{
    blockPitchHz = blockHz;
    samplePitchHz = perSampleHz;
}

juce::dsp::LadderFilterMode ResonantFilter::modeForSlope (int slopeChoice) noexcept
{
    return slopeChoice != 0 ? juce::dsp::LadderFilterMode::LPF24 : juce::dsp::LadderFilterMode::LPF12;
}

void ResonantFilter::prepare (const juce::dsp::ProcessSpec& spec)
{
    sampleRate = spec.sampleRate;
    ladder.prepare (spec);
    // The mode and appliedSlope must agree, and modeForSlope (1) gives LPF24. If the parameter
    // holds 0, the first process call fades over to LPF12.
    ladder.setMode (juce::dsp::LadderFilterMode::LPF24);
    appliedSlope = 1;
    workBlock.setSize ((int) spec.numChannels, 1, false, false, true);
    workBlock.clear();

    // 6 ms at 48 kHz is 288 samples. The minimum of 1 keeps nextSlopeGain from dividing by zero.
    fadeLength = juce::jmax (1, (int) ((float) spec.sampleRate * 0.006));
    slopeState = slopeIdle;
    slopeCountdown = 0;
    pendingSlope = -1;

    const auto rampLength = (int) std::floor (spec.sampleRate * 0.05);
    auto snap = [rampLength] (Smoother& smoother, const std::atomic<float>* parameter)
    {
        smoother.reset (rampLength);
        smoother.setCurrentAndTargetValue (resonantLoad (parameter));
    };
    snap (mixSmoother, mix);
    snap (amountSmoother, amount);
    snap (driveSmoother, drive);
    // No clamped drive can equal -1, so the first sample processed sets the ladder's drive.
    ladderDrive = -1.0f;

    smoothedFrequency = blockPitchHz;
}

void ResonantFilter::reset()
{
    ladder.reset();
    slopeState = slopeIdle;
    slopeCountdown = 0;
    pendingSlope = -1;
    smoothedFrequency = blockPitchHz;
}

float ResonantFilter::nextSlopeGain() noexcept
{
    constexpr auto halfPi = juce::MathConstants<float>::halfPi;
    const auto countdown = slopeCountdown;
    // Runs from 0 towards 1 as the countdown falls. With a fadeLength of 288 and a countdown of
    // 144 it is 0.5, so both the sine and the cosine give 0.707.
    const auto progress = 1.0f - (float) countdown / (float) fadeLength;

    if (slopeState == slopeFadingIn)
    {
        if (countdown <= 1)
        {
            slopeState = slopeIdle;
            return 1.0f;
        }
        --slopeCountdown;
        return std::sin (progress * halfPi);
    }

    if (slopeState == slopeFadingOut)
    {
        if (countdown <= 1)
        {
            // Silent now: the new slope starts from a cleared ladder and fades in.
            ladder.setMode (modeForSlope (pendingSlope));
            // The ladder's old state belongs to the previous slope, so it is cleared while the
            // gain is 0 and the jump stays inaudible.
            ladder.reset();
            appliedSlope = pendingSlope;
            pendingSlope = -1;
            slopeState = slopeFadingIn;
            slopeCountdown = fadeLength;
            return 0.0f;
        }
        --slopeCountdown;
        return std::cos (progress * halfPi);
    }

    return 1.0f;
}

void ResonantFilter::process (juce::AudioBuffer<float>& buffer, int numSamples) noexcept
{
    const auto requestedSlope = (int) resonantLoad (slope);
    // A different choice made during a fade-out only replaces pendingSlope: the countdown carries
    // on and the latest choice is applied at its end.
    if (requestedSlope != appliedSlope && requestedSlope != pendingSlope)
    {
        pendingSlope = requestedSlope;
        if (slopeState == slopeIdle || slopeState == slopeFadingIn)
        {
            slopeState = slopeFadingOut;
            slopeCountdown = fadeLength;
        }
    }

    amountSmoother.setTargetValue (resonantLoad (amount));
    mixSmoother.setTargetValue (resonantLoad (mix));
    driveSmoother.setTargetValue (resonantLoad (drive));

    const auto a = smoothingCoefficient (resonantLoad (frequencySmoothing), sampleRate);
    const auto numChannels = juce::jmin (buffer.getNumChannels(), workBlock.getNumChannels());
    // A span shorter than the block is ignored as a whole, and blockPitchHz then serves every
    // sample.
    const auto hasSamplePitch = samplePitchHz.size() >= (size_t) numSamples;
    const auto nyquistGuard = 0.45f * (float) sampleRate;

    auto* const* channels = buffer.getArrayOfWritePointers();
    auto* const* work = workBlock.getArrayOfWritePointers();
    auto workContext = juce::dsp::AudioBlock<float> (workBlock).getSubsetChannelBlock (0, (size_t) numChannels);

    for (int i = 0; i < numSamples; ++i)
    {
        const auto p = hasSamplePitch ? samplePitchHz[(size_t) i] : blockPitchHz;
        // Zero or less means no pitch has been taken yet, so the smoother starts at the first one
        // instead of gliding up from 0 Hz.
        if (smoothedFrequency <= 0.0f)
            smoothedFrequency = p;
        smoothedFrequency += (p - smoothedFrequency) * a;

        const auto currentAmount = amountSmoother.getNextValue();
        const auto currentMix = mixSmoother.getNextValue();
        const auto r = juce::jlimit (0.0f, 1.0f, currentAmount);

        // The tracker already keeps its frequencies within 20 Hz..0.45 fs; the guard only protects
        // the ladder from a missing pitch.
        ladder.setCutoffFrequencyHz (juce::jlimit (20.0f, nyquistGuard, smoothedFrequency));
        ladder.setResonance (r);

        // 0 to 24 dB of ladder drive; the ladder's gain law is costly, so it is set only on a change.
        const auto currentDrive = juce::jlimit (0.0f, 1.0f, driveSmoother.getNextValue());
        if (currentDrive != ladderDrive)
        {
            ladderDrive = currentDrive;
            // A drive of 0.5 is 12 dB, a factor of about 3.98; 0 gives exactly 1.
            ladder.setDrive (std::pow (10.0f, currentDrive * 24.0f / 20.0f));
        }

        // Called once per sample, outside the channel loops, so all channels share one gain and
        // the countdown counts samples.
        const auto slopeGain = nextSlopeGain();

        for (int c = 0; c < numChannels; ++c)
            work[c][0] = channels[c][i];

        ladder.process (juce::dsp::ProcessContextReplacing<float> (workContext));

        // r acts twice: it lowers the level going into the clipper and scales what comes out. With
        // r at 0.5, mix at 1 and no fade running, the ladder output is divided by 2.25 and the
        // clipped value multiplied by 0.35.
        const auto scale = 0.7f * currentMix * slopeGain * r;
        for (int c = 0; c < numChannels; ++c)
            channels[c][i] += scale * softClip (work[c][0] / (1.0f + 2.5f * r));
    }

    samplePitchHz = {};
}
} // namespace vandrelith::dsp::resonance
