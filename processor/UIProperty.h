#pragma once

#include <juce_core/juce_core.h>

namespace vandrelith
{
/** One property of the UI-state tree: its key, its default (whose type is the property's type) and
    the four flags that decide where it travels. Instances are process-wide constants of UIState. */
struct UIProperty
{
    juce::Identifier key;
    juce::var defaultValue;
    bool keptInState = false;         // written to the host's state chunk and restored from it
    bool undoable = false;            // writes pass the shared undo manager
    bool globalDefault = false;       // lives in the settings file; presets neither store nor apply it
    bool excludedFromPresets = false; // presets neither store nor apply it

    bool travelsWithChunk() const noexcept { return keptInState; }
    bool travelsWithPresets() const noexcept { return keptInState && ! globalDefault && ! excludedFromPresets; }
};
} // namespace vandrelith
