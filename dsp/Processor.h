#pragma once

#include <juce_dsp/juce_dsp.h>

namespace vandrelith::dsp
{
/** Base of every processing stage: prepare sizes everything (the only place that may allocate),
    reset clears state, process runs one block on the audio thread and never throws. Stages cache
    their parameters' raw atomic values at construction and read each once per block. */
template <typename... Args>
class Processor
{
public:
    virtual ~Processor() = default;
    virtual void prepare (const juce::dsp::ProcessSpec& spec) = 0;
    virtual void reset() {}
    virtual void process (Args... args, int numSamples) noexcept = 0;
};
} // namespace vandrelith::dsp
