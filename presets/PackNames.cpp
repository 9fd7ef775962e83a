/*
 * Maps a pack name to a folder by listing the presets folder anew on each call and comparing
 * trimmed names, so an answer can go stale once the disk changes.
 */
#include "presets/PackNames.h"

#include "presets/FolderEntries.h"

namespace plain_preset_manager::presets
{
juce::String PackNames::key (const juce::String& name)
{
    auto end = name.length();
    while (end > 0 && (juce::CharacterFunctions::isWhitespace (name[end - 1]) || name[end - 1] == '.'))
        --end;
    // A name of dots alone, such as "...", stays whole, so it never shares a key with "..".
    return end == 0 ? name : name.substring (0, end);
}

juce::File PackNames::folderFor (const juce::File& presetsFolder, const juce::String& name)
{
    const auto exact = presetsFolder.getChildFile (name);
    const auto entries = FolderEntries::list (presetsFolder, OpenFolder::Links::follow);
    // A failed listing gives the same result as no match.
    if (! entries)
        return exact;

    const auto wanted = key (name);
    juce::String first;
    for (const auto& entry : *entries)
    {
        // Hidden folders are staging copies the scan never lists.
        if (! entry.name || entry.name->startsWithChar ('.'))
            continue;
        if (entry.kind != FolderEntry::Kind::folder
            && ! (entry.kind == FolderEntry::Kind::link && presetsFolder.getChildFile (*entry.name).isDirectory()))
            continue;
        // Case counts here, and an exact name wins even after a trimmed match: with "Pack." and
        // "Pack" present, "Pack" yields "Pack".
        if (*entry.name == name)
            return exact;
        // The first in name order, so that every call picks the same one.
        if (key (*entry.name) == wanted && (first.isEmpty() || *entry.name < first))
            first = *entry.name;
    }
    return first.isEmpty() ? exact : presetsFolder.getChildFile (first);
}
} // namespace plain_preset_manager::presets
