#pragma once

#include "presets/PresetTypes.h"

namespace plain_preset_manager::presets
{
/** The filtered view of a pack list that the browser lists and that previous, next and random
    step through. Pure functions of their arguments. */
struct PresetListFilter
{
    /** Presets of the listed packs that match the colour and the search key (preset name, a blank
        and the pack name, ignoring case); with an empty key every pack is listed. */
    static FilteredPresetList apply (const std::vector<PackInfo>& packs, const PresetFilter& filter);

    /** The neighbour of current in the view, wrapping at both ends. When current is not listed:
        the first preset, or the first step from it when the view starts with the INIT preset. */
    static const PresetInfo* adjacent (const FilteredPresetList& view,
                                       const PresetInfo* current,
                                       bool next,
                                       const juce::String& initPresetName);
};
} // namespace plain_preset_manager::presets
