/*
 * Scales the input towards a steady level, saturates it at the oversampled rate, then takes the
 * scaling off again. In process, a block first goes through normaliseAndSoftClip, which stores the
 * gain of each sample in gainBuffer, then up through wet, the curve, the harmonics and the DC
 * filter, back down, and is divided by the stored gains. Until prepare has run, process returns
 * with the buffer untouched. The reference oversampler takes no part in process.
 */
#include "dsp/saturation/QualityChain.h"

#include <cmath>

namespace vandrelith::dsp::saturation
{
void QualityChain::prepare (const juce::dsp::ProcessSpec& spec, int order)
{
    const auto channels = (int) spec.numChannels;
    const auto blockSize = (int) spec.maximumBlockSize;

    wet = std::make_unique<Oversampling> (channels, order);
    reference = std::make_unique<Oversampling> (channels, order);
    wet->initProcessing (blockSize);
    reference->initProcessing (blockSize);

    // The curve and DC filter run between the up and down steps, so they need the multiplied rate:
    // order 2 at 48 kHz gives 192 kHz. The tracker stays at the base rate, where 50 ms is 2400
    // samples.
    const auto oversampledRate = (double) wet->getFactor() * spec.sampleRate;

    tracker.setWindowLength ((int) (spec.sampleRate * (double) windowMs / 1000.0));
    tracker.reset();

    gainBuffer.setSize (juce::jmax (1, channels), blockSize, false, false, true);
    gainBuffer.clear();
    lastPeak = 0.0f;
    currentPreGain = 1.0f;
    targetPreGain = 1.0f;

    curve.prepare (oversampledRate, channels);

    dcFilter.prepare ({ oversampledRate, (juce::uint32) (blockSize * wet->getFactor()), spec.numChannels });
}

void QualityChain::reset() noexcept
{
    if (wet != nullptr)
        wet->reset();

    // The target goes too: a silent input after a reset never updates it, and would otherwise be
    // driven towards the level of whatever played before.
    lastPeak = 0.0f;
    currentPreGain = 1.0f;
    targetPreGain = 1.0f;
    tracker.reset();
    gainBuffer.clear();
    curve.reset();
    crispy.reset();
    dcFilter.reset();
}

// Swaps pointers only, so nothing is allocated or copied, and the caller is left owning this
// chain's former reference.
void QualityChain::swapReference (std::unique_ptr<Oversampling>& other) noexcept
{
    jassert (other != nullptr && reference != nullptr);
    jassert (other->getOrder() == reference->getOrder() && other->getNumChannels() == reference->getNumChannels());
    std::swap (reference, other);
}

void QualityChain::normaliseAndSoftClip (juce::AudioBuffer<float>& buffer, int numSamples) noexcept
{
    const auto numChannels = buffer.getNumChannels();
    auto* const* channels = buffer.getArrayOfWritePointers();
    auto* gains = gainBuffer.getWritePointer (0);

    for (int i = 0; i < numSamples; ++i)
    {
        auto peak = 0.0f;
        for (int c = 0; c < numChannels; ++c)
            peak = juce::jmax (peak, std::abs (channels[c][i]));

        const auto held = tracker.process (peak);

        if (held != lastPeak)
        {
            // A held peak of 0.1 asks for 0.8 / 0.1 = 8, which shape 0.5 reduces to 1 + 0.5 * 7 =
            // 4.5. Near silence the target is 1, not the limit of 100.
            lastPeak = held;
            targetPreGain = held < 1.0e-6f ? 1.0f : 1.0f + shape * (juce::jlimit (0.5f, 100.0f, 0.8f / held) - 1.0f);
        }

        // Rise slowly so a quiet passage does not pump up, fall at once so a loud onset does not clip hard.
        if (targetPreGain != currentPreGain)
        {
            // Going from 1 to 4.5 takes about 350 samples at 0.01 each; going back takes four, in
            // steps of at most 1.
            const auto difference = targetPreGain - currentPreGain;
            if (difference < maxGainFallPerSample)
                currentPreGain += maxGainFallPerSample;
            else if (difference > maxGainRisePerSample)
                currentPreGain += maxGainRisePerSample;
            else
                currentPreGain = targetPreGain;
        }

        gains[i] = currentPreGain;

        for (int c = 0; c < numChannels; ++c)
            channels[c][i] = softClip.saturateSample (channels[c][i] * currentPreGain);
    }
}

void QualityChain::process (juce::AudioBuffer<float>& buffer, int numSamples) noexcept
{
    if (wet == nullptr || numSamples < 1)
        return;

    normaliseAndSoftClip (buffer, numSamples);

    auto block = juce::dsp::AudioBlock<float> (buffer).getSubBlock (0, (size_t) numSamples);
    auto upsampled = wet->processSamplesUp (block);

    curve.process (upsampled);

    juce::dsp::ProcessContextReplacing<float> context (upsampled);
    crispy.process (context);
    dcFilter.process (context);

    // The curve, harmonics and DC filter worked in place on wet's own storage, which is what this
    // call reads.
    wet->processSamplesDown (block);

    const auto* gains = gainBuffer.getReadPointer (0);
    for (int c = 0; c < buffer.getNumChannels(); ++c)
    {
        auto* x = buffer.getWritePointer (c);
        for (int i = 0; i < numSamples; ++i)
            x[i] /= gains[i];
    }
}
} // namespace vandrelith::dsp::saturation
