#pragma once

#include <string>

/** The editor with a large preset library: a state restore while the editor is open (5,000 presets
    in 200 packs) and each search keystroke in the open browser over one pack of 20,000 presets.
    Each case writes its library into a data folder of its own under `dataRoot`; prints its rows. */
void printLibraryEditorRows (const std::string& plugin, const std::string& dataRoot);
