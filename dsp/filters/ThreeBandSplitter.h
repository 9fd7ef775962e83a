#pragma once

#include "dsp/filters/Crossover.h"

/** Splits a signal into sub, low and high bands at two Linkwitz-Riley crossovers, for measuring
    only: the sub band also passes the all-pass of the upper crossover, so the three bands sum to
    the same all-pass response. Reads "sat_sub_lo_xover" and "sat_lo_hi_xover". */
class ThreeBandSplitter
{
public:
    explicit ThreeBandSplitter (juce::AudioProcessorValueTreeState& parameters);

    void prepare (const juce::dsp::ProcessSpec& spec);
    void reset();

    /** Takes over crossover frequencies that changed since the last call. */
    void updateCrossovers();

    /** sub = AP2·LP1·x, low = LP2·HP1·x, high = HP2·HP1·x over the first numChannels channels and
        numSamples samples; the band buffers must be at least that large. */
    void split (const juce::AudioBuffer<float>& input, juce::AudioBuffer<float>& sub, juce::AudioBuffer<float>& low,
                juce::AudioBuffer<float>& high, int numChannels, int numSamples) noexcept;

    float getLowerCrossover() const noexcept { return lastF1; }
    float getUpperCrossover() const noexcept { return lastF2; }

private:
    Crossover crossover1, crossover2;
    vandrelith::dsp::filters::LinkwitzRileyFilter allPass2;
    std::atomic<float>* subLowCrossover;
    std::atomic<float>* lowHighCrossover;
    float lastF1 = -1.0f, lastF2 = -1.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ThreeBandSplitter)
};
