/*
 * Gives the state tests a throw-away data root and short helpers for parameters and host chunks. A
 * ScopedDataHome has to exist before the processor whose start-up should see it. chunkTree decodes
 * what a processor saves, chunkOf packs a tree into the same binary form, and restoreChunk hands
 * such bytes to a processor.
 */
#pragma once

#include "processor/PluginProcessor.h"

#include <cstdlib>
#include <memory>

/** Points $XDG_DATA_HOME at a fresh folder for the length of a test, so start-up sees a data root
    with nothing installed unless the test puts it there. */
class ScopedDataHome
{
public:
    ScopedDataHome()
    {
        /* An unset and an empty variable both leave previous empty, and the destructor then unsets
           the variable. The environment belongs to the whole process, so the old value has to come
           back for later tests. */
        if (const auto* previousValue = std::getenv ("XDG_DATA_HOME"))
            previous = previousValue;

        /* createTempFile only picks an unused name; the folder itself still has to be made. */
        folder = juce::File::createTempFile ("vandrelith-data");
        folder.createDirectory();
        ::setenv ("XDG_DATA_HOME", folder.getFullPathName().toRawUTF8(), 1);
    }

    ~ScopedDataHome()
    {
        if (previous.isNotEmpty())
            ::setenv ("XDG_DATA_HOME", previous.toRawUTF8(), 1);
        else
            ::unsetenv ("XDG_DATA_HOME");

        folder.deleteRecursively();
    }

    juce::File presetsFolder() const { return folder.getChildFile ("ZORV Audio/presets/Vandrelith"); }
    juce::File settingsFolder() const { return folder.getChildFile ("ZORV Audio/settings/Vandrelith"); }

    /** Copies the repository's factory pack where an installer puts it. */
    void installFactoryPack() const
    {
        const auto source = juce::File (VANDRELITH_SOURCE_DIR).getChildFile ("resources/presets/Factory");
        const auto target = presetsFolder().getChildFile ("Factory");
        target.createDirectory();
        source.copyDirectoryTo (target);
    }

    juce::File folder;

private:
    juce::String previous;
};

/* Maps the normalised 0 to 1 value through the parameter's own range, so tests compare in plain
   units. The id has to name a parameter of this tree. */
inline float plainValue (juce::AudioProcessorValueTreeState& tree, const juce::String& id)
{
    auto* parameter = tree.getParameter (id);
    jassert (parameter != nullptr);
    return parameter->convertFrom0to1 (parameter->getValue());
}

inline void setPlainValue (juce::AudioProcessorValueTreeState& tree, const juce::String& id, float value)
{
    auto* parameter = tree.getParameter (id);
    jassert (parameter != nullptr);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

/** The tree's "UIState" child, or an invalid tree. */
inline juce::ValueTree uiChild (const juce::ValueTree& state) { return state.getChildWithName ("UIState"); }

inline juce::ValueTree chunkTree (AudioPluginAudioProcessor& processor)
{
    juce::MemoryBlock chunk;
    processor.getStateInformation (chunk);
    /* Bytes that don't decode give a null pointer here, and the caller gets an invalid tree. */
    if (const auto xml = juce::AudioProcessor::getXmlFromBinary (chunk.getData(), (int) chunk.getSize()))
        return juce::ValueTree::fromXml (*xml);
    return {};
}

inline juce::MemoryBlock chunkOf (const juce::ValueTree& tree)
{
    juce::MemoryBlock chunk;
    if (const auto xml = tree.createXml())
        juce::AudioProcessor::copyXmlToBinary (*xml, chunk);
    return chunk;
}

inline void restoreChunk (AudioPluginAudioProcessor& processor, const juce::MemoryBlock& chunk)
{
    processor.setStateInformation (chunk.getData(), (int) chunk.getSize());
}
