#pragma once

#include "dsp/Processor.h"
#include "processor/AudioDataBridge.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace vandrelith::dsp::core
{
/** The engine. For now it passes its input through, delayed by a settable latency, so the block
    path, bypass alignment and latency reporting around it work as they will with the full chain. */
class VandrelithProcessor : public Processor<juce::AudioBuffer<float>&, juce::MidiBuffer&>
{
public:
    VandrelithProcessor (AudioDataBridge& bridge,
                         juce::AudioProcessorValueTreeState& parameters,
                         juce::AudioProcessorValueTreeState& hiddenParameters);

    void prepare (const juce::dsp::ProcessSpec& spec) override;
    void reset() override;
    void process (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, int numSamples) override;

    /** Called while processing is suspended; the latency takes effect at the next updateLatency. */
    void applyLatencyAffectingChange (const juce::String& id, float value);
    void updateLatency();
    int getTotalLatency() const noexcept { return totalLatency; }

    /** Sets the latency the pass-through reports and delays by; message thread, processing suspended. */
    void setStandInLatency (int samples);

private:
    AudioDataBridge& audioData;
    juce::dsp::ProcessSpec preparedSpec { 44100.0, 512, 2 };
    int requestedLatency = 0;
    int totalLatency = 0;
    juce::dsp::DelayLine<float, juce::dsp::DelayLineInterpolationTypes::None> delay;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VandrelithProcessor)
};
} // namespace vandrelith::dsp::core
