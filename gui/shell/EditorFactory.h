#pragma once

class AudioPluginAudioProcessor;

namespace juce
{
class AudioProcessorEditor;
}

namespace vandrelith
{
/** The editor window on a processor; the processor's createEditor returns it. Kept apart from the
    editor's header so that the processor does not compile the views. */
juce::AudioProcessorEditor* createPluginEditor (AudioPluginAudioProcessor& processor);
} // namespace vandrelith
