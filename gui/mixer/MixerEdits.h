#pragma once

#include <juce_core/juce_core.h>

namespace juce
{
class RangedAudioParameter;
}

namespace vandrelith
{
struct Context;

/** Opens the undo step of one mixer edit ("Mixer plot edit", ...; an empty name opens an unnamed
    step). Parameter values that have not yet reached the parameter tree are written into it first,
    so the tail of the previous edit stays in its own step and one Undo reverts one drag. */
void beginMixerTransaction (Context& context, const juce::String& name);

/** Writes parameter values still waiting for the tree into the current undo step; called when a
    drag ends, so its last values belong to its own step. */
void settleMixerEdit (Context& context);

/** The current value of a parameter in its own units. */
float plainValueOf (const juce::RangedAudioParameter& parameter);

/** One change gesture: begin, one normalised write of the value clamped to 0..1, end. */
void writeNormalisedInGesture (juce::RangedAudioParameter& parameter, float normalised);

/** One change gesture writing a value in the parameter's units, clamped to its range. */
void writePlainInGesture (juce::RangedAudioParameter& parameter, float plain);

/** One change gesture writing the parameter's default value. */
void writeDefaultInGesture (juce::RangedAudioParameter& parameter);
} // namespace vandrelith
