#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

#include "dsp/filters/LinkwitzRileyFilter.h"

/** A 4th-order Linkwitz-Riley pair at one cutoff: the low and the high side sum to an all-pass.
    Each side filters a block in place. */
class Crossover
{
public:
    Crossover();

    void prepare (const juce::dsp::ProcessSpec& spec);
    void reset();
    void setCutoffFrequency (float hz);
    float getCutoffFrequency() const noexcept { return lowPass.getCutoffFrequency(); }

    void processLowPass (juce::dsp::AudioBlock<float> block) noexcept;
    void processHighPass (juce::dsp::AudioBlock<float> block) noexcept;

private:
    vandrelith::dsp::filters::LinkwitzRileyFilter lowPass, highPass;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Crossover)
};
