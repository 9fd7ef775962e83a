#pragma once

#include "presets/FileFailure.h"

#include <juce_core/juce_core.h>

namespace plain_preset_manager::gui::presets
{
/** A failure report in the browser's words: the sentence (without its full stop), then the cause
    when the library knows it ("Could not save the preset "Alpha": the disk may be full."). */
juce::String failureMessage (const juce::String& sentence, plain_preset_manager::presets::FileFailure cause);
} // namespace plain_preset_manager::gui::presets
