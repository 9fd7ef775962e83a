/*
 * Ramps the output down to silence and back up, about 10 ms each way. Requests arrive through one
 * atomic slot that process empties at the start of a block, so a newer request replaces one not
 * yet taken. The ramp advances sample by sample on the audio thread, which reports back through
 * the two progress flags.
 */
#include "processor/PresetSwitchFade.h"

#include <cmath>

namespace vandrelith
{
int PresetSwitchFade::fadeLengthSamples (double sampleRate) noexcept
{
    // 480 samples at 48 kHz; at least 1, even for a zero rate.
    return juce::jmax (1, (int) std::lround (juce::jmax (sampleRate, 1.0) * 0.01));
}

void PresetSwitchFade::requestFadeOut() noexcept
{
    // Cleared before the request is published, so an earlier fade's silence cannot pass for this
    // one's.
    clearProgress();
    status.store (fadeOutRequested, std::memory_order_release);
}

void PresetSwitchFade::requestFadeIn() noexcept
{
    // Overwrites a fade-out that was never taken; process, if still at rest, then leaves the
    // output untouched.
    status.store (fadeInRequested, std::memory_order_release);
}

void PresetSwitchFade::clearProgress() noexcept
{
    faded.store (false, std::memory_order_relaxed);
    fadeStarted.store (false, std::memory_order_relaxed);
}

void PresetSwitchFade::resetToRest() noexcept
{
    status.store (nothingToDo, std::memory_order_relaxed);
    clearProgress();
    fadeState = atRest;
    fadeGain = 1.0f;
    fadeRemaining = 0;
}

void PresetSwitchFade::process (juce::AudioBuffer<float>& buffer, int numSamples, double sampleRate) noexcept
{
    const auto request = status.exchange (nothingToDo, std::memory_order_acq_rel);

    if (request == fadeOutRequested)
    {
        fadeRemaining = fadeLengthSamples (sampleRate);
        fadeState = fadingOut;
        fadeStarted.store (true, std::memory_order_release);
        faded.store (false, std::memory_order_release);
    }
    else if (request == fadeInRequested && fadeState != atRest)
    {
        // From the current gain: normally silence, but a tree applied by the no-audio fallback just as
        // this thread began fading out arrives here mid-fade, and must not leave the output silent.
        fadeRemaining = fadeLengthSamples (sampleRate);
        fadeState = fadingIn;
    }

    // Checked after the request is taken, so even an empty block starts a fade.
    if (fadeState == atRest || numSamples <= 0)
        return;

    const auto channels = buffer.getNumChannels();
    auto* const* samples = buffer.getArrayOfWritePointers();

    for (int i = 0; i < numSamples; ++i)
    {
        auto gain = fadeGain;

        if (fadeState == fadingOut)
        {
            const auto remainingBefore = fadeRemaining--;
            // Dividing by the samples left keeps the ramp linear from any starting gain: with 480
            // left, 1 becomes 479/480, then 478/480.
            gain = juce::jmax (0.0f, fadeGain - fadeGain / (float) juce::jmax (remainingBefore, 1));
            if (remainingBefore < 2 || gain <= 0.0f)
            {
                fadeState = holdingSilence;
                // Can be set mid-block; the holding branch zeroes the samples that follow.
                faded.store (true, std::memory_order_release);
                gain = 0.0f;
            }
        }
        else if (fadeState == holdingSilence)
        {
            gain = 0.0f;
        }
        else if (fadeState == fadingIn)
        {
            const auto remainingBefore = fadeRemaining--;
            gain = juce::jmin (1.0f, fadeGain + (1.0f - fadeGain) / (float) juce::jmax (remainingBefore, 1));
            if (remainingBefore < 2 || gain >= 1.0f)
            {
                fadeState = atRest;
                fadeGain = 1.0f;
                continue;
            }
        }
        else if (fadeGain >= unityThreshold)
        {
            continue;
        }

        fadeGain = gain;
        if (gain < unityThreshold)
            for (int c = 0; c < channels; ++c)
                samples[c][i] *= gain;
    }
}
} // namespace vandrelith
