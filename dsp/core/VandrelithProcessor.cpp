#include "dsp/core/VandrelithProcessor.h"

namespace vandrelith::dsp::core
{
namespace
{
constexpr int maximumStandInLatency = 48000;
}

VandrelithProcessor::VandrelithProcessor (AudioDataBridge& bridge,
                                          juce::AudioProcessorValueTreeState&,
                                          juce::AudioProcessorValueTreeState&)
    : audioData (bridge), delay (maximumStandInLatency + 1)
{
}

void VandrelithProcessor::prepare (const juce::dsp::ProcessSpec& spec)
{
    preparedSpec = spec;
    delay.prepare (spec);
    reset();
}

void VandrelithProcessor::reset()
{
    delay.reset();
    audioData.compressionGainReductionDb.store (0.0f, std::memory_order_relaxed);
    audioData.polyphonyScore.store (0.0f, std::memory_order_relaxed);
}

void VandrelithProcessor::process (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&, int numSamples)
{
    if (totalLatency == 0)
        return;

    juce::dsp::AudioBlock<float> block (buffer);
    auto part = block.getSubBlock (0, (size_t) numSamples)
                     .getSubsetChannelBlock (0, juce::jmin ((size_t) buffer.getNumChannels(), (size_t) preparedSpec.numChannels));
    delay.process (juce::dsp::ProcessContextReplacing<float> (part));
}

void VandrelithProcessor::applyLatencyAffectingChange (const juce::String&, float) {}

void VandrelithProcessor::updateLatency()
{
    totalLatency = requestedLatency;
    delay.setDelay ((float) totalLatency);
}

void VandrelithProcessor::setStandInLatency (int samples)
{
    requestedLatency = juce::jlimit (0, maximumStandInLatency, samples);
}
} // namespace vandrelith::dsp::core
