/*
 * Supplies the AudioProcessor that a juce::AudioProcessorValueTreeState needs to be built on, with
 * every required override reduced to an empty body or a neutral answer.
 */
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace zorv
{
/** A processor that does nothing: it only carries a parameter tree that the host must never see. */
class DummyProcessor : public juce::AudioProcessor
{
public:
    // Empty bus properties: the processor has neither inputs nor outputs.
    DummyProcessor() : juce::AudioProcessor (BusesProperties()) {}

    const juce::String getName() const override { return {}; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    bool isMidiEffect() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    // Must agree with createEditor(), which returns null.
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 0; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    // Neither state call touches the parameter tree, so its values have to be saved and restored
    // by other means.
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}
    // Refuses every layout, so the processor stays without buses.
    bool isBusesLayoutSupported (const BusesLayout&) const override { return false; }

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DummyProcessor)
};
} // namespace zorv
