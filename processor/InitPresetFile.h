#pragma once

#include "presets/FileFailure.h"
#include "presets/PresetTypes.h"

#include <juce_data_structures/juce_data_structures.h>

namespace vandrelith
{
/** The INIT preset: every parameter at its default, written into the settings folder at every start
    so that "reset to default" is an ordinary preset load. */
struct InitPresetFile
{
    static inline const juce::String presetId { "vandrelith-init-reset-to-default" };
    static inline const juce::Identifier initPresetProperty { "initPreset" };

    /** settings folder / (INIT name + extension). */
    static juce::File fileFor (const plain_preset_manager::presets::PresetLibraryOptions& options);

    /** The typed preset document around the state, which gets "initPreset" = true. */
    static juce::var createDocument (const plain_preset_manager::presets::PresetLibraryOptions& options,
                                     const juce::ValueTree& presetState);

    /** Creates the settings folder and replaces the file, whole or not at all. A failure is logged,
        never thrown, and the answer names its cause (none when the file was written). */
    static plain_preset_manager::presets::FileFailure write (const plain_preset_manager::presets::PresetLibraryOptions& options,
                                                             const juce::ValueTree& presetState);
};
} // namespace vandrelith
