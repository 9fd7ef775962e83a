#pragma once

#include <juce_core/juce_core.h>

namespace vandrelith
{
/** The one place that knows where the maker's data lives: $XDG_DATA_HOME/ZORV Audio/
    (~/.local/share/ZORV Audio/ when the variable is unset, not absolute or not UTF-8). */
struct DataPaths
{
    static juce::File makerRoot();
    static juce::File presetsFolder (const juce::String& pluginName);
    static juce::File settingsFolder (const juce::String& pluginName);
};
} // namespace vandrelith
