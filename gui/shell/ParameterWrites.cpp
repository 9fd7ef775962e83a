/*
 * Writes a parameter as a complete host gesture and reads plain values back with a fallback. The
 * bypass pair is built on both helpers and shares one parameter id, so the 1 or 0 that is written
 * lies clearly on either side of the 0.5 the reader tests.
 */
#include "gui/shell/ParameterWrites.h"

#include "gui/toolkit/Context.h"
#include "processor/PluginParameters.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace vandrelith
{
void setParameterAsGesture (juce::RangedAudioParameter* parameter, float normalisedValue)
{
    if (parameter == nullptr)
        return;

    parameter->beginChangeGesture();
    parameter->setValueNotifyingHost (normalisedValue);
    parameter->endChangeGesture();
}

float rawParameterValue (const juce::AudioProcessorValueTreeState& tree, const juce::String& id, float fallback)
{
    if (const auto* raw = tree.getRawParameterValue (id))
        return raw->load (std::memory_order_relaxed);

    return fallback;
}

void setBypassParam (Context& context, bool on)
{
    auto* bypass = context.parameters.getParameter (PluginParameters::Mix::BYPASS.id.getParamID());
    if (bypass == nullptr)
        return;

    // Begun before the gesture: afterwards, the change would already have joined the previous undo
    // step.
    context.undoManager.beginNewTransaction();
    setParameterAsGesture (bypass, on ? 1.0f : 0.0f);
}

bool isBypassed (const Context& context)
{
    return rawParameterValue (context.parameters, PluginParameters::Mix::BYPASS.id.getParamID(), 0.0f) > 0.5f;
}
} // namespace vandrelith
