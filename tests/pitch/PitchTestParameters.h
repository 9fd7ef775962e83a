#pragma once

#include "processor/PluginParameters.h"

#include <juce_audio_processors/juce_audio_processors.h>

/** The plug-in's full parameter tree on a bare processor, so pitch-layer tests read parameters
    through the same ids and ranges as the engine. */
class PitchTestParameters : public juce::AudioProcessor
{
public:
    PitchTestParameters() : tree (*this, nullptr, "Vandrelith", PluginParameters::createParameterLayout()) {}

    /** Sets a parameter to a plain value, as a host or the editor would. */
    void set (const juce::String& id, float plainValue)
    {
        auto* parameter = tree.getParameter (id);
        jassert (parameter != nullptr);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
    }

    float get (const juce::String& id) const { return tree.getRawParameterValue (id)->load(); }

    const juce::String getName() const override { return {}; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    using juce::AudioProcessor::processBlock;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}

    juce::AudioProcessorValueTreeState tree;
};
