#pragma once

#include "gui/shell/HoverInfoBox.h"
#include "gui/toolkit/Component.h"
#include "gui/toolkit/NavIconButton.h"
#include "gui/toolkit/UiTimer.h"
#include "presets/PresetManager.h"

namespace vandrelith
{
/** The top strip of the editor: settings gear, pitch-detection button, product logo, preset browser
    and save buttons, the preset name (with " *" while the preset is edited), previous and next preset,
    the maker logo that toggles the bypass, and undo and redo. It reaches the rest of the editor only
    through UI-state properties, "out_bypass", the shared undo manager and the preset library. While MIDI
    pitch or the zero-latency mode is on, the pitch-detection button only shows why it is unavailable
    (in the tooltip bar, or in a floating note when tooltips are off). */
class Header : public Component,
               private UiTimer,
               private plain_preset_manager::presets::PresetManager::Listener,
               private juce::AsyncUpdater
{
public:
    using PresetManager = plain_preset_manager::presets::PresetManager;

    Header (Context& context, PresetManager& presetManager);
    ~Header() override;

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;
    void themeChanged (Theme) override;
    void defineLayout() override;
    void uiStateChanged (const juce::Identifier& property) override;

    /** Remembers a non-blank name and writes it into "currentPresetName" when that differs. */
    void rememberPresetName (const juce::String& name);

    /** The remembered name (or "currentPresetName", or "INIT") in upper case, " *" while dirty, on one
        line and cut with an ellipsis where it does not fit. */
    void updatePresetLabel();

    /** MIDI pitch wins over zero latency, which wins over the normal mode. */
    void applyPitchDetectMode (bool midi, bool zeroLatency);

    void updateNavButtonStates();
    void setupNavIcons();
    void updateVandrelithLogo();
    void updateZorvAudioLogo();

    static constexpr const char* midiPitchText = "Pitch is controlled by MIDI input - no calibration settings available";
    static constexpr const char* zeroLatencyText =
        "Zero Latency mode active - reduces sound quality, auto pitch tracking and calibration settings are unavailable";
    static constexpr const char* autoPitchText = "Auto pitch detection settings";

    juce::DrawableButton productLogo { "productLogo", juce::DrawableButton::ImageFitted };
    juce::DrawableButton makerLogo { "makerLogo", juce::DrawableButton::ImageFitted };
    juce::Label presetLabel;
    NavIconButton settingsButton, pitchButton, browserButton, saveButton, previousButton, nextButton, undoButton, redoButton;
    HoverInfoBox infoBox;

private:
    void timerCallback() override;
    void currentPresetChanged (const plain_preset_manager::presets::PresetInfo* preset) override;
    void presetDirtyStateChanged (bool) override;
    void presetDatabaseChanged() override;
    void handleAsyncUpdate() override;

    void refreshUndoButtons();
    void showInfoBox (juce::Component& layer);
    bool midiPitchInForce() const;
    bool zeroLatencyInForce() const;
    juce::String storedPresetName() const;

    PresetManager& presetManager;
    juce::String rememberedName;
    bool midiMode = false, zeroLatencyMode = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Header)
};
} // namespace vandrelith
