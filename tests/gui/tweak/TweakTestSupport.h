#pragma once

#include "gui/support/Pointer.h"
#include "gui/toolkit/ModelGrid.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace vandrelith::test
{
/** Sets a parameter of the tree to a plain value, as the host would. */
inline void setPlain (juce::AudioProcessorValueTreeState& tree, const juce::String& id, float value)
{
    auto* parameter = tree.getParameter (id);
    jassert (parameter != nullptr);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

/** A parameter's plain value as the tree holds it. */
inline float plain (juce::AudioProcessorValueTreeState& tree, const juce::String& id)
{
    return tree.getRawParameterValue (id)->load();
}

/** A press on the centre of an option grid's cell. */
inline void clickCell (ModelGrid& grid, int cell)
{
    grid.mouseDown (mouseEventOn (grid, grid.getCellBounds (cell).getCentre()));
}
} // namespace vandrelith::test
