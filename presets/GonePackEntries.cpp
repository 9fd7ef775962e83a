/*
 * Removes from the metadata's "packs" object the keys that match neither a listed pack nor
 * anything found in the presets folder. It computes the key of each name it finds and strikes that
 * from the candidates. What is left after two such readings is removed in place.
 */
#include "presets/GonePackEntries.h"

#include "presets/FolderEntries.h"
#include "presets/StagingName.h"

#include <optional>
#include <set>

namespace plain_preset_manager::presets
{
namespace
{
// The keys of every name in the presets folder, and of the packs installs have set aside; nothing
// when the folder can't be read whole.
std::optional<std::set<juce::String>> keysOfEverythingIn (const juce::File& presetsFolder)
{
    const auto folder = OpenFolder::open (presetsFolder, OpenFolder::Links::follow);
    auto complete = false;
    const auto entries = folder.entries (FolderEntries::maxEntriesPerFolder, &complete);
    if (! folder.isOpen() || ! complete)
        return std::nullopt;

    std::set<juce::String> keys;
    for (const auto& entry : entries)
    {
        if (! entry.name)
            continue; // never a pack, so never a key
        keys.insert (metadataKeyFor (presetsFolder.getChildFile (*entry.name)));

        const auto staged = StagingName::parse (entry.bytes);
        if (! staged || staged->step != StagingName::Step::incoming || entry.kind != FolderEntry::Kind::folder)
            continue;
        const auto staging = folder.child (entry.bytes);
        // A pack set aside keeps its own name, so its key is computed as if it were back directly
        // in the presets folder. If the staging folder could not be opened, the list is empty.
        for (const auto& inside : staging.entries (FolderEntries::maxEntriesPerFolder))
            if (inside.name && ! inside.name->startsWithChar ('.'))
                keys.insert (metadataKeyFor (presetsFolder.getChildFile (*inside.name)));
    }
    return keys;
}
} // namespace

bool GonePackEntries::drop (juce::var& metadata, const juce::File& presetsFolder, const std::vector<PackInfo>& listedPacks)
{
    // The returned var is a temporary, but the object is reference-counted and metadata still
    // holds it, so the pointer stays valid.
    auto* entries = metadata.getProperty ("packs", {}).getDynamicObject();
    if (entries == nullptr)
        return false;

    std::set<juce::String> listed;
    for (const auto& pack : listedPacks)
        listed.insert (metadataKeyFor (pack.folder));

    // Collected first and removed later, as removing properties would disturb the loop over them.
    std::set<juce::String> gone;
    for (const auto& entry : entries->getProperties())
        if (listed.count (entry.name.toString()) == 0)
            gone.insert (entry.name.toString());

    // Being seen in one look is enough to keep a key. If the first look clears all candidates, the
    // second is skipped.
    for (int look = 0; look < 2 && ! gone.empty(); ++look)
    {
        const auto there = keysOfEverythingIn (presetsFolder);
        // Nothing has been removed yet at this point, so the metadata stays unchanged.
        if (! there)
            return false;
        for (const auto& key : *there)
            gone.erase (key);
    }

    for (const auto& key : gone)
        entries->removeProperty (key);
    return ! gone.empty();
}
} // namespace plain_preset_manager::presets
