/*
 * Processes a buffer in place by holding two versions of the input side by side, an aligned copy
 * and a saturated one. In each block updateQuality settles which chain is current, runReferences
 * fills inputCopy with the input after the reference oversampler's delay, and the chain then
 * overwrites the buffer. The later steps combine these two: band limiting of their difference, the
 * wet/dry mix and the two fades. prepare has to run first, since it sizes inputCopy and readies
 * all the chains, which lets a quality change happen between blocks without preparing anything.
 */
#include "dsp/saturation/Module.h"

#include "dsp/saturation/AnalogSaturationShape.h"

#include <cmath>

namespace vandrelith::dsp::saturation
{
namespace
{
// Fade level under which the processed signal counts as gone, 80 dB down.
constexpr float fadeSilentBelow = 1.0e-4f;

float load (const std::atomic<float>* value) noexcept { return value->load (std::memory_order_relaxed); }
} // namespace

Module::Module (juce::AudioProcessorValueTreeState& parameters)
    : quality (parameters.getRawParameterValue ("sat_quality")),
      model (parameters.getRawParameterValue ("sat_model")),
      drive (parameters.getRawParameterValue ("sat_drive")),
      bias (parameters.getRawParameterValue ("sat_bias")),
      odd (parameters.getRawParameterValue ("sat_odd")),
      even (parameters.getRawParameterValue ("sat_even")),
      mix (parameters.getRawParameterValue ("sat_mix")),
      shape (parameters.getRawParameterValue ("sat_shape")),
      narrowLow (parameters.getRawParameterValue ("sat_narrow_low")),
      narrowHigh (parameters.getRawParameterValue ("sat_narrow_high"))
{
    jassert (quality != nullptr && model != nullptr && drive != nullptr && bias != nullptr && odd != nullptr
             && even != nullptr && mix != nullptr && shape != nullptr && narrowLow != nullptr && narrowHigh != nullptr);

    highPass.setType (juce::dsp::StateVariableTPTFilterType::highpass);
    lowPass.setType (juce::dsp::StateVariableTPTFilterType::lowpass);
    switchFade.setCurrentAndTargetValue (1.0f);
    qualityFade.setCurrentAndTargetValue (1.0f);
}

int Module::requestedQuality() const noexcept
{
    // Truncated and limited to 0..2, so an out-of-range value still gives a valid index into
    // chains.
    return juce::jlimit (0, numQualities - 1, (int) load (quality));
}

void Module::prepare (const juce::dsp::ProcessSpec& newSpec)
{
    spec = newSpec;
    currentQuality = requestedQuality();
    qualityChangePending = false;

    const auto modelNow = modelForChoiceIndex::fromChoice (load (model));
    const auto oddNow = load (odd);
    // Raises 2 * odd + 1 to the fourth power: odd 0 gives 1, odd 0.5 gives 16.
    const auto exponent = std::pow (2.0f * oddNow + 1.0f, 4.0f);

    for (int k = 0; k < numQualities; ++k)
    {
        auto& chain = chains[(size_t) k];
        // The chain's ramps start where the parameters are, so the first block does not sweep.
        chain.setDrive (load (drive));
        // The chain takes a scaled bias: a parameter value of 25 becomes 0.5.
        chain.setBias (load (bias) / 50.0f);
        chain.setShape (load (shape));
        chain.setHarmonics (exponent, load (even));
        chain.prepare (spec, k);
        chain.setModelImmediately (modelNow);
        chain.reset();
    }

    highPass.prepare (spec);
    lowPass.prepare (spec);
    mixer.setWetMixProportion (juce::jlimit (0.0f, 1.0f, load (mix)));
    mixer.prepare (spec);
    // The dry samples pushed in runReferences already carry the oversampling delay, so the mixer
    // must add none of its own.
    mixer.setWetLatency (0.0f);

    inputCopy.setSize ((int) spec.numChannels, (int) spec.maximumBlockSize, false, false, true);
    inputCopy.clear();

    const auto fadeLength = (int) std::floor (0.02 * spec.sampleRate);
    switchFade.reset (fadeLength);
    switchFade.setCurrentAndTargetValue (1.0f);
    qualityFade.reset (fadeLength);
    qualityFade.setCurrentAndTargetValue (1.0f);
}

void Module::reset()
{
    for (auto& chain : chains)
    {
        chain.reset();
        // Only a prepared chain is asked for its reference, whose filter state is cleared along
        // with the rest.
        if (chain.isPrepared())
            chain.getReference().reset();
    }

    highPass.reset();
    lowPass.reset();
    mixer.reset();
}

float Module::getLatencyInSamples (int qualityIndex) const noexcept
{
    return chains[(size_t) juce::jlimit (0, numQualities - 1, qualityIndex)].getLatencyInSamples();
}

// Follows the parameter rather than currentQuality, so during a quality fade it already gives the
// new chain's latency.
float Module::getLatencyInSamples() const noexcept { return getLatencyInSamples (requestedQuality()); }

void Module::applyQualityChangeNow() noexcept
{
    const auto q = requestedQuality();
    // A request that has returned to the current quality still has a fade to settle if a change is
    // pending.
    if (q == currentQuality && ! qualityChangePending)
        return;

    currentQuality = q;
    if (chains[(size_t) q].isPrepared())
        chains[(size_t) q].reset();
    qualityChangePending = false;
    qualityFade.setCurrentAndTargetValue (1.0f);
}

void Module::restartOnLeg (int qualityIndex, std::unique_ptr<Oversampling>* legReference) noexcept
{
    currentQuality = juce::jlimit (0, numQualities - 1, qualityIndex);
    qualityChangePending = false;
    qualityFade.setCurrentAndTargetValue (1.0f);

    auto& chain = chains[(size_t) currentQuality];
    if (chain.isPrepared())
    {
        chain.reset();
        if (legReference != nullptr && *legReference != nullptr)
            chain.swapReference (*legReference);
    }

    highPass.reset();
    lowPass.reset();
    // At 0 the output is the aligned input alone, and it stays so until setSwitchFadeTarget raises
    // the fade.
    switchFade.setCurrentAndTargetValue (0.0f);
}

void Module::updateQuality() noexcept
{
    const auto q = requestedQuality();

    if (q != currentQuality && ! qualityChangePending)
    {
        qualityFade.setTargetValue (0.0f);
        qualityChangePending = true;
    }

    // q is read afresh in each block, so the last request made during the fade-out wins; going
    // back to the old quality still completes the fade-out and restarts that chain.
    if (qualityChangePending && ! qualityFade.isSmoothing() && qualityFade.getCurrentValue() < fadeSilentBelow)
    {
        // The output is now the aligned input alone, so the new chain can start from silence unheard.
        currentQuality = q;
        chains[(size_t) q].reset();
        qualityChangePending = false;
        qualityFade.setTargetValue (1.0f);
    }
}

void Module::runReferences (juce::AudioBuffer<float>& buffer, int numSamples) noexcept
{
    const auto numChannels = juce::jmin (buffer.getNumChannels(), inputCopy.getNumChannels());
    auto copyInput = [&]
    {
        for (int c = 0; c < numChannels; ++c)
        {
            if (buffer.hasBeenCleared())
                juce::FloatVectorOperations::clear (inputCopy.getWritePointer (c), numSamples);
            else
                inputCopy.copyFrom (c, 0, buffer, c, 0, numSamples);
        }
    };

    auto copyBlock = juce::dsp::AudioBlock<float> (inputCopy)
                         .getSubsetChannelBlock (0, (size_t) numChannels)
                         .getSubBlock (0, (size_t) numSamples);

    // Keep the next quality's reference running during the fade-out so it is warm when it takes over.
    const auto q = requestedQuality();
    // This run is only for the filter state: its output in inputCopy is replaced by the fresh copy
    // below.
    if (qualityChangePending && q != currentQuality && chains[(size_t) q].getFactor() >= 2)
    {
        copyInput();
        chains[(size_t) q].getReference().processUpAndDown (copyBlock);
    }

    copyInput();
    chains[(size_t) currentQuality].getReference().processUpAndDown (copyBlock);
    mixer.pushDrySamples (copyBlock);
}

void Module::limitAddedContentToBand (juce::dsp::AudioBlock<float>& block, juce::dsp::AudioBlock<float>& input) noexcept
{
    // At 48 kHz the cutoffs are held within 20 Hz to 21600 Hz, below the Nyquist frequency.
    const auto upperBound = 0.45f * (float) spec.sampleRate;
    auto cutoffFor = [upperBound] (float hz) { return hz < 20.0f ? 20.0f : juce::jmin (upperBound, hz); };

    highPass.setCutoffFrequency (cutoffFor (load (narrowLow)));
    lowPass.setCutoffFrequency (cutoffFor (load (narrowHigh)));

    // With the aligned input subtracted, the filters act only on what the chain added, and the
    // input comes back unfiltered. Without the alignment the difference would contain parts of the
    // input itself.
    block.subtract (input);
    highPass.process (block);
    lowPass.process (block);
    block.add (input);
}

void Module::applyFades (juce::dsp::AudioBlock<float>& block, juce::dsp::AudioBlock<float>& input) noexcept
{
    if (! switchFade.isSmoothing() && ! qualityFade.isSmoothing()
        && switchFade.getCurrentValue() == 1.0f && qualityFade.getCurrentValue() == 1.0f)
        return;

    for (size_t i = 0; i < block.getNumSamples(); ++i)
    {
        // One gain per sample frame keeps the channels together; fades at 0.5 each leave a quarter
        // of the processed signal and three quarters of the input.
        const auto g = switchFade.getNextValue() * qualityFade.getNextValue();
        for (size_t c = 0; c < block.getNumChannels(); ++c)
        {
            auto& x = block.getChannelPointer (c)[i];
            x = g * x + (1.0f - g) * input.getChannelPointer (c)[i];
        }
    }
}

void Module::process (juce::AudioBuffer<float>& buffer, int numSamples) noexcept
{
    const auto numChannels = juce::jmin (buffer.getNumChannels(), inputCopy.getNumChannels());
    if (numSamples < 1 || numChannels < 1)
        return;

    updateQuality();
    // Taken after updateQuality, which may have just moved currentQuality to another chain.
    auto& chain = chains[(size_t) currentQuality];

    chain.setDrive (load (drive));
    chain.setBias (load (bias) / 50.0f);
    chain.setModel (modelForChoiceIndex::fromChoice (load (model)));

    // Has to come before chain.process, which overwrites the buffer that the references copy from.
    runReferences (buffer, numSamples);

    chain.setHarmonics (std::pow (2.0f * load (odd) + 1.0f, 4.0f), load (even));
    chain.setShape (load (shape));
    chain.process (buffer, numSamples);

    auto block = juce::dsp::AudioBlock<float> (buffer)
                     .getSubsetChannelBlock (0, (size_t) numChannels)
                     .getSubBlock (0, (size_t) numSamples);
    auto input = juce::dsp::AudioBlock<float> (inputCopy)
                     .getSubsetChannelBlock (0, (size_t) numChannels)
                     .getSubBlock (0, (size_t) numSamples);

    limitAddedContentToBand (block, input);

    mixer.setWetMixProportion (juce::jlimit (0.0f, 1.0f, load (mix)));
    mixer.mixWetSamples (block);

    // Comes after the mix, so a fade at 0 gives the aligned input whatever the mix is set to.
    applyFades (block, input);
}
} // namespace vandrelith::dsp::saturation
