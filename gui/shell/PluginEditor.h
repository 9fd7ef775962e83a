#pragma once

#include "processor/CompressionStyleLink.h"

#include <juce_audio_processors/juce_audio_processors.h>

class AudioPluginAudioProcessor;

/** The plug-in's editor window: resizable, on the processor it was built for. While it is open,
    choosing a compression style writes that style's compressor settings. */
class AudioPluginAudioProcessorEditor : public juce::AudioProcessorEditor
{
public:
    explicit AudioPluginAudioProcessorEditor (AudioPluginAudioProcessor&);
    ~AudioPluginAudioProcessorEditor() override;

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    AudioPluginAudioProcessor& processorRef;

    // First among the members, so it is built first and goes last: it stays idle while the
    // processor writes a state or a preset, whose stored compressor values stand.
    vandrelith::CompressionStyleLink mCompressionStyleLink;

    juce::Label title;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioPluginAudioProcessorEditor)
};
