#pragma once

#include "processor/PluginParameters.h"

#include <juce_audio_processors/juce_audio_processors.h>

/** The smallest processor that carries a parameter tree, so tests see the parameters exactly as a
    host does (index, name, text, label, default) without the rest of the plug-in. */
class ParameterHost : public juce::AudioProcessor
{
public:
    explicit ParameterHost (juce::AudioProcessorValueTreeState::ParameterLayout layout,
                            const juce::Identifier& stateType = "Vandrelith")
        : tree (*this, nullptr, stateType, std::move (layout))
    {
    }

    juce::RangedAudioParameter& parameter (const juce::String& id)
    {
        auto* found = tree.getParameter (id);
        jassert (found != nullptr);
        return *found;
    }

    const juce::String getName() const override { return {}; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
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
