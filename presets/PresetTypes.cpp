/*
 * Converts colour tags to words and back, with grey as the fallback both ways, and derives a
 * metadata key from a file's path.
 */
#include "presets/PresetTypes.h"

namespace plain_preset_manager::presets
{
juce::String toString (PresetColourTag tag)
{
    switch (tag)
    {
        case PresetColourTag::yellow: return "yellow";
        case PresetColourTag::orange: return "orange";
        case PresetColourTag::red:    return "red";
        // Shares the return below with values outside the enum.
        case PresetColourTag::grey:   break;
    }

    return "grey";
}

PresetColourTag colourTagFromString (const juce::String& text)
{
    // " Red " becomes "red"; empty or unknown words end as grey.
    const auto word = text.trim().toLowerCase();

    if (word == "yellow") return PresetColourTag::yellow;
    if (word == "orange") return PresetColourTag::orange;
    if (word == "red")    return PresetColourTag::red;

    return PresetColourTag::grey;
}

// Hashes the path, not the contents: editing a file keeps its key, while moving or renaming it
// changes what is hashed.
juce::String metadataKeyFor (const juce::File& file)
{
    return juce::String::toHexString (file.getFullPathName().hashCode64());
}
} // namespace plain_preset_manager::presets
