#pragma once

#include <juce_core/juce_core.h>

namespace plain_preset_manager::presets
{
/** Pack names as the library tells packs apart. Names that differ only by trailing white space or
    dots ("Pack 001 ", "Pack 001.", "Pack 001") are easily taken for one another (a shown name drops
    the spaces, and a dot at its end goes unseen), so they name one pack: an import asks before it
    replaces such a pack, and no pack is created or renamed beside one. Folders already on disk
    under such names stay as they are. */
struct PackNames
{
    /** The name without trailing white space and dots; the name itself when nothing else is left. */
    static juce::String key (const juce::String& name);

    static bool same (const juce::String& a, const juce::String& b) { return key (a) == key (b); }

    /** The folder in the presets folder that holds the pack of that name: the one of exactly that
        name when it exists, else one whose name is the same pack name, else the folder of that name,
        which does not exist yet. Links to folders count as packs, as the scan lists them. */
    static juce::File folderFor (const juce::File& presetsFolder, const juce::String& name);
};
} // namespace plain_preset_manager::presets
