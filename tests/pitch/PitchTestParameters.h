#pragma once

#include "processor/PluginParameters.h"
#include "tests/processor/ParameterHost.h"

/** The plug-in's full parameter tree on a bare processor, so pitch-layer tests read parameters
    through the same ids and ranges as the engine. */
class PitchTestParameters : public ParameterHost
{
public:
    PitchTestParameters() : ParameterHost (PluginParameters::createParameterLayout()) {}

    /** Sets a parameter to a plain value, as a host or the editor would. */
    void set (const juce::String& id, float plainValue)
    {
        auto& target = parameter (id);
        target.setValueNotifyingHost (target.convertTo0to1 (plainValue));
    }
};
