#pragma once

#include "processor/DummyProcessor.h"
#include "processor/PluginParameters.h"

#include <juce_audio_processors/juce_audio_processors.h>

/** The smallest processor that carries a parameter tree, so tests see the parameters exactly as a
    host does (index, name, text, label, default) without the rest of the plug-in. */
class ParameterHost : public zorv::DummyProcessor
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


    juce::AudioProcessorValueTreeState tree;
};
