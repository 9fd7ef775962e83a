/*
 * Splits a signal into bands with two Linkwitz-Riley filters; each side overwrites its block, so a
 * caller that wants both bands passes two copies of the input.
 */
#include "dsp/filters/Crossover.h"

Crossover::Crossover()
{
    lowPass.setType (juce::dsp::LinkwitzRileyFilterType::lowpass);
    highPass.setType (juce::dsp::LinkwitzRileyFilterType::highpass);
}

void Crossover::prepare (const juce::dsp::ProcessSpec& spec)
{
    lowPass.prepare (spec);
    highPass.prepare (spec);
}

void Crossover::reset()
{
    lowPass.reset();
    highPass.reset();
}

void Crossover::setCutoffFrequency (float hz)
{
    // Both sides must share one cutoff, or their sum stops being an all-pass.
    lowPass.setCutoffFrequency (hz);
    highPass.setCutoffFrequency (hz);
}

void Crossover::processLowPass (juce::dsp::AudioBlock<float> block) noexcept
{
    lowPass.process (block);
}

void Crossover::processHighPass (juce::dsp::AudioBlock<float> block) noexcept
{
    highPass.process (block);
}
