#pragma once

#include "presets/FileFailure.h"

#include <juce_core/juce_core.h>

#include <functional>

namespace plain_preset_manager::gui::presets
{
/** A failure report in the browser's words: the sentence (without its full stop), then the cause
    when the library knows it ("Could not save the preset "Alpha": the disk may be full."). */
juce::String failureMessage (const juce::String& sentence, plain_preset_manager::presets::FileFailure cause);

/** Makes a message that quotes names with compose (given the most characters a quoted name keeps)
    at the longest such limit at which fits() takes all of it: names are shortened so that the
    words around them, the cause and its advice always show whole. */
juce::String withNamesFitted (const std::function<juce::String (int nameLimit)>& compose, const std::function<bool (const juce::String&)>& fits);

} // namespace plain_preset_manager::gui::presets
