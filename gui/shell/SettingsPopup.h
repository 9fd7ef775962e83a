#pragma once

#include "gui/toolkit/ActionButtonRow.h"
#include "gui/toolkit/Component.h"
#include "gui/toolkit/LinkRow.h"
#include "gui/toolkit/MultiButtonRow.h"
#include "gui/toolkit/OutlinePillButton.h"
#include "gui/toolkit/SignatureHueRow.h"
#include "gui/toolkit/SliderChipRow.h"
#include "gui/toolkit/UiTimer.h"

#include <functional>
#include <utility>

namespace vandrelith
{
/** The global settings panel that the header's gear opens: appearance (theme, signature colour),
    the spectrum's display options, the pitch source, the input/output lock for preset loads, the
    processing mode and the pitch lookahead, saving the visual preferences as defaults (a second
    click confirms), resetting everything, and three web links. Each row writes its UI property or
    parameter and follows it back when it changes elsewhere (undo, presets, automation). The
    processing mode and the lookahead stay locked while the host plays. */
class SettingsPopup : public Component,
                      private UiTimer
{
public:
    using ConfirmRequest = std::function<void (const juce::String& message, const juce::String& confirmLabel,
                                               const juce::String& cancelLabel, std::function<void()> onConfirm,
                                               std::function<void()> onCancel)>;

    SettingsPopup (Context& context, bool isStandalone);
    ~SettingsPopup() override;

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;
    void onParameterChanged (const juce::String& parameterID, float newValue) override;
    void themeChanged (Theme) override;
    void defineLayout() override;
    void uiStateChanged (const juce::Identifier& property) override;

    /** Whether the processing mode may change: the host counts as playing only while blocks arrive,
        so a last block more than 250 ms ago (on the wrapping millisecond counter) unlocks it. */
    static bool changesAllowed (bool hostPlaying, juce::uint32 lastBlockMillis, juce::uint32 nowMillis) noexcept;

    /** Enables the zero-latency row while changes are allowed, the lookahead row only in the
        pitch-tracked mode as well. */
    void updatePlaybackLockedRows();

    /** True while the signature hue strip is being dragged. */
    bool isColourDragging() const noexcept { return colourRow.dragging; }

    /** Keeps the colour row's callback silent (while the modal layer takes its snapshot). */
    void setColourNotificationsSuppressed (bool suppressed) noexcept { colourRow.suppressNotify = suppressed; }

    static constexpr const char* zeroLatencyWarning =
        "Warning: Zero Latency mode disables automatic pitch tracking. You'll need to set a manual frequency for each main "
        "effect, and pitch shifting is limited to -12 or -24 semitones.";
    static constexpr const char* savePreferencesText = "SAVE VISUAL PREFERENCES";
    static constexpr const char* confirmSaveText = "Confirm?";

    static constexpr float designWidth = 265.90695f;

    /** Asks the modal layer for a confirmation; set by the modal layer. */
    ConfirmRequest confirmRequest;

    // The parameters' latest values, applied on the popup's frame.
    bool pendingMidi = false, midiChanged = false, pendingZeroLatency = false, modeChanged = false;

    juce::Label titleLabel;
    float upperRuleY = 0.0f, lowerRuleY = 0.0f;

    MultiButtonRow themeRow;
    SignatureHueRow colourRow;
    MultiButtonRow tooltipsRow, freqInfoRow, displayFxGraphsRow, signalFlowRow, inOutLockRow, freqAnalysisRow, zeroLatencyRow;
    SliderChipRow lookaheadRow;
    LinkRow manualLink, latestVersionLink, suggestFeatureLink;
    OutlinePillButton savePreferencesButton;
    ActionButtonRow resetRow;

    const bool isStandalone;
    bool savePending = false;
    float designHeight = 414.05508f;

private:
    void parametersChanged() override;
    void timerCallback() override;

    void installRowFunctions();
    void applyThemeColours();
    void chooseProcessingMode (int index);
    void chooseSignatureColour (const juce::String& text);
    void applyDisplayGraphsRule();
    void setSavePending (bool pending);

    bool zeroLatencyInForce() const;
    juce::RangedAudioParameter* processingMode() const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SettingsPopup)
};
} // namespace vandrelith
