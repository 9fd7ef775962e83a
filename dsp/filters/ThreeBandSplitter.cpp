/*
 * Splits a signal into sub, low and high bands with two crossovers in series, the second working
 * on what the first passes as high. An all-pass at the upper frequency keeps the sub band in phase
 * with the other two. split does not read the parameters, so a changed frequency takes effect only
 * through updateCrossovers, which prepare also calls.
 */
#include "dsp/filters/ThreeBandSplitter.h"

namespace
{
constexpr float defaultLowerCrossoverHz = 70.0f;
constexpr float defaultUpperCrossoverHz = 300.0f;

juce::dsp::AudioBlock<float> firstSamples (juce::AudioBuffer<float>& buffer, int numChannels, int numSamples) noexcept
{
    return juce::dsp::AudioBlock<float> (buffer).getSubsetChannelBlock (0, (size_t) numChannels).getSubBlock (0, (size_t) numSamples);
}
} // namespace

ThreeBandSplitter::ThreeBandSplitter (juce::AudioProcessorValueTreeState& parameters)
    : subLowCrossover (parameters.getRawParameterValue ("sat_sub_lo_xover")),
      lowHighCrossover (parameters.getRawParameterValue ("sat_lo_hi_xover"))
{
    allPass2.setType (juce::dsp::LinkwitzRileyFilterType::allpass);
}

void ThreeBandSplitter::prepare (const juce::dsp::ProcessSpec& spec)
{
    crossover1.prepare (spec);
    crossover2.prepare (spec);
    allPass2.prepare (spec);
    allPass2.setType (juce::dsp::LinkwitzRileyFilterType::allpass);

    // Forces both cutoffs to be set again, since the filter coefficients depend on the sample
    // rate.
    lastF1 = lastF2 = -1.0f;
    updateCrossovers();
    reset();
}

void ThreeBandSplitter::reset()
{
    crossover1.reset();
    crossover2.reset();
    allPass2.reset();
}

void ThreeBandSplitter::updateCrossovers()
{
    const auto f1 = subLowCrossover != nullptr ? subLowCrossover->load (std::memory_order_relaxed) : defaultLowerCrossoverHz;
    const auto f2 = lowHighCrossover != nullptr ? lowHighCrossover->load (std::memory_order_relaxed) : defaultUpperCrossoverHz;

    if (f1 != lastF1)
    {
        crossover1.setCutoffFrequency (f1);
        lastF1 = f1;
    }

    if (f2 != lastF2)
    {
        crossover2.setCutoffFrequency (f2);
        // Must share crossover2's cutoff, or the sub band's phase would no longer match the other
        // bands.
        allPass2.setCutoffFrequency (f2);
        lastF2 = f2;
    }
}

void ThreeBandSplitter::split (const juce::AudioBuffer<float>& input, juce::AudioBuffer<float>& sub, juce::AudioBuffer<float>& low,
                               juce::AudioBuffer<float>& high, int numChannels, int numSamples) noexcept
{
    if (numChannels <= 0 || numSamples <= 0)
        return;

    for (int c = 0; c < numChannels; ++c)
    {
        high.copyFrom (c, 0, input, c, 0, numSamples);
        sub.copyFrom (c, 0, input, c, 0, numSamples);
    }

    auto highBlock = firstSamples (high, numChannels, numSamples);
    auto lowBlock = firstSamples (low, numChannels, numSamples);
    auto subBlock = firstSamples (sub, numChannels, numSamples);

    crossover1.processHighPass (highBlock);
    // low takes its copy here, before crossover2's high-pass overwrites highBlock in place.
    lowBlock.copyFrom (highBlock);
    crossover2.processLowPass (lowBlock);
    crossover2.processHighPass (highBlock);

    crossover1.processLowPass (subBlock);
    // sub bypasses crossover2, so it receives the matching phase shift here; without it the summed
    // bands would not stay flat around f2.
    allPass2.process (subBlock);
}
