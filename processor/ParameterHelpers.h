#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

namespace ParameterHelpers
{
    /** A value-to-text function for parameter `id` of `parameters` that formats a plain value exactly
        as the host shows it, followed by a blank and the label when there is one ("35 %", "-3.2 dB").
        The parameter is looked up once, now; without it the text is the value with one decimal.
        The parameter must outlive the function (the processor owns it; views come and go). */
    std::function<juce::String (double)> makeTextFromValue (juce::AudioProcessorValueTreeState& parameters,
                                                            const juce::String& id);

    /** Which of the plug-in's two trees holds a parameter id: the main (host) tree, else the hidden
        tree, else none. The one answer for the processor and the editor alike. */
    juce::AudioProcessorValueTreeState* treeHolding (const juce::String& id,
                                                     juce::AudioProcessorValueTreeState& parameters,
                                                     juce::AudioProcessorValueTreeState& hiddenParameters);
}
