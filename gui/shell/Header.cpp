/*
 * Builds the editor's top strip and keeps it in step with the UI state, the preset library, the
 * undo manager and two parameters. Clicks mostly write UI-state properties, and uiStateChanged()
 * then brings the button highlights and the preset name up to date. Undo availability and the two
 * pitch modes are polled by a timer instead. Library callbacks may come from another thread, so
 * they defer the label refresh to the message thread. The cached midiMode and zeroLatencyMode
 * decide whether the pitch button works or merely explains itself.
 */
#include "gui/shell/Header.h"

#include "gui/shell/ParameterWrites.h"
#include "gui/toolkit/IconData.h"
#include "gui/toolkit/Icons.h"
#include "gui/toolkit/LookAndFeel.h"
#include "gui/toolkit/Tokens.h"
#include "presets/DisplayName.h"
#include "presets/browser/TextWidth.h"
#include "processor/PluginParameters.h"
#include "processor/UIState.h"

namespace vandrelith
{
namespace
{
constexpr int autoPitchSource = 4; // the pitch-detection page's source id

std::unique_ptr<juce::Drawable> keyboardIcon (juce::Colour c) { return Icons::load (IconData::keyboard_svg, IconData::keyboard_svgSize, c); }
std::unique_ptr<juce::Drawable> warningIcon (juce::Colour c) { return Icons::load (IconData::warning_svg, IconData::warning_svgSize, c); }

// Returns early when nothing changes, so that refreshing all the buttons together rebuilds just
// the icons whose state flipped.
void setButtonActive (NavIconButton& button, bool active)
{
    if (button.active == active)
        return;

    button.active = active;
    button.refreshIcon();
}

/** Where a floating note goes: the editor window itself. Inside a host the top-level component is the
    host wrapper's, which deletes its children when the editor closes; outside an editor (a view on
    its own) it is the view's own window. */
juce::Component* floatingNoteLayerFor (juce::Component& view)
{
    if (auto* editor = view.findParentComponentOfClass<juce::AudioProcessorEditor>())
        return editor;

    return view.getTopLevelComponent();
}

// The timer comes through here five times a second, so an unchanged state must cost nothing.
void setButtonEnabled (NavIconButton& button, bool enabled)
{
    if (button.enabled == enabled)
        return;

    button.enabled = enabled;
    button.updateVisualState();
}
} // namespace

Header::Header (Context& c, PresetManager& library)
    : Component (c),
      settingsButton (c.lookAndFeel, 14.75f, 0.85f),
      pitchButton (c.lookAndFeel, 17.75f, 0.85f),
      browserButton (c.lookAndFeel, 14.95f, 0.85f),
      saveButton (c.lookAndFeel, 11.4f, 0.85f),
      previousButton (c.lookAndFeel, 10.85f, 0.85f),
      nextButton (c.lookAndFeel, 10.85f, 0.85f),
      undoButton (c.lookAndFeel, 14.75f, 0.85f),
      redoButton (c.lookAndFeel, 14.75f, 0.85f),
      infoBox (c.lookAndFeel),
      presetManager (library)
{
    presetManager.addListener (this);
    productLogo.setEdgeIndent (0);
    makerLogo.setEdgeIndent (0);
    updateVandrelithLogo();
    updateZorvAudioLogo();
    makerLogo.onClick = [this] { setBypassParam (context, ! isBypassed (context)); };

    // A name stored in the UI state wins over the library's current preset, which is asked only
    // when the stored name is blank.
    rememberedName = storedPresetName();
    if (rememberedName.isEmpty())
        if (const auto* current = presetManager.getCurrentPreset())
            rememberPresetName (current->name);

    presetLabel.setText ("INIT", juce::dontSendNotification);
    presetLabel.setJustificationType (juce::Justification::centred);
    presetLabel.setColour (juce::Label::textColourId, lookAndFeel.getColours().iconColour);

    settingsButton.onClick = [this]
    { uiState.set (UIState::SETTINGS_MODAL_OPEN, ! static_cast<bool> (uiState.get (UIState::SETTINGS_MODAL_OPEN))); };
    pitchButton.onClick = [this]
    {
        // Toggles between source 4 and 0: with another source open, say 2, a click switches
        // straight to 4.
        const auto open = static_cast<int> (uiState.get (UIState::ACTIVE_SETTINGS_SOURCE)) == autoPitchSource;
        uiState.set (UIState::ACTIVE_SETTINGS_SOURCE, open ? 0 : autoPitchSource);
    };
    browserButton.onClick = [this]
    { uiState.set (UIState::PRESET_BROWSER_OPEN, ! static_cast<bool> (uiState.get (UIState::PRESET_BROWSER_OPEN))); };
    // Counts up rather than setting a flag: each click gives the property a different value, so a
    // repeated save is a change again without anyone resetting it.
    saveButton.onClick = [this] { uiState.set (UIState::SAVE_PRESET, static_cast<int> (uiState.get (UIState::SAVE_PRESET)) + 1); };
    previousButton.onClick = [this] { presetManager.loadPreviousPreset ({}); };
    nextButton.onClick = [this] { presetManager.loadNextPreset ({}); };
    undoButton.onClick = [this]
    {
        context.undoManager.undo();
        // Refreshed at once, as the timer could leave the old state showing for up to 200 ms.
        refreshUndoButtons();
    };
    redoButton.onClick = [this]
    {
        context.undoManager.redo();
        refreshUndoButtons();
    };

    presetLabel.setInterceptsMouseClicks (true, false);
    // The label's and the pitch button's mouse events also arrive in this class's own mouse
    // handlers, which tell them apart by eventComponent.
    presetLabel.addMouseListener (this, false);
    pitchButton.addMouseListener (this, false);

    setChildTooltip (settingsButton, "Open global settings");
    setChildTooltip (pitchButton, autoPitchText);
    setChildTooltip (makerLogo, "Bypass Vandrelith");
    setChildTooltip (browserButton, "Open preset browser");
    setChildTooltip (saveButton, "Save preset");
    setChildTooltip (previousButton, "Previous preset");
    setChildTooltip (nextButton, "Next preset");
    setChildTooltip (presetLabel, "Open preset browser");
    setChildTooltip (undoButton, "Undo");
    setChildTooltip (redoButton, "Redo");
    setChildClickable (presetLabel, 0.85f, 1.0f);
    setChildClickable (makerLogo, 1.0f, 0.85f);

    refreshUndoButtons();
    // The icons and the cached pitch modes must be in place before updateNavButtonStates(), which
    // reads those modes to decide the pitch button's highlight.
    setupNavIcons();
    updateNavButtonStates();
    updatePresetLabel();
    startTimerHz (5);
}

// The library is held by reference and does not belong to the header, so it has to forget this
// listener; a timer tick or a posted label update must not reach a destroyed header either.
Header::~Header()
{
    stopTimer();
    cancelPendingUpdate();
    presetManager.removeListener (this);
    presetLabel.removeMouseListener (this);
    pitchButton.removeMouseListener (this);
}

juce::String Header::storedPresetName() const
{
    return uiState.get (UIState::CURRENT_PRESET_NAME).toString().trim();
}

// The raw value counts as on above 0.5; a missing parameter reads as 0, that is, MIDI pitch off.
bool Header::midiPitchInForce() const
{
    return rawParameterValue (parameters, PluginParameters::Analysis::MIDI_INPUT.id.getParamID(), 0.0f) > 0.5f;
}

bool Header::zeroLatencyInForce() const
{
    // "processing_mode" 0 is "Zero-Latency"; a missing parameter counts as the normal mode.
    return rawParameterValue (hiddenParameters, PluginParameters::Settings::PROCESSING_MODE.id.getParamID(), 1.0f) < 0.5f;
}

// Sets the member before the property, so that a uiStateChanged() caused by the write finds the
// same name in both. A blank name is ignored and the old one stays.
void Header::rememberPresetName (const juce::String& name)
{
    const auto trimmed = name.trim();
    if (trimmed.isEmpty())
        return;

    rememberedName = trimmed;
    if (storedPresetName() != trimmed)
        uiState.set (UIState::CURRENT_PRESET_NAME, trimmed);
}

void Header::updatePresetLabel()
{
    auto name = rememberedName.isNotEmpty() ? rememberedName : storedPresetName();
    if (name.isEmpty())
        name = "INIT";

    // Shown as the browser shows names (one line, bounded, whatever the file holds), and cut to the
    // label's width so that the edit mark stays in sight.
    const auto shown = plain_preset_manager::presets::displayName (name).toUpperCase();
    const auto mark = juce::String (presetManager.isDirty() ? " *" : "");
    const auto textWidth = presetLabel.getBorderSize().subtractedFrom (presetLabel.getLocalBounds()).getWidth();

    // Before the first layout the label has no width to fit into, so the whole text is set;
    // resized() calls this again once there is one.
    presetLabel.setText (textWidth > 0 ? plain_preset_manager::gui::presets::fitLineWithEllipsis (presetLabel.getFont(), shown, (float) textWidth, mark) : shown + mark,
                         juce::dontSendNotification);
}

// Stores the modes that timerCallback() compares against, then switches icon, tooltip and note
// together. In the normal mode the note stays empty, which also keeps mouseEnter() from showing
// the box.
void Header::applyPitchDetectMode (bool midi, bool zeroLatency)
{
    midiMode = midi;
    zeroLatencyMode = zeroLatency;

    juce::String note;
    if (midi || zeroLatency)
    {
        note = midi ? midiPitchText : zeroLatencyText;
        pitchButton.iconFactory = midi ? keyboardIcon : warningIcon;
        pitchButton.active = false;
        pitchButton.displayOnly = true;
        setChildTooltip (pitchButton, note);
    }
    else
    {
        pitchButton.iconFactory = [] (juce::Colour colour) { return Icons::pitchDetectDrawable (colour); };
        pitchButton.displayOnly = false;
        setChildTooltip (pitchButton, autoPitchText);
    }

    pitchButton.updateVisualState();
    infoBox.setText (note);

    // The mode can return to normal while the mouse still rests on the button; without this the
    // outdated note would stay up until the mouse left.
    if (! pitchButton.displayOnly)
        infoBox.setVisible (false);
}

void Header::refreshUndoButtons()
{
    setButtonEnabled (undoButton, context.undoManager.canUndo());
    setButtonEnabled (redoButton, context.undoManager.canRedo());
}

// Polls the parameters and reapplies the pitch mode only when one differs from the cached pair, so
// a change shows within about 200 ms and an idle tick does not rebuild icons.
void Header::timerCallback()
{
    refreshUndoButtons();

    const auto midi = midiPitchInForce(), zeroLatency = zeroLatencyInForce();
    if (midi != midiMode || zeroLatency != zeroLatencyMode)
    {
        applyPitchDetectMode (midi, zeroLatency);
        updateNavButtonStates();
    }
}

void Header::updateNavButtonStates()
{
    setButtonActive (settingsButton, static_cast<bool> (uiState.get (UIState::SETTINGS_MODAL_OPEN)));
    // With MIDI pitch or zero latency on, the button stays unlit even while source 4 is the active
    // one.
    setButtonActive (pitchButton, ! midiMode && ! zeroLatencyMode
                                && static_cast<int> (uiState.get (UIState::ACTIVE_SETTINGS_SOURCE)) == autoPitchSource);
    setButtonActive (browserButton, static_cast<bool> (uiState.get (UIState::PRESET_BROWSER_OPEN)));
}

// Run at construction and again on each theme change, since the colours are copied into the
// buttons. The pitch button passes its current factory through the table unchanged;
// applyPitchDetectMode() at the end picks the one for the mode in force.
void Header::setupNavIcons()
{
    const auto& colours = lookAndFeel.getColours();

    const struct
    {
        NavIconButton& button;
        NavIconButton::IconFactory icon;
        bool arrow;
    } buttons[] = {
        { settingsButton, Icons::gear, false },
        { pitchButton, pitchButton.iconFactory, false },
        { browserButton, Icons::menu, false },
        { saveButton, Icons::save, false },
        { previousButton, Icons::arrowLeft, true },
        { nextButton, Icons::arrowRight, true },
        { undoButton, Icons::undo, false },
        { redoButton, Icons::redo, false },
    };

    for (const auto& entry : buttons)
    {
        entry.button.normalColour = entry.arrow ? colours.navArrowIdle() : colours.navIconIdle();
        entry.button.hoverColour = entry.arrow ? colours.navArrowHover() : colours.navIconHover();
        entry.button.iconFactory = entry.icon;
    }

    settingsButton.overlayFactory = [] (juce::Colour colour) { return Icons::gearRingDrawable (colour); };
    settingsButton.overlayScale = 1.47f;

    // A second loop, so that the settings button is updated with its ring overlay already set.
    for (const auto& entry : buttons)
        entry.button.updateVisualState();

    applyPitchDetectMode (midiPitchInForce(), zeroLatencyInForce());
}

void Header::updateVandrelithLogo()
{
    const auto light = lookAndFeel.getTheme() == 1;
    auto signature = lookAndFeel.getColours().signature;
    if (light)
        signature[48] = signature[48].brighter (0.18f);

    auto svg = juce::XmlDocument::parse (light ? juce::String::fromUTF8 (IconData::vandrelith_lighttheme_svg, IconData::vandrelith_lighttheme_svgSize)
                                               : juce::String::fromUTF8 (IconData::vandrelith_svg, IconData::vandrelith_svgSize));
    // If the SVG does not parse, the logo is cleared rather than left in the previous theme's
    // colours.
    if (svg == nullptr)
    {
        productLogo.setImages (nullptr);
        return;
    }

    // Each accent colour written in the SVG is swapped for a signature colour of the theme with
    // its own opacity; the third gets alpha 0 and so becomes fully transparent.
    Icons::replaceAccentHex (*svg, "2C65A5", signature[48].withAlpha (0.34f));
    Icons::replaceAccentHex (*svg, "A4E2ED", signature[32].withAlpha (0.83f));
    Icons::replaceAccentHex (*svg, "84B1C5", signature[4].withAlpha (0.0f));
    Icons::replaceAccentHex (*svg, "4D77D2", signature[4]);

    const auto drawable = juce::Drawable::createFromSVG (*svg);
    // DrawableButton keeps its own copy of the drawable, so the local one may go at the end of the
    // method.
    productLogo.setImages (drawable.get());
}

void Header::updateZorvAudioLogo()
{
    const auto logo = Icons::zorvAudioLogo (juce::Colour (lookAndFeel.getTheme() == 1 ? 0xFF4E5760 : 0xFFCCCCCC));
    makerLogo.setImages (logo.get());
}

void Header::themeChanged (Theme)
{
    presetLabel.setColour (juce::Label::textColourId, lookAndFeel.getColours().iconColour);
    updateVandrelithLogo();
    updateZorvAudioLogo();
    setupNavIcons();
    updateNavButtonStates();
    repaint();
}

void Header::defineLayout()
{
    layout.add (settingsButton, 0.0f, 0.0f, 27.75f, 39.0f);
    layout.add (pitchButton, 27.75f, 0.0f, 30.75f, 39.0f);
    layout.add (productLogo, 125.7f, 8.09f, 128.6f, 23.57f);
    layout.add (browserButton, 317.6f, 0.0f, 26.95f, 39.0f);
    layout.add (saveButton, 344.55002f, 0.0f, 23.4f, 39.0f);
    layout.add (presetLabel, 367.95f, 0.0f, 266.75006f, 39.0f);
    layout.add (previousButton, 634.7001f, 0.0f, 23.85f, 39.0f);
    layout.add (nextButton, 658.55005f, 0.0f, 23.85f, 39.0f);
    layout.add (makerLogo, 764.76f, 14.82f, 87.23f, 9.04f);
    layout.add (undoButton, 942.5f, 0.0f, 28.75f, 39.0f);
    layout.add (redoButton, 971.25f, 0.0f, 28.75f, 39.0f);
}

void Header::resized()
{
    Component::resized();
    // The label is refitted last, because where the name is cut depends on its font and its width.
    presetLabel.setFont (lookAndFeel.cachedFontForSpec (Tokens::Header::kPresetName));
    updatePresetLabel();
}

void Header::uiStateChanged (const juce::Identifier& property)
{
    if (property == UIState::SETTINGS_MODAL_OPEN.key || property == UIState::ACTIVE_SETTINGS_SOURCE.key
        || property == UIState::PRESET_BROWSER_OPEN.key)
    {
        updateNavButtonStates();
    }
    else if (property == UIState::CURRENT_PRESET_NAME.key)
    {
        // Unlike rememberPresetName(), this accepts a blank: clearing the property empties the
        // remembered name and the label falls back to "INIT".
        rememberedName = storedPresetName();
        updatePresetLabel();
    }
}

void Header::currentPresetChanged (const plain_preset_manager::presets::PresetInfo* preset)
{
    if (! juce::MessageManager::existsAndIsCurrentThread())
    {
        // Only the label can be refreshed later: the record may be gone by then.
        triggerAsyncUpdate();
        return;
    }

    // A null preset keeps the remembered name; the label is still redrawn because the edit mark
    // may have changed.
    if (preset != nullptr)
        rememberPresetName (preset->name);

    updatePresetLabel();
}

// The argument is ignored, as updatePresetLabel() asks the library itself. Several triggers from
// another thread before the update runs merge into one.
void Header::presetDirtyStateChanged (bool)
{
    if (juce::MessageManager::existsAndIsCurrentThread())
        updatePresetLabel();
    else
        triggerAsyncUpdate();
}

void Header::presetDatabaseChanged()
{
    presetDirtyStateChanged (false);
}

void Header::handleAsyncUpdate()
{
    updatePresetLabel();
}

// The floating note stands in for the tooltip bar, so it appears only for a display-only pitch
// button and while tooltips are off.
void Header::mouseEnter (const juce::MouseEvent& event)
{
    Component::mouseEnter (event);

    if (event.eventComponent != &pitchButton || ! pitchButton.displayOnly || infoBox.getText().isEmpty()
        || static_cast<bool> (uiState.get (UIState::SHOW_TOOLTIPS)))
        return;

    if (auto* layer = floatingNoteLayerFor (pitchButton); layer != nullptr && layer != &pitchButton)
        showInfoBox (*layer);
}

// The box is a child of the layer, not of the header, because it hangs below the strip, where a
// child of the header would be clipped.
void Header::showInfoBox (juce::Component& layer)
{
    if (infoBox.getParentComponent() != &layer)
        layer.addChildComponent (infoBox);

    const auto s = lookAndFeel.getUiScale();
    const auto note = infoBox.buildLayout (HoverInfoBox::layoutWidth * s);
    // 16 and 10 are twice the 8 and 5 unit insets of HoverInfoBox::paint(); change them together
    // or the text no longer fits its box.
    const auto width = juce::roundToInt (note.getWidth() + 16.0f * s);
    const auto height = juce::roundToInt (note.getHeight() + 10.0f * s);

    const auto button = layer.getLocalArea (&pitchButton, pitchButton.getLocalBounds());
    const auto margin = juce::roundToInt (8.0f * s);
    // Centres the note under the button but keeps it 8 units inside the layer: at scale 1, a 276
    // pixel note under a button centred at 43 would start at -95 and is moved to 8. The inner jmax
    // keeps the upper limit from falling below the lower when the note is wider than the layer.
    const auto x = juce::jlimit (margin, juce::jmax (margin, juce::roundToInt ((float) layer.getWidth() - 8.0f * s) - width),
                                 button.getCentreX() - width / 2);
    const auto y = button.getBottom() + juce::roundToInt (4.0f * s);

    infoBox.setBounds (x, y, width, height);
    infoBox.setVisible (true);
    infoBox.toFront (false);
}

void Header::mouseExit (const juce::MouseEvent& event)
{
    if (event.eventComponent == &pitchButton)
        infoBox.setVisible (false);

    Component::mouseExit (event);
}

void Header::mouseUp (const juce::MouseEvent& event)
{
    // mouseWasClicked() leaves out releases that end a drag, so only a real click toggles the
    // browser.
    if (event.eventComponent == &presetLabel && event.mouseWasClicked())
        uiState.set (UIState::PRESET_BROWSER_OPEN, ! static_cast<bool> (uiState.get (UIState::PRESET_BROWSER_OPEN)));
}

void Header::paint (juce::Graphics& g)
{
    const auto& colours = lookAndFeel.getColours();
    const auto s = lookAndFeel.getUiScale();

    g.fillAll (colours.headerBackground);

    g.setColour (colours.headerBottomRule);
    // The rule fills the strip's last 1.57 units (37.43 + 1.57 = 39), and the separators end where
    // it starts, so the two never overlap.
    g.fillRect (juce::Rectangle<float> (0.0f, 37.43f * s, (float) getWidth(), 1.57f * s));

    g.setColour (colours.headerSeparator);
    for (const auto x : { 27.75f, 58.5f, 317.6f, 344.55002f, 367.95f, 634.7001f, 658.55005f, 682.4f, 942.5f, 971.25f })
        g.fillRect (juce::Rectangle<float> (x * s, 0.0f, 1.57f * s, 37.43f * s));
}
} // namespace vandrelith
