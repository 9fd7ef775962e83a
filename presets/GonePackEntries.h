#pragma once

#include "presets/PresetTypes.h"

#include <vector>

namespace plain_preset_manager::presets
{
/** The metadata's entries of packs that are gone. A delete whose metadata could not be saved (a
    full disk) leaves its pack's entry behind, and a new pack later put in that folder would take
    over its flags (hidden, say); a rename leaves the old name's. Metadata keys are hashes of
    paths, so what is gone is told by what is there. */
struct GonePackEntries
{
    /** Drops from the metadata's "packs" each entry that names no listed pack and nothing at all
        (not even a dangling link) in the presets folder, nor a pack an install holds set aside
        (StagingFolder). Looks only when some entry names no listed pack, never drops anything
        when the folder can't be read whole, and looks twice before it drops: a pack stepping
        aside while the folder is read may be missed once. True when any entry went. */
    static bool drop (juce::var& metadata, const juce::File& presetsFolder, const std::vector<PackInfo>& listedPacks);
};
} // namespace plain_preset_manager::presets
