#pragma once

#include "presets/FileFailure.h"

#include <juce_data_structures/juce_data_structures.h>

namespace vandrelith
{
/** The machine-wide UI defaults (theme, colour, editor size, display options, in/out lock) in one
    XML file that every instance shares: read into the UI-state tree at start, written again on the
    "saveDefault" request and read back on "resetToDefault". Message thread only; instances share
    the file without locking and the last save wins. */
class GlobalSettings : public juce::ValueTree::Listener
{
public:
    static inline const juce::Identifier TREE_TYPE { "VandrelithSettings" };

    /** Writes the file from the tree when it is missing, reads it back, then follows the requests. */
    GlobalSettings (juce::File settingsFile, juce::ValueTree uiStateTree);
    ~GlobalSettings() override;

    /** Writes every global-default property the tree has, whole or not at all: on failure the old
        file stays, and the answer names why. */
    plain_preset_manager::presets::FileFailure saveDefaults() const;

    /** Sets the tree's global-default properties to the file's values; a missing file, or one the
        XML guard refuses (broken, nested absurdly deep, with a declaration), changes nothing. */
    void loadDefaults();

    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;

    const juce::File& getFile() const noexcept { return file; }

private:
    juce::File file;
    juce::ValueTree uiState;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GlobalSettings)
};
} // namespace vandrelith
