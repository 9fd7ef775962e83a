#pragma once

#include "gui/toolkit/HueTransform.h"
#include "processor/UIProperty.h"

#include <juce_data_structures/juce_data_structures.h>

#include <array>

namespace vandrelith
{
/** Everything the plug-in remembers that is not a parameter, in the "UIState" child of the main
    parameter tree's state. Read and written on the message thread only; listeners of `tree` hear
    every change synchronously on the writing thread. */
class UIState
{
public:
    static inline const juce::Identifier TREE_TYPE { "UIState" };

    // Flags in order: keptInState, undoable, globalDefault, excludedFromPresets.
    static inline const UIProperty THEME { "theme", 0, true, true, true, false };
    static inline const UIProperty FREQ_DISPLAY { "freqDisplay", 1, true, false, false, false };
    static inline const UIProperty SHOW_TOOLTIPS { "showTooltips", false, true, false, true, false };
    static inline const UIProperty ACTIVE_SETTINGS_SOURCE { "activeSettingsSource", 0 };
    static inline const UIProperty ACTIVE_SETTINGS_TAB { "activeSettingsTab", 0 };
    static inline const UIProperty SETTINGS_MODAL_OPEN { "settingsModalOpen", false };
    static inline const UIProperty BYPASS_MODAL_OPEN { "bypassModalOpen", false };
    static inline const UIProperty PRESET_BROWSER_OPEN { "presetBrowserOpen", false };
    static inline const UIProperty CURRENT_PRESET_PATH { "currentPresetPath", juce::String(), false, true, false, false };
    static inline const UIProperty CURRENT_PRESET_NAME { "currentPresetName", juce::String(), true, false, false, true };
    static inline const UIProperty TOOLTIP_TEXT { "tooltipText", juce::String() };
    static inline const UIProperty SHOW_AUDIO_SETTINGS { "showAudioSettings", 0 };
    static inline const UIProperty SAVE_PRESET { "savePreset", 0 };
    static inline const UIProperty SAVE_DEFAULT { "saveDefault", 0 };
    static inline const UIProperty HOVERED_SOURCE { "hoveredSource", 0 };
    static inline const UIProperty MIX_BAND_PREVIEW { "mixBandPreview", false };
    static inline const UIProperty MIX_HPF_PREVIEW { "mixHpfPreview", false };
    static inline const UIProperty SHOW_GENERIC_EDITOR { "showGenericEditor", 0 };
    static inline const UIProperty RESET_TO_DEFAULT { "resetToDefault", 0 };
    static inline const UIProperty EDITOR_WIDTH { "editorWidth", 1000, true, false, true, true };
    static inline const UIProperty EDITOR_HEIGHT { "editorHeight", 681, true, false, true, true };
    static inline const UIProperty SUBLAYER_PITCH_FINE_TUNE { "sublayerPitchFineTune", false, true, true, false, false };
    static inline const UIProperty RESONANCE_PITCH_FINE_TUNE { "resonancePitchFineTune", false, true, true, false, false };
    static inline const UIProperty BELLBOOST_PITCH_FINE_TUNE { "bellboostPitchFineTune", false, true, true, false, false };
    static inline const UIProperty SPECTRUM_ZOOM { "spectrumZoom", false, true, false, false, true };
    static inline const UIProperty SPECTRUM_EFFECTS_ON_HOVER { "spectrumEffectsOnHover", true, true, false, true, false };
    static inline const UIProperty SPECTRUM_PANEL_PREVIEW { "spectrumPanelPreview", true, true, false, true, false };
    static inline const UIProperty SPECTRUM_CURVE_SMOOTHING { "spectrumCurveSmoothing", true, true, false, true, false };
    static inline const UIProperty SPECTRUM_CURVE_SMOOTHING_SPEED { "spectrumCurveSmoothingSpeed", 1, true, false, true, false };
    static inline const UIProperty SPECTRUM_FREQ_INFO_MODE { "spectrumFreqInfoMode", 1, true, false, true, false };
    static inline const UIProperty SPECTRUM_SIGNAL_FLOW { "spectrumSignalFlow", false, true, false, true, false };
    static inline const UIProperty SIGNATURE_COLOUR { "signatureColour", HueTransform::argbToHexString (HueTransform::defaultSignatureArgb),
                                                      true, false, true, false };
    static inline const UIProperty IN_OUT_LOCK { "inOutLock", true, true, false, true, true };

    static constexpr size_t numProperties = 33;

    /** What a UI property may hold to travel in a state chunk or a preset: a value of at most
        maximumValueBytes as text, a name of at most maximumNameLength; of the properties no
        descriptor names (a later version's, kept so that they survive a round trip), at most
        maximumUnknownProperties. So every chunk the plug-in writes stays far below what it reads. */
    static constexpr size_t maximumValueBytes = 1024;
    static constexpr int maximumNameLength = 64;
    static constexpr int maximumUnknownProperties = 16;

    /** A name of ASCII letters, digits and underscores, not starting with a digit, of at most
        maximumNameLength; a value that is no object, array or function, whose text (or binary
        data, as base64) is at most maximumValueBytes and holds only characters XML allows. */
    static bool isStorable (const juce::Identifier& name, const juce::var& value);

    /** A descriptor names the property. */
    static bool isDescribed (const juce::Identifier& name);

    /** Of `incoming`, in order, the properties that a UI state holding `held` may take: the storable
        ones, and of those no descriptor names only the ones `held` has already or that keep it
        within maximumUnknownProperties. Every restore, preset load and save goes through it. */
    static juce::NamedValueSet acceptable (const juce::NamedValueSet& incoming, const juce::NamedValueSet& held);

    /** The tree's properties, in order. */
    static juce::NamedValueSet propertiesOf (const juce::ValueTree& tree);

    /** The descriptors in their fixed order; every walk over the properties uses it. */
    static const std::array<const UIProperty*, numProperties>& allProperties();

    /** The "UIState" child of the main state, created with every default (without undo) and
        appended as its last child when the state has none. */
    static juce::ValueTree createDefaultTree (juce::ValueTree& mainState);

    /** Removes from a copy of the tree every described property that the state chunk does not keep.
        Properties no descriptor names are left alone. */
    static void removePropertiesNotInChunk (juce::ValueTree& uiStateTree);

    /** Removes every described property that presets neither store nor apply. */
    static void removePropertiesNotInPresets (juce::ValueTree& uiStateTree);

    /** Attaches to (or creates) the "UIState" child of the main state. */
    UIState (juce::ValueTree& mainState, juce::UndoManager* undoManagerToUse);

    /** The stored value, or the descriptor's default when the tree lacks it. */
    juce::var get (const UIProperty& property) const;

    /** Through the undo manager only when the property is undoable. */
    void set (const UIProperty& property, const juce::var& value);

    bool getSpectrumCurveSmoothingEnabled() const;

    /** 0 fast, 1 normal, 2 slow; stored values outside are limited to that range. */
    int getSpectrumCurveSmoothingSpeedIndex() const;

    juce::ValueTree tree;
    juce::UndoManager* undoManager = nullptr;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UIState)
};
} // namespace vandrelith
