#include "gui/mixer/MixerEdits.h"

#include "gui/toolkit/Context.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace vandrelith
{
void settleMixerEdit (Context& context)
{
    // The parameter tree moves parameter values into its state (and so into the undo history) on a
    // timer of its own; taking a copy of the state moves them now.
    [[maybe_unused]] const auto state = context.parameters.copyState();
}

void beginMixerTransaction (Context& context, const juce::String& name)
{
    settleMixerEdit (context);
    context.undoManager.beginNewTransaction (name);
}

float plainValueOf (const juce::RangedAudioParameter& parameter)
{
    return parameter.convertFrom0to1 (parameter.getValue());
}

void writeNormalisedInGesture (juce::RangedAudioParameter& parameter, float normalised)
{
    parameter.beginChangeGesture();
    parameter.setValueNotifyingHost (juce::jlimit (0.0f, 1.0f, normalised));
    parameter.endChangeGesture();
}

void writePlainInGesture (juce::RangedAudioParameter& parameter, float plain)
{
    const auto& range = parameter.getNormalisableRange();
    writeNormalisedInGesture (parameter, parameter.convertTo0to1 (juce::jlimit (range.start, range.end, plain)));
}

void writeDefaultInGesture (juce::RangedAudioParameter& parameter)
{
    writeNormalisedInGesture (parameter, parameter.getDefaultValue());
}
} // namespace vandrelith
