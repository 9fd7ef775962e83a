#include "processor/DataPaths.h"

#include <cstdlib>

namespace vandrelith
{
juce::File DataPaths::makerRoot()
{
    juce::String base;
    if (const auto* xdg = std::getenv ("XDG_DATA_HOME"))
        base = juce::String::fromUTF8 (xdg);

    // The XDG rules ignore values that are not absolute; "~" counts as relative there, since no shell
    // expands it (juce::File::isAbsolutePath would accept it).
    if (! base.startsWithChar ('/'))
        base = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".local/share").getFullPathName();

    return juce::File (base).getChildFile ("ZORV Audio");
}

juce::File DataPaths::presetsFolder (const juce::String& pluginName)
{
    return makerRoot().getChildFile ("presets").getChildFile (pluginName);
}

juce::File DataPaths::settingsFolder (const juce::String& pluginName)
{
    return makerRoot().getChildFile ("settings").getChildFile (pluginName);
}
} // namespace vandrelith
