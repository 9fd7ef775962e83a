#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** One parameter record: the id, host name and default that the parameter layout hands to the
    framework, plus the help text the editor shows as the bound control's tooltip.
    Records are process-wide constants; views keep references to them for the life of the process. */
struct ParameterStruct
{
    juce::ParameterID id;

    /** Display name reported to the host. */
    juce::String name;

    /** Plain units: the value of a float, the integer of an int, the index of a choice, 0 or 1 for a bool. */
    float defaultValue = 0.0f;

    /** One sentence of help text; may be null for a record without help. */
    const char* description = nullptr;
};
