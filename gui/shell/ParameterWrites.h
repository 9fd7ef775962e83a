#pragma once

namespace juce
{
class AudioProcessorValueTreeState;
class RangedAudioParameter;
class String;
}

namespace vandrelith
{
struct Context;

/** Sets a parameter's normalised value as one host gesture (begin, set notifying the host, end),
    without an undo transaction of its own; nothing for a null parameter. */
void setParameterAsGesture (juce::RangedAudioParameter* parameter, float normalisedValue);

/** The raw (plain) value of a parameter of the tree, or the fallback when the tree has no such id. */
float rawParameterValue (const juce::AudioProcessorValueTreeState& tree, const juce::String& id, float fallback);

/** Switches "out_bypass" on or off in one gesture, as an undo step of its own (so one Undo never takes
    an earlier edit along); nothing when the parameter is missing. */
void setBypassParam (Context& context, bool on);

/** "out_bypass" reads above 0.5; a missing parameter counts as not bypassed. */
bool isBypassed (const Context& context);
} // namespace vandrelith
