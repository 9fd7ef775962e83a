/*
 * Fills the settings panel from the UI state and the parameters, writes the user's choices back,
 * and follows changes made elsewhere. Row callbacks write UI-state properties or, for MIDI input
 * and processing mode, parameters as gestures. Outside changes return through uiStateChanged,
 * through onParameterChanged followed by parametersChanged, and through themeChanged. Reset,
 * saving preferences and audio settings are requested by raising a counter in the UI state, not by
 * calling the code that does the work. A timer keeps the rows that playback locks up to date.
 */
#include "gui/shell/SettingsPopup.h"

#include "gui/shell/ParameterWrites.h"
#include "gui/toolkit/HueTransform.h"
#include "gui/toolkit/LookAndFeel.h"
#include "gui/toolkit/ThemePrefsIO.h"
#include "gui/toolkit/Tokens.h"
#include "gui/toolkit/WebLinks.h"
#include "processor/AudioDataBridge.h"
#include "processor/PluginParameters.h"
#include "processor/UIState.h"

namespace vandrelith
{
namespace
{
const juce::String midiInputId = PluginParameters::Analysis::MIDI_INPUT.id.getParamID();
const juce::String processingModeId = PluginParameters::Settings::PROCESSING_MODE.id.getParamID();
const juce::String lookaheadId = PluginParameters::Analysis::LOOKAHEAD.id.getParamID();

constexpr int settingsAutoPitchSource = 4; // the pitch-detection page's source id
constexpr juce::uint32 settingsLegacySignatureArgb = 0xFF96EFFF;

/** Selects the option for a stored flag: 0 ("On") when it is true. */
int onOffIndex (bool on) { return on ? 0 : 1; }

/** The stored signature colour in normal form, with the colour of older versions replaced. */
juce::String currentSignatureHex (const UIState& uiState)
{
    // Compared as a parsed colour, not as text. Only the value shown is replaced: nothing is
    // written back to the UI state here.
    const auto hex = ThemePrefsIO::storedSignatureHex (uiState);
    return HueTransform::parseHexToArgb (hex) == settingsLegacySignatureArgb ? HueTransform::argbToHexString (HueTransform::defaultSignatureArgb)
                                                                      : hex;
}
} // namespace

SettingsPopup::SettingsPopup (Context& c, bool standalone)
    : Component (c),
      themeRow ("Theme", { "Dark", "Light" }, c.lookAndFeel),
      colourRow ("Color", c.lookAndFeel),
      tooltipsRow ("Show Tooltips", { "On", "Off" }, c.lookAndFeel),
      freqInfoRow ("Freq Info", { "Mouse", "Pinned" }, c.lookAndFeel),
      displayFxGraphsRow ("Display FX Graphs", { "On", "Off" }, c.lookAndFeel),
      signalFlowRow ("Signal Flow", { "On", "Off" }, c.lookAndFeel),
      inOutLockRow ("In/Out Lock", { "On", "Off" }, c.lookAndFeel),
      freqAnalysisRow ("Freq Analysis", { "Auto", "MIDI" }, c.lookAndFeel),
      zeroLatencyRow ("Zero Latency Mode", { "On", "Off" }, c.lookAndFeel),
      lookaheadRow ("Lookahead", c.lookAndFeel),
      manualLink ("Get Manual", c.lookAndFeel),
      latestVersionLink ("Get Latest Version", c.lookAndFeel),
      suggestFeatureLink ("Suggest Feature", c.lookAndFeel),
      savePreferencesButton (savePreferencesText, c.lookAndFeel),
      resetRow (c.lookAndFeel),
      isStandalone (standalone)
{
    resetRow.secondaryButton.setButtonText ("Audio Settings...");
    resetRow.primaryButton.setButtonText ("RESET ALL TO DEFAULT");

    manualLink.url = juce::URL (WebLinks::manual);
    latestVersionLink.url = juce::URL (WebLinks::downloads);
    suggestFeatureLink.url = juce::URL (WebLinks::feedback);

    titleLabel.setText ("Settings", juce::dontSendNotification);
    titleLabel.setText (titleLabel.getText().toUpperCase(), juce::dontSendNotification);
    titleLabel.setJustificationType (juce::Justification::centred);
    // Presses on the title fall through to the popup behind it.
    titleLabel.setInterceptsMouseClicks (false, false);
    // Listens to nested children as well, so mouseDown can cancel a pending save wherever in the
    // popup the press lands.
    addMouseListener (this, true);

    // The rows take their stored values before installRowFunctions connects them, so filling the
    // panel cannot write anything back or start an undo step.
    themeRow.select (static_cast<int> (uiState.get (UIState::THEME)) > 0 ? 1 : 0);
    colourRow.setHex (currentSignatureHex (uiState), juce::dontSendNotification);
    tooltipsRow.select (onOffIndex (static_cast<bool> (uiState.get (UIState::SHOW_TOOLTIPS))));
    freqInfoRow.select (static_cast<int> (uiState.get (UIState::SPECTRUM_FREQ_INFO_MODE)) == 1 ? 1 : 0);
    applyDisplayGraphsRule();
    signalFlowRow.select (onOffIndex (static_cast<bool> (uiState.get (UIState::SPECTRUM_SIGNAL_FLOW))));
    inOutLockRow.select (onOffIndex (static_cast<bool> (uiState.get (UIState::IN_OUT_LOCK))));
    freqAnalysisRow.select (rawParameterValue (parameters, midiInputId, 0.0f) > 0.5f ? 1 : 0);
    zeroLatencyRow.select (zeroLatencyInForce() ? 0 : 1);
    installRowFunctions();

    setChildTooltip (themeRow, "Switch between dark or light background color");
    setChildTooltip (colourRow, "Move slider to set interface accent color");
    setChildTooltip (tooltipsRow, "Engage or disengage tooltips");
    setChildTooltip (freqInfoRow, "Display frequency information at cursor or top left fixed position");
    setChildTooltip (displayFxGraphsRow, "Show effect graph overlays on the spectrum during hover-over");
    setChildTooltip (signalFlowRow, "Show a chart of Vandrelith's DSP signal flow in the spectrum area");
    setChildTooltip (freqAnalysisRow, "Switch from automatic pitch tracking to MIDI mode to control the pitch tracking with an "
                                      "external MIDI signal");
    setChildTooltip (inOutLockRow, "Keep the current Input and Output levels when loading presets");
    setChildTooltip (zeroLatencyRow, "Engage zero latency mode (not allowed during playback)");
    setChildTooltip (lookaheadRow, "Set lookahead for the pitch tracker (not allowed during playback)");
    setChildTooltip (savePreferencesButton, "Save current visual preferences as default for new Vandrelith instances");
    setChildTooltip (resetRow.primaryButton, "Initialize the plugin, and all parameters, to the default state");

    lookaheadRow.setComponentID (lookaheadId);
    lookaheadRow.slider.setComponentID (lookaheadId);
    // Lookahead lives in the hidden tree; when it is missing there, the row is still laid out but
    // its slider gets no attachment.
    if (hiddenParameters.getParameter (lookaheadId) != nullptr)
        lookaheadRow.attachment = std::make_unique<FrameSliderAttachment> (hiddenParameters, lookaheadId, lookaheadRow.slider);

    // Changes of these two ids reach the rows through onParameterChanged, which ignores other ids.
    registerParameter (midiInputId);
    registerHiddenParameter (processingModeId);

    updatePlaybackLockedRows();
    // With zero latency in force the first option reads "Manual" instead of "Auto";
    // parametersChanged keeps the label in step afterwards.
    freqAnalysisRow.setButtonLabel (0, zeroLatencyInForce() ? "Manual" : "Auto");

    if (isStandalone)
    {
        resetRow.setHasSecondary (true);
        // The raised count is the request: the editor opens the dialog when it sees a number above
        // the last one it knew, such as 3 after 2.
        resetRow.secondaryButton.onClick = [this]
        { uiState.set (UIState::SHOW_AUDIO_SETTINGS, static_cast<int> (uiState.get (UIState::SHOW_AUDIO_SETTINGS)) + 1); };
    }
    // The reset button shares its row in the stand-alone application, so its text is made smaller
    // there.
    resetRow.primaryButton.fontScale = isStandalone ? 0.88f : 1.0f;

    // Saving takes two clicks: the first arms the button and changes its text, the second disarms
    // it and raises the counter that asks for the save.
    savePreferencesButton.onClick = [this]
    {
        if (! savePending)
        {
            setSavePending (true);
            return;
        }

        setSavePending (false);
        uiState.set (UIState::SAVE_DEFAULT, static_cast<int> (uiState.get (UIState::SAVE_DEFAULT)) + 1);
    };

    resetRow.primaryButton.onClick = [this]
    {
        // The popup is marked closed before the new transaction begins, so this write cannot
        // become part of the reset's undo step.
        uiState.set (UIState::SETTINGS_MODAL_OPEN, false);
        context.undoManager.beginNewTransaction(); // the reset is one undo step of its own
        // A value tree reports a property only when its value changes, so a press raises the
        // count, for example from 4 to 5. The editor's listener answers by running
        // resetToDefaults.
        uiState.set (UIState::RESET_TO_DEFAULT, static_cast<int> (uiState.get (UIState::RESET_TO_DEFAULT)) + 1);
    };

    defineLayout();
    applyThemeColours();
    // The playback values are atomics that announce no change, so they are polled, every 50 ms.
    startTimerHz (20);
}

SettingsPopup::~SettingsPopup()
{
    removeMouseListener (this);
    stopTimer();
}

// Connects the rows to what they write. In the On/Off rows index 0 means on, so the handlers store
// index == 0, the inverse of onOffIndex: choosing "Off" gives index 1 and stores false.
void SettingsPopup::installRowFunctions()
{
    themeRow.onSelectionChanged = [this] (int index)
    {
        // Keeps the theme change from being undone together with the edit before it.
        context.undoManager.beginNewTransaction();
        uiState.set (UIState::THEME, index);
    };
    // Holds a safe pointer, so a call that arrives after the popup is destroyed does nothing.
    colourRow.onHexChanged = [safe = SafePointer<SettingsPopup> (this)] (const juce::String& text)
    {
        if (auto* popup = safe.getComponent())
            popup->chooseSignatureColour (text);
    };
    tooltipsRow.onSelectionChanged = [this] (int index) { uiState.set (UIState::SHOW_TOOLTIPS, index == 0); };
    freqInfoRow.onSelectionChanged = [this] (int index) { uiState.set (UIState::SPECTRUM_FREQ_INFO_MODE, index); };
    // One row stands for two flags, so both are written. applyDisplayGraphsRule shows "On" only
    // when both are true; a state in which they differ reads as "Off".
    displayFxGraphsRow.onSelectionChanged = [this] (int index)
    {
        uiState.set (UIState::SPECTRUM_EFFECTS_ON_HOVER, index == 0);
        uiState.set (UIState::SPECTRUM_PANEL_PREVIEW, index == 0);
    };
    signalFlowRow.onSelectionChanged = [this] (int index) { uiState.set (UIState::SPECTRUM_SIGNAL_FLOW, index == 0); };
    inOutLockRow.onSelectionChanged = [this] (int index) { uiState.set (UIState::IN_OUT_LOCK, index == 0); };
    freqAnalysisRow.onSelectionChanged = [this] (int index)
    {
        // The gesture helper opens no transaction, so one is begun here.
        context.undoManager.beginNewTransaction();
        setParameterAsGesture (parameters.getParameter (midiInputId), index == 1 ? 1.0f : 0.0f);
    };
    zeroLatencyRow.onSelectionChanged = [safe = SafePointer<SettingsPopup> (this)] (int index)
    {
        if (auto* popup = safe.getComponent())
            popup->chooseProcessingMode (index);
    };
}

juce::RangedAudioParameter* SettingsPopup::processingMode() const
{
    return hiddenParameters.getParameter (processingModeId);
}

// Zero latency is the low end of the parameter. If the parameter is missing, the fallback of 1
// reads as not in force, so lookahead is not disabled on its account.
bool SettingsPopup::zeroLatencyInForce() const
{
    return rawParameterValue (hiddenParameters, processingModeId, 1.0f) < 0.5f;
}

// Decides whether the latency settings may change now. The playing flag alone would keep them
// locked if blocks stopped arriving while it was set, so a last block more than 250 ms old also
// unlocks them. With now at 1300, a block at 1000 allows changes and one at 1100 does not. A stamp
// of 0 never counts as old.
bool SettingsPopup::changesAllowed (bool hostPlaying, juce::uint32 lastBlockMillis, juce::uint32 nowMillis) noexcept
{
    if (! hostPlaying)
        return true;

    // Differences on the wrapping counter, read as signed: a block stamped just after "now" was read
    // is recent, not four billion milliseconds old.
    const auto sinceLastBlock = static_cast<juce::int32> (nowMillis - lastBlockMillis);
    // Across the counter's wrap the difference still holds: now at 5 and a block at 4294967290
    // give 11. A block stamped 2 ms after now gives -2, which is not above 250 and so counts as
    // recent.
    return lastBlockMillis != 0 && sinceLastBlock > 250;
}

void SettingsPopup::updatePlaybackLockedRows()
{
    // The two atomics are read one after the other and may belong to different blocks; the next
    // timer tick reads them afresh.
    const auto& audio = context.audioData;
    const auto allowed = changesAllowed (audio.hostPlaying.load (std::memory_order_relaxed),
                                         audio.lastBlockMillis.load (std::memory_order_relaxed),
                                         juce::Time::getMillisecondCounter());

    zeroLatencyRow.setEnabled (allowed);
    // Lookahead depends on the mode as well as on playback, so this method must also run after a
    // mode change.
    lookaheadRow.setEnabled (allowed && ! zeroLatencyInForce());
}

// Handles a choice in the zero latency row. Switching off is written at once; switching on first
// goes through confirmRequest, if one is set, and is written only when that is accepted.
void SettingsPopup::chooseProcessingMode (int index)
{
    auto* mode = processingMode();
    if (mode == nullptr)
        return;

    // Checked again at the click, because the row's enabled state can be a timer tick old.
    const auto& audio = context.audioData;
    if (! changesAllowed (audio.hostPlaying.load (std::memory_order_relaxed), audio.lastBlockMillis.load (std::memory_order_relaxed),
                          juce::Time::getMillisecondCounter()))
    {
        // Puts the row back to the mode in force, since the refused choice changed nothing.
        zeroLatencyRow.select (zeroLatencyInForce() ? 0 : 1);
        return;
    }

    // Looks the parameter up again when it runs, which may be long after the click if a
    // confirmation comes between; a null result is ignored by setParameterAsGesture.
    const auto writeMode = [this] (bool zeroLatency)
    {
        context.undoManager.beginNewTransaction();
        setParameterAsGesture (processingMode(), zeroLatency ? 0.0f : 1.0f);
    };

    if (index == 1)
    {
        writeMode (false);
        return;
    }

    // Already on: asking again would confirm nothing and add an empty undo step.
    if (zeroLatencyInForce())
        return;

    // The popup may be gone by the time the question is answered, so the safe pointer is tested
    // before any member is touched.
    auto enable = [this, writeMode, safe = SafePointer<SettingsPopup> (this)]
    {
        if (safe == nullptr)
            return;

        // If the pitch-detection page is the active source, it is replaced by source 0 before the
        // mode changes, so it does not stay active in zero latency mode.
        if (static_cast<int> (uiState.get (UIState::ACTIVE_SETTINGS_SOURCE)) == settingsAutoPitchSource)
            uiState.set (UIState::ACTIVE_SETTINGS_SOURCE, 0);

        writeMode (true);
    };

    // With no confirmation handler set, the change goes ahead unasked.
    if (! confirmRequest)
    {
        enable();
        return;
    }

    // Cancelling selects "Off", which is the right value to return to: the early return above has
    // ruled out that zero latency was in force when the question was put.
    confirmRequest (zeroLatencyWarning, "Enable", "Cancel", std::move (enable), [safe = SafePointer<SettingsPopup> (this)]
                    {
                        if (auto* popup = safe.getComponent())
                            popup->zeroLatencyRow.select (1);
                    });
}

void SettingsPopup::chooseSignatureColour (const juce::String& text)
{
    // Parsed and formatted again, so that the comparison with the stored colour is between two hex
    // strings of the same form.
    const auto hex = HueTransform::argbToHexString (HueTransform::parseHexToArgb (text));
    const auto storedTheme = static_cast<int> (uiState.get (UIState::THEME));
    // Only 0 and 1 count as known: a stored 2 becomes 0, differs from what is stored, and is
    // therefore written along with the colour.
    const auto knownTheme = storedTheme == 1 ? 1 : 0;

    if (storedTheme != knownTheme)
        context.undoManager.beginNewTransaction(); // the theme is written too: an undo step of its own

    // The two flags say whether theme and colour differ from what is stored; with a stored theme
    // of 1 and an unchanged colour both are false.
    ThemePrefsIO::applyAppearancePrefs (uiState, knownTheme, hex, storedTheme != knownTheme, ThemePrefsIO::storedSignatureHex (uiState) != hex);
}

void SettingsPopup::applyDisplayGraphsRule()
{
    const auto on = static_cast<bool> (uiState.get (UIState::SPECTRUM_EFFECTS_ON_HOVER))
                 && static_cast<bool> (uiState.get (UIState::SPECTRUM_PANEL_PREVIEW));
    displayFxGraphsRow.select (onOffIndex (on));
}

// Changes flag and text together, as the text is what tells the user that the next click saves.
void SettingsPopup::setSavePending (bool pending)
{
    savePending = pending;
    savePreferencesButton.setButtonText (pending ? confirmSaveText : savePreferencesText);
}

// Only notes the latest value and raises a flag; the rows are touched in parametersChanged.
// Several changes in between collapse into one update with the last value.
void SettingsPopup::onParameterChanged (const juce::String& parameterID, float newValue)
{
    if (parameterID == midiInputId)
    {
        pendingMidi = newValue > 0.5f;
        midiChanged = true;
    }
    else if (parameterID == processingModeId)
    {
        pendingZeroLatency = newValue < 0.5f;
        modeChanged = true;
    }
}

void SettingsPopup::parametersChanged()
{
    if (std::exchange (midiChanged, false))
        freqAnalysisRow.select (pendingMidi ? 1 : 0);

    // The mode also decides the option's label and whether lookahead is enabled, so both follow at
    // once and not on the next timer tick. A new value of 0 selects "On", shows "Manual" and
    // disables lookahead.
    if (std::exchange (modeChanged, false))
    {
        const auto zeroLatency = pendingZeroLatency;
        zeroLatencyRow.select (zeroLatency ? 0 : 1);
        freqAnalysisRow.setButtonLabel (0, zeroLatency ? "Manual" : "Auto");
        updatePlaybackLockedRows();
    }
}

void SettingsPopup::timerCallback()
{
    updatePlaybackLockedRows();
}

// Brings the rows in line with UI-state changes made outside them. MIDI input and processing mode
// are absent because they are parameters, and the signature colour arrives through themeChanged.
void SettingsPopup::uiStateChanged (const juce::Identifier& property)
{
    if (property == UIState::THEME.key)
        themeRow.select (static_cast<int> (uiState.get (UIState::THEME)) > 0 ? 1 : 0);
    else if (property == UIState::SHOW_TOOLTIPS.key)
        tooltipsRow.select (onOffIndex (static_cast<bool> (uiState.get (UIState::SHOW_TOOLTIPS))));
    else if (property == UIState::SPECTRUM_FREQ_INFO_MODE.key)
        freqInfoRow.select (static_cast<int> (uiState.get (UIState::SPECTRUM_FREQ_INFO_MODE)) == 1 ? 1 : 0);
    else if (property == UIState::SPECTRUM_EFFECTS_ON_HOVER.key || property == UIState::SPECTRUM_PANEL_PREVIEW.key)
        applyDisplayGraphsRule();
    else if (property == UIState::SPECTRUM_SIGNAL_FLOW.key)
        signalFlowRow.select (onOffIndex (static_cast<bool> (uiState.get (UIState::SPECTRUM_SIGNAL_FLOW))));
    else if (property == UIState::IN_OUT_LOCK.key)
        inOutLockRow.select (onOffIndex (static_cast<bool> (uiState.get (UIState::IN_OUT_LOCK))));
}

void SettingsPopup::themeChanged (Theme newTheme)
{
    applyThemeColours();
    themeRow.select (newTheme == Theme::light ? 1 : 0);

    // During a drag the row itself is the source of the colour; setting it back from the stored
    // value could move the slider under the pointer.
    if (! colourRow.dragging)
        colourRow.setHex (HueTransform::argbToHexString (lookAndFeel.getPrefs().signatureArgb), juce::dontSendNotification);

    repaint();
}

void SettingsPopup::applyThemeColours()
{
    const auto& colours = lookAndFeel.getColours();

    titleLabel.setColour (juce::Label::textColourId, colours.textPrimary);

    // The list type is spelled out because the rows are of several classes, from which a braced
    // list cannot deduce a common pointer type.
    for (auto* row : std::initializer_list<SettingsRow*> { &themeRow, &colourRow, &tooltipsRow, &freqInfoRow, &displayFxGraphsRow,
                                                            &signalFlowRow, &inOutLockRow, &freqAnalysisRow, &zeroLatencyRow,
                                                            &lookaheadRow })
        row->updateColours (colours);

    for (auto* link : { &manualLink, &latestVersionLink, &suggestFeatureLink })
    {
        link->colour = colours.textPrimary;
        link->repaint();
    }

    for (auto* button : { &savePreferencesButton, &resetRow.secondaryButton, &resetRow.primaryButton })
    {
        button->textColour = colours.controlAccent;
        button->outlineColour = colours.controlAccent.withMultipliedAlpha (0.4f);
        button->hoverFillColour = colours.controlAccent;
        button->repaint();
    }

    // Save and reset are flagged as accented; the audio settings button is not.
    for (auto* button : { &savePreferencesButton, &resetRow.primaryButton })
    {
        button->accentColour = colours.rowLabel;
        button->accented = true;
    }
}

void SettingsPopup::defineLayout()
{
    // A second call would add the same components to the layout again.
    if (! layout.items.isEmpty())
        return;

    // Positions are in unscaled design units. Rows follow each other every 20.89 units, which
    // leaves about 1.9 between rows 18.99 high; a row added in between means shifting everything
    // below it, including the rules and the design height.
    constexpr float x = 15.194682f, width = 235.51758f, rowHeight = 18.993353f, buttonHeight = 17.094017f, linkHeight = 24.691359f;

    layout.add (titleLabel, x, 11.396011f, width, rowHeight);
    layout.add (themeRow, x, 36.08737f, width, rowHeight);
    layout.add (colourRow, x, 56.98006f, width, rowHeight);
    layout.add (tooltipsRow, x, 77.87275f, width, rowHeight);
    layout.add (freqInfoRow, x, 98.76544f, width, rowHeight);
    layout.add (displayFxGraphsRow, x, 119.65813f, width, rowHeight);
    layout.add (signalFlowRow, x, 140.55081f, width, rowHeight);
    layout.add (freqAnalysisRow, x, 161.4435f, width, rowHeight);
    layout.add (inOutLockRow, x, 182.33618f, width, rowHeight);
    layout.add (zeroLatencyRow, x, 203.22887f, width, rowHeight);
    layout.add (lookaheadRow, x, 224.12155f, width, rowHeight);
    layout.add (savePreferencesButton, x, 260.20892f, width, buttonHeight);
    layout.add (resetRow, x, 286.79962f, width, buttonHeight);
    layout.add (manualLink, x, 330.4843f, width, linkHeight);
    layout.add (latestVersionLink, x, 357.075f, width, linkHeight);
    layout.add (suggestFeatureLink, x, 383.6657f, width, linkHeight);

    // Both rules lie about 11.4 units above the item that follows: 260.21 - 248.81 for the save
    // button and 330.48 - 319.09 for the manual link. They are separate from the layout items, so
    // they must be moved by hand with them.
    upperRuleY = 248.81291f;
    lowerRuleY = 319.08832f;
    designHeight = 414.05508f;
}

void SettingsPopup::resized()
{
    // Fetched at each layout, because the title needs the font for the current UI scale and a
    // changed scale empties the font cache.
    titleLabel.setFont (lookAndFeel.cachedFontForSpec (Tokens::Typography::kSettingsTitle));
    Component::resized();
}

void SettingsPopup::mouseDown (const juce::MouseEvent& event)
{
    if (! savePending)
        return;

    // A press on the save button comes before its click. Disarming here would make the second
    // click arm the button again, and the save would never be requested.
    if (event.eventComponent == &savePreferencesButton || savePreferencesButton.isParentOf (event.eventComponent))
        return;

    setSavePending (false);
}

void SettingsPopup::paint (juce::Graphics& g)
{
    const auto& colours = lookAndFeel.getColours();
    const auto s = lookAndFeel.getUiScale();
    const auto bounds = getLocalBounds().toFloat();

    g.setColour (colours.panelFill);
    // The half-pixel inset keeps the one-pixel stroke inside the popup: at a width of 300 the path
    // runs from 0.5 to 299.5 and the stroke covers 0 to 300. The lower limit of 0 guards against
    // negative sizes while the popup is empty.
    g.drawRoundedRectangle (bounds.getX() + 0.5f, bounds.getY() + 0.5f, juce::jmax (0.0f, bounds.getWidth() - 1.0f),
                            juce::jmax (0.0f, bounds.getHeight() - 1.0f), 10.0f * s, 1.0f);

    g.setColour (colours.hairline);
    // The rules run from the left margin to the right edge of the design width, and stay at least
    // one pixel thick when the scale is below 1. A position of 0 or less draws nothing.
    for (const auto ruleY : { upperRuleY, lowerRuleY })
        if (ruleY > 0.0f)
            g.fillRect (juce::Rectangle<float> (15.194682f * s, ruleY * s, (designWidth - 15.194682f) * s, juce::jmax (s, 1.0f)));
}
} // namespace vandrelith
