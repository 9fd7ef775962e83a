#include "gui/shell/PluginEditor.h"

#include "processor/PluginProcessor.h"

AudioPluginAudioProcessorEditor::AudioPluginAudioProcessorEditor (AudioPluginAudioProcessor& p)
    : juce::AudioProcessorEditor (&p),
      processorRef (p),
      mCompressionStyleLink (p.parameters, [&p] { return p.isLoadingState(); })
{
    title.setText ("Vandrelith", juce::dontSendNotification);
    title.setJustificationType (juce::Justification::centred);
    addAndMakeVisible (title);

    setResizable (true, true);
    setResizeLimits (500, 340, 2000, 1362);
    setSize (1000, 681);
}

AudioPluginAudioProcessorEditor::~AudioPluginAudioProcessorEditor() = default;

void AudioPluginAudioProcessorEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff101214));
}

void AudioPluginAudioProcessorEditor::resized()
{
    title.setBounds (getLocalBounds());
}
