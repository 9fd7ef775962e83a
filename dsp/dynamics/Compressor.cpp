/*
 * Turns the louder parts of a buffer down in place, using one gain for all channels so that their
 * balance stays put. Each block loads the parameters into ramps, sets the dry copy aside, fills
 * the side-chain array and has the Detector turn each of its samples into a wanted reduction.
 * Attack and release smooth that into gainBuffer, which a last loop multiplies with the make-up
 * before the dry blend. prepare must come first, since it sets the rate and sizes the arrays;
 * currentGain and the detector's state carry over from block to block.
 */
#include "dsp/dynamics/Compressor.h"

#include <cmath>

namespace vandrelith::dsp::compression
{
namespace
{
// This is -80 dB, below the deepest gain the detector's 60 dB cap can ask for, and it keeps the
// logarithms of the release away from zero.
constexpr float minimumGain = 1.0e-4f;
// A rate rather than a duration: at a release of 0.3 s the gain climbs 120 dB per second, so 6 dB
// of reduction is gone after 50 ms.
constexpr float releaseDbPerReleaseTime = 36.0f;

float gainForDecibels (float db) noexcept
{
    // At or below the -100 dB floor the gain is exactly 0, so a setting down there mutes.
    return db > Detector::floorDb ? std::pow (10.0f, db / 20.0f) : 0.0f;
}

juce::dsp::AudioBlock<float> firstSamples (juce::AudioBuffer<float>& buffer, int numSamples) noexcept
{
    // The block refers to the buffer's own samples, so what the mixer writes into it lands in the
    // buffer.
    return juce::dsp::AudioBlock<float> (buffer).getSubBlock (0, (size_t) numSamples);
}
} // namespace

Compressor::Compressor (juce::AudioProcessorValueTreeState& parameters)
    : thresholdParameter (parameters.getRawParameterValue ("comp_threshold")),
      ratioParameter (parameters.getRawParameterValue ("comp_ratio")),
      amountParameter (parameters.getRawParameterValue ("comp_amount")),
      makeupParameter (parameters.getRawParameterValue ("comp_makeup")),
      autoMakeupParameter (parameters.getRawParameterValue ("comp_auto_makeup")),
      detectionParameter (parameters.getRawParameterValue ("comp_detection")),
      attackParameter (parameters.getRawParameterValue ("comp_attack")),
      releaseParameter (parameters.getRawParameterValue ("comp_release"))
{
    threshold.setCurrentAndTargetValue (-10.0f);
    ratio.setCurrentAndTargetValue (4.0f);
    makeup.setCurrentAndTargetValue (1.0f);
}

float Compressor::load (std::atomic<float>* p, float fallback) const noexcept
{
    return p != nullptr ? p->load (std::memory_order_relaxed) : fallback;
}

int Compressor::detectionChoice() const noexcept
{
    return juce::roundToInt (load (detectionParameter, 0.0f));
}

Detector::Mode Compressor::modeForChoice (int choice) noexcept
{
    // The choice indexes do not match the enum's values (choice 2 is peak, whose value is 0), so a
    // cast would pick the wrong mode. Anything unknown becomes RMS.
    switch (choice)
    {
        case 1: return Detector::Mode::combo;
        case 2: return Detector::Mode::peak;
        default: return Detector::Mode::rms;
    }
}

float Compressor::automaticMakeupDb (float thresholdDb, float ratioValue) noexcept
{
    // A threshold of -20 dB at ratio 4 gives 0.75 * 8.6 = 6.45 dB, a gain of about 2.1. A ratio of
    // 1 or less gives 0 dB.
    return (1.0f - 1.0f / juce::jmax (1.0f, ratioValue)) * (thresholdDb * -0.43f);
}

void Compressor::readTimes() noexcept
{
    // Both times end up as divisors in process, so they are kept above zero.
    attackSeconds = juce::jmax (load (attackParameter, 0.03f), 1.0e-4f);
    releaseSeconds = juce::jmax (load (releaseParameter, 0.3f), 0.001f);
}

void Compressor::ensureCapacity (int numSamples)
{
    // Only a block longer than the prepared maximum gets here; the host broke its promise, and
    // growing once is better than dropping the block.
    if ((int) gainBuffer.size() < numSamples)
        gainBuffer.resize ((size_t) numSamples, 1.0f);
    if ((int) sideChain.size() < numSamples)
        sideChain.resize ((size_t) numSamples, 0.0f);
}

void Compressor::prepare (const juce::dsp::ProcessSpec& spec)
{
    sampleRate = spec.sampleRate;
    gainBuffer.assign (spec.maximumBlockSize, 1.0f);
    sideChain.assign (spec.maximumBlockSize, 0.0f);

    threshold.reset ((int) (sampleRate * 0.02));
    ratio.reset ((int) (sampleRate * 0.02));

    detector.prepare (sampleRate);
    currentGain = 1.0f;
    lowestGainDb = 0.0f;
    sideChainFilterOn = true;

    mixer.prepare (spec);
    mixer.setWetMixProportion (juce::jlimit (0.0f, 1.0f, load (amountParameter, 1.0f)));
    mixer.reset(); // a freshly prepared blend starts at its setting rather than gliding from fully wet

    makeup.reset ((int) std::floor (sampleRate * 0.05));
    // Make-up starts from the last manual gain that process stored, or 1 if there was none, and
    // glides from there over 50 ms.
    makeup.setCurrentAndTargetValue (makeupResetValue);

    // Like every other ramp, these start prepared at their settings: gliding in from the
    // constructor's placeholders would compress the first 20 ms even at a ratio of 1.
    threshold.setCurrentAndTargetValue (load (thresholdParameter, 0.0f));
    ratio.setCurrentAndTargetValue (juce::jmax (load (ratioParameter, 2.2f), 1.0f));
    readTimes();

    // Remembering the choice here keeps the first block from seeing a change and restarting the
    // RMS state.
    lastDetectionChoice = detectionChoice();
    detector.setMode (modeForChoice (lastDetectionChoice));
    gainReductionDb = 0.0f;
}

void Compressor::reset()
{
    detector.reset();
    currentGain = 1.0f;
    lowestGainDb = 0.0f;
    // The ramps jump to their last targets; the parameters are not read again until the next
    // block.
    threshold.setCurrentAndTargetValue (threshold.getTargetValue());
    ratio.setCurrentAndTargetValue (ratio.getTargetValue());
    std::fill (gainBuffer.begin(), gainBuffer.end(), 1.0f);
    std::fill (sideChain.begin(), sideChain.end(), 0.0f);
    mixer.reset();
    makeup.setCurrentAndTargetValue (makeupResetValue);
    gainReductionDb = 0.0f;
}

void Compressor::process (juce::AudioBuffer<float>& buffer, int numSamples) noexcept
{
    const auto numChannels = buffer.getNumChannels();
    if (numSamples <= 0 || numChannels <= 0)
    {
        gainReductionDb = 0.0f;
        return;
    }

    // Read before any write pointer is requested, because JUCE drops the cleared flag at that
    // point.
    const auto cleared = buffer.hasBeenCleared();
    float blockPeak = 0.0f;
    if (! cleared)
        for (int c = 0; c < numChannels; ++c)
            blockPeak = juce::jmax (blockPeak, buffer.getMagnitude (c, 0, numSamples));

    const auto thresholdDb = load (thresholdParameter, 0.0f);
    const auto ratioValue = load (ratioParameter, 2.2f);
    threshold.setTargetValue (thresholdDb);
    ratio.setTargetValue (juce::jmax (ratioValue, 1.0f));
    readTimes();
    mixer.setWetMixProportion (juce::jlimit (0.0f, 1.0f, load (amountParameter, 1.0f)));

    if (load (autoMakeupParameter, 1.0f) > 0.5f)
    {
        // A block that already reaches full scale gets no make-up, so the gain never pushes it further over.
        makeup.setTargetValue (blockPeak >= 1.0f ? 1.0f : gainForDecibels (automaticMakeupDb (thresholdDb, ratioValue)));
    }
    else
    {
        // Stored only in manual mode, so automatic make-up leaves the value that prepare and reset
        // start from untouched.
        const auto g = gainForDecibels (load (makeupParameter, 0.0f));
        makeup.setTargetValue (g);
        makeupResetValue = g;
    }

    // setMode wipes the RMS state, so it is called on a real change and not once per block.
    if (const auto choice = detectionChoice(); choice != lastDetectionChoice)
    {
        lastDetectionChoice = choice;
        detector.setMode (modeForChoice (choice));
    }

    const auto block = firstSamples (buffer, numSamples);
    // The dry copy must be taken before the gain loop overwrites the samples in place.
    mixer.pushDrySamples (block);

    ensureCapacity (numSamples);

    const auto* const* channels = buffer.getArrayOfReadPointers();
    const auto channelScale = 1.0f / (float) numChannels;

    for (int j = 0; j < numSamples; ++j)
    {
        if (sideChainFilterOn)
        {
            // Scaling the sum to a mean keeps the detected level independent of the channel count:
            // the same signal on two channels reads like one.
            float sum = 0.0f;
            for (int c = 0; c < numChannels; ++c)
                sum += channels[c][j];
            sideChain[(size_t) j] = detector.filterSideChain (sum * channelScale);
        }
        else
        {
            float peak = 0.0f;
            for (int c = 0; c < numChannels; ++c)
                peak = juce::jmax (peak, std::abs (channels[c][j]));
            sideChain[(size_t) j] = peak;
        }
    }

    const auto fs = (float) sampleRate;
    // With this factor the distance to the target shrinks to about 37 % within one attack time.
    const auto attackCoefficient = std::exp (-1.0f / (attackSeconds * fs));
    const auto releaseDbPerSample = releaseDbPerReleaseTime / (releaseSeconds * fs);
    lowestGainDb = 0.0f;

    for (int j = 0; j < numSamples; ++j)
    {
        const auto t = threshold.getNextValue();
        // The ratio's target is at least 1, so the slope stays between 0 and 1. At ratio 4 it is
        // 0.75: a level 12 dB over the threshold is reduced by 9 dB, a gain of about 0.355.
        const auto slope = 1.0f - 1.0f / ratio.getNextValue();
        const auto reduction = detector.reductionFor (sideChain[(size_t) j], t, slope);
        const auto targetGain = std::pow (10.0f, -reduction / 20.0f);

        float g;
        if (targetGain < currentGain)
        {
            g = (currentGain - targetGain) * attackCoefficient + targetGain;
        }
        else
        {
            // Release adds a fixed step in dB to the current gain, and the minimum stops it at the
            // target instead of overshooting.
            const auto db = juce::jmin (Detector::decibels (juce::jmax (targetGain, minimumGain)),
                                        Detector::decibels (juce::jmax (currentGain, minimumGain)) + releaseDbPerSample);
            g = gainForDecibels (db);
        }

        // The gain feeds the next sample, so a value that is not finite is replaced by 1 here
        // before it can spread through the rest of the stream.
        currentGain = std::isfinite (g) ? juce::jlimit (minimumGain, 1.0f, g) : 1.0f;
        gainBuffer[(size_t) j] = currentGain;
        lowestGainDb = juce::jmin (lowestGainDb, Detector::decibels (currentGain));
    }

    gainReductionDb = lowestGainDb < 0.0f ? -lowestGainDb : 0.0f;

    auto* const* outputs = buffer.getArrayOfWritePointers();
    for (int j = 0; j < numSamples; ++j)
    {
        // Make-up joins after the meter value is taken, so the meter shows reduction alone. The
        // ramp advances once per sample, outside the channel loop.
        const auto g = gainBuffer[(size_t) j] * makeup.getNextValue();
        for (int c = 0; c < numChannels; ++c)
            outputs[c][j] *= g;
    }

    mixer.mixWetSamples (block);
}
} // namespace vandrelith::dsp::compression
