#pragma once

#include <juce_core/juce_core.h>

#include <set>

/** Every path below the folder, relative to it, hidden ones included and links as links (never
    followed): what a task left behind, or took away, shows against the paths there before it. */
inline std::set<juce::String> pathsBelow (const juce::File& folder)
{
    std::set<juce::String> paths;
    for (const auto& entry : juce::RangedDirectoryIterator (folder, true, "*", juce::File::findFilesAndDirectories,
                                                            juce::File::FollowSymlinks::no))
        paths.insert (entry.getFile().getRelativePathFrom (folder));
    return paths;
}
