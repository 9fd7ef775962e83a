#pragma once

#include <juce_core/juce_core.h>

namespace plain_preset_manager::gui::presets
{
/** A count as the browser writes it, its digits in groups of three: "13", "81,234", "-1,000". */
juce::String countText (juce::int64 count);

/** How far work has come in the browser's words: "13 of 40", "81,234 of 120,002". */
juce::String countOfTotal (juce::int64 done, juce::int64 total);
} // namespace plain_preset_manager::gui::presets
