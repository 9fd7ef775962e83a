/*
 * Keeps the popups, overlays and spectrum curves of the editor in step with the stored UI state
 * and the bypass parameter. A click or callback writes a property, uiStateChanged() picks its
 * branch, and the work ends in updateOverlayBounds() for place and z-order or in
 * updateOverlayState() for curves and plot width. The open flags must agree with what is shown, so
 * closing the browser writes its flag too, and a popup is dismissed for a cleared flag only while
 * it is the active one. Flags left from an earlier editor wait until resized() has given the view
 * a size.
 */
#include "gui/shell/MainView.h"

#include "gui/shell/ParameterWrites.h"
#include "gui/toolkit/HueTransform.h"
#include "gui/toolkit/Layout.h"
#include "gui/toolkit/LookAndFeel.h"
#include "gui/toolkit/ThemePrefsIO.h"
#include "processor/AudioDataBridge.h"
#include "processor/PluginParameters.h"
#include "processor/UIState.h"

namespace vandrelith
{
namespace
{
const juce::String bypassId = PluginParameters::Mix::BYPASS.id.getParamID();

const char* const polyphonyMessage =
    "Polyphonic Signal Detected\n\n"
    "Vandrelith's pitch detection is optimized for monophonic sources like bass, vocals or drum hits. Polyphonic input "
    "may make pitch tracking unstable. If needed, use MIDI mode to control pitch manually.";

// The signature colour of early versions, shown as today's default.
constexpr juce::uint32 legacySignatureArgb = 0xFF96EFFF;
} // namespace

MainView::MainView (Context& c, PresetManager& library, bool isStandalone)
    : Component (c),
      header (c, library),
      spectrum (c),
      mixer (c),
      tooltipBar (c),
      tweakOverlay (c),
      presetManager (library),
      presetBrowser (library),
      modalHandler (c, isStandalone)
{
    setOpaque (false);
    // Cached for updateTooltipBarVisibility(); the SHOW_TOOLTIPS branch of uiStateChanged() keeps
    // it current.
    showTooltipsCache = static_cast<bool> (uiState.get (UIState::SHOW_TOOLTIPS));
    tweakOverlay.setVisible (false);
    presetBrowser.setVisible (false);
    browserBackdrop.setVisible (false);
    tooltipBar.setVisible (false);
    modalHandler.setVisible (false);
    registerParameter (bypassId);

    // The plot's width moves along with the overlay, so both animations start together.
    // updateOverlayState() leaves the width alone until the overlay has settled.
    tweakOverlay.onShowStart = [this] { spectrum.beginOverlayOpenAnimation(); };
    tweakOverlay.onHideStart = [this] { spectrum.beginOverlayCloseAnimation(); };
    tweakOverlay.onHidden = [this]
    {
        // With the overlay gone and no page open, settledForSnap() holds, so the plot can snap to
        // its full width and the tooltip bar can take its wide form.
        updateOverlayState();
        updateOverlayBounds();
    };

    spectrum.onPlotHoverChanged = [this] (bool hovered)
    {
        plotHovered = hovered;
        updateOverlayState();
    };
    spectrum.onPolyphonyWarningShown = [this] { showPolyphonyWarning(); };
    spectrum.onPolyphonyWarningHidden = [this] { hidePolyphonyWarning(); };

    presetBrowser.onPresetDoubleClicked = [this] (const plain_preset_manager::presets::PresetInfo&)
    {
        // Clearing the flag starts the ordinary closing; the instant close after it cuts the
        // backdrop's fade short.
        uiState.set (UIState::PRESET_BROWSER_OPEN, false);
        closePresetBrowserInstant();
    };
    // The stored name is what revealCurrentPresetInBrowser() falls back on when the preset manager
    // has no current preset.
    presetBrowser.onPresetSelected = [this] (const plain_preset_manager::presets::PresetInfo& preset)
    { uiState.set (UIState::CURRENT_PRESET_NAME, preset.name); };
    // Writes just the flag: uiStateChanged() then hides the browser and lets the backdrop fade,
    // which the double click above skips.
    presetBrowser.onCloseRequested = [this] (const plain_preset_manager::presets::PresetInfo*)
    { uiState.set (UIState::PRESET_BROWSER_OPEN, false); };

    browserBackdrop.onMouseDown = [this] { uiState.set (UIState::PRESET_BROWSER_OPEN, false); };

    updateOverlayState();
}

MainView::~MainView()
{
    // Goes first, so no state change reaches this view while it is being taken apart.
    uiState.tree.removeListener (this);

    // These callbacks capture this view, while the components holding them are members that are
    // destroyed after this body. Emptied here, they can't call into a view that is half gone.
    tweakOverlay.onShowStart = nullptr;
    tweakOverlay.onHideStart = nullptr;
    tweakOverlay.onHidden = nullptr;
    spectrum.onPlotHoverChanged = nullptr;
    spectrum.onPolyphonyWarningShown = nullptr;
    spectrum.onPolyphonyWarningHidden = nullptr;
    presetBrowser.onPresetDoubleClicked = nullptr;
    presetBrowser.onPresetSelected = nullptr;
    presetBrowser.onCloseRequested = nullptr;
    browserBackdrop.onMouseDown = nullptr;

    removeAllChildren();
}

// Runs from the first resized(), while the layout has no items. The three panels get fixed places
// on the grid; the overlays are plain children, placed by updateOverlayBounds(), resized() or the
// modal layer itself.
void MainView::defineLayout()
{
    layout.add (header, 0.0f, 0.0f, 1000.0f, headerHeight);
    layout.add (spectrum, 0.0f, headerHeight, 1000.0f, spectrumHeight);
    layout.add (mixer, 0.0f, mixerTop, 1000.0f, mixerHeight);

    // Added from back to front, so the browser starts above its backdrop. addChildComponent()
    // leaves them hidden until something opens them.
    for (auto* overlay : std::initializer_list<juce::Component*> { &tooltipBar, &modalHandler, &tweakOverlay, &browserBackdrop,
                                                                  &presetBrowser })
        addChildComponent (overlay);

    updateTooltipBarVisibility();
}

SourceId MainView::activeSource() const
{
    return static_cast<SourceId> (static_cast<int> (uiState.get (UIState::ACTIVE_SETTINGS_SOURCE)));
}

// The order counts: the panels come first because the overlay bounds are read from the spectrum's,
// and the stored open flags come last because the popups and the browser need the sizes set before
// them.
void MainView::resized()
{
    const auto s = lookAndFeel.getUiScale();

    if (layout.items.isEmpty())
        defineLayout();
    layout.apply (s);

    updateOverlayBounds();

    // Brings the overlay to the stored page when the two differ, as in an editor reopened with a
    // page open. The bounds are worked out again because the bar's width depends on whether the
    // overlay shows.
    if (activeSource() != tweakOverlay.getSource())
    {
        tweakOverlay.setSource (activeSource());
        updateOverlayBounds();
    }

    // The popup can't be shown while the view has no size, so a bypass that was already on is
    // caught up with here.
    syncBypassModalToParameter();

    // The browser keeps its own fixed size and is scaled by a transform, then centred. At scale 1
    // the factor is 0.6, so it covers 764.4 x 639.6 of the 1000 x 681 view and starts at x 117.8,
    // y 20.7.
    presetBrowser.setBounds (0, 0, browserWidth, browserHeight);
    const auto browserFactor = browserScale * s;
    presetBrowser.setTransform (juce::AffineTransform::scale (browserFactor)
                                    .translated (((float) getWidth() - (float) browserWidth * browserFactor) * 0.5f,
                                                 ((float) getHeight() - (float) browserHeight * browserFactor) * 0.5f));

    // Starts below the header, which stays unblurred and clickable beside the browser. The height
    // is held at zero when the view is shorter than the header.
    const auto headerPixels = Layout::toPixels (headerHeight, s);
    browserBackdrop.setBounds (0, headerPixels, getWidth(), juce::jmax (0, getHeight() - headerPixels));

    // A hidden layer needs no bounds: whoever shows it sets them first.
    if (modalHandler.isVisible())
        modalHandler.setBounds (getLocalBounds());

    applyStoredOpenFlags();
}

void MainView::applyStoredOpenFlags()
{
    // With no size yet, the flags wait for a later resized().
    if (openFlagsApplied || getWidth() <= 0 || getHeight() <= 0)
        return;

    // Set even when no flag is on: from now on the flags act through uiStateChanged(), and a later
    // resize must not open anything again.
    openFlagsApplied = true;

    // An editor reopened with a popup or the browser open shows it again (the bypass popup follows
    // its parameter above).
    if (static_cast<bool> (uiState.get (UIState::PRESET_BROWSER_OPEN)))
        openPresetBrowser();
    else if (static_cast<bool> (uiState.get (UIState::SETTINGS_MODAL_OPEN)) && modalHandler.activeModal == ModalId::none)
    {
        // Reached only if the browser's flag is off and no popup is up, so a bypass popup shown by
        // the sync in resized() keeps the settings closed.
        modalHandler.show (ModalId::settings, *this, true);
        updateOverlayBounds();
    }
}

void MainView::parametersChanged()
{
    // Once a frame, however often automation switched the bypass since the last one.
    syncBypassModalToParameter();
}

// Works in two steps, with the parameter as the authority. If the host switches the bypass on
// while the flag is false, the first step writes the flag and uiStateChanged() opens the popup. If
// flag and parameter already agree, the second step compares them with the popup really shown.
void MainView::syncBypassModalToParameter()
{
    const auto bypassed = isBypassed (context);
    const auto open = static_cast<bool> (uiState.get (UIState::BYPASS_MODAL_OPEN));

    if (bypassed != open)
    {
        // Returns at once, because the change of the flag does the showing or dismissing.
        uiState.set (UIState::BYPASS_MODAL_OPEN, bypassed);
        return;
    }

    if (bypassed && modalHandler.activeModal != ModalId::bypass && getWidth() > 0 && getHeight() > 0)
    {
        // Flag and parameter are both on but the popup is missing, for example because the flag
        // changed while the view had no size. The false below keeps show() from writing a
        // parameter that is already on.
        closePresetBrowserInstant();
        modalHandler.show (ModalId::bypass, *this, false);
        updateOverlayBounds();
    }
    else if (! bypassed && modalHandler.activeModal == ModalId::bypass)
    {
        // False, because the parameter is off already and must not be written again.
        modalHandler.dismiss (false);
        updateOverlayBounds();
    }
}

void MainView::uiStateChanged (const juce::Identifier& property)
{
    // A popup closes the browser only when it opens: a popup that closes because the browser opens
    // must leave the browser's flag alone.
    if (property == UIState::SETTINGS_MODAL_OPEN.key)
    {
        // Clearing the flag dismisses the popup only if the settings are still the active one.
        // When the bypass popup replaces the settings, show() clears this flag itself, and without
        // the test that would take the new bypass popup down.
        if (static_cast<bool> (uiState.get (UIState::SETTINGS_MODAL_OPEN)))
        {
            closePresetBrowserInstant();
            // The last argument matters to the bypass popup alone.
            modalHandler.show (ModalId::settings, *this, true);
        }
        else if (modalHandler.activeModal == ModalId::settings)
            modalHandler.dismiss (true);
        updateOverlayBounds();
    }
    else if (property == UIState::BYPASS_MODAL_OPEN.key)
    {
        if (static_cast<bool> (uiState.get (UIState::BYPASS_MODAL_OPEN)))
        {
            closePresetBrowserInstant();
            // Without a size the popup is left out; resized() shows it later through
            // syncBypassModalToParameter().
            if (getWidth() > 0 && getHeight() > 0)
                modalHandler.show (ModalId::bypass, *this, false);
        }
        else if (modalHandler.activeModal == ModalId::bypass)
            modalHandler.dismiss (false);
        updateOverlayBounds();
    }
    else if (property == UIState::ACTIVE_SETTINGS_SOURCE.key)
    {
        updateOverlayState();
        updateOverlayBounds();
    }
    else if (property == UIState::HOVERED_SOURCE.key)
    {
        // Kept even while the panel preview is off; updateOverlayState() ignores it then.
        hoveredSourceCache = static_cast<SourceId> (static_cast<int> (uiState.get (UIState::HOVERED_SOURCE)));
        updateOverlayState();
    }
    else if (property == UIState::SPECTRUM_EFFECTS_ON_HOVER.key || property == UIState::SPECTRUM_PANEL_PREVIEW.key)
    {
        updateOverlayState();
    }
    else if (property == UIState::PRESET_BROWSER_OPEN.key)
    {
        if (static_cast<bool> (uiState.get (UIState::PRESET_BROWSER_OPEN)))
            openPresetBrowser();
        else
            hidePresetBrowser();
    }
    else if (property == UIState::SAVE_PRESET.key)
    {
        // The property's value isn't read: its change alone is the request. The flag opens the
        // browser through the branch above, and the save view then shows in it.
        uiState.set (UIState::PRESET_BROWSER_OPEN, true);
        presetBrowser.showSaveView();
    }
    else if (property == UIState::SHOW_TOOLTIPS.key)
    {
        // Visibility comes before the bounds, since updateOverlayBounds() takes the popup and
        // spectrum insets from whether the bar is visible.
        showTooltipsCache = static_cast<bool> (uiState.get (UIState::SHOW_TOOLTIPS));
        updateTooltipBarVisibility();
        updateOverlayBounds();
    }
    else if (property == UIState::SPECTRUM_SIGNAL_FLOW.key)
    {
        updateTooltipBarVisibility();
        updateOverlayBounds();
    }
    else if (property == UIState::TOOLTIP_TEXT.key)
    {
        // The bar's height is asked for again with the new text, and the insets below it follow.
        updateOverlayBounds();
    }
}

// Any popup goes first, including a lone question, which leaves activeModal at none but the layer
// visible. Dismissing the bypass popup this way also switches the bypass off.
void MainView::openPresetBrowser()
{
    if (modalHandler.activeModal != ModalId::none || modalHandler.isVisible())
        modalHandler.dismiss (true);

    browserBackdrop.setTint (lookAndFeel.getColours().modalScrim);
    // Backdrop first, browser last: each is raised above what came before, and only the browser
    // takes the keyboard focus.
    browserBackdrop.toFront (false);
    browserBackdrop.open (&presetBrowser, this);
    // Selected while the browser is still hidden, so it appears with the right preset in view.
    revealCurrentPresetInBrowser();
    presetBrowser.setVisible (true);
    presetBrowser.toFront (true);
}

void MainView::hidePresetBrowser()
{
    presetBrowser.setVisible (false);
    browserBackdrop.close();
}

void MainView::updateTooltipBarVisibility()
{
    tooltipBar.setVisible (showTooltipsCache && ! static_cast<bool> (uiState.get (UIState::SPECTRUM_SIGNAL_FLOW)));
}

void MainView::closePresetBrowserInstant()
{
    // Written only if still set. That change already runs hidePresetBrowser(), and the steps below
    // then finish without its fade; they also cover a browser whose flag was cleared beforehand.
    if (static_cast<bool> (uiState.get (UIState::PRESET_BROWSER_OPEN)))
        uiState.set (UIState::PRESET_BROWSER_OPEN, false);

    presetBrowser.setVisible (false);

    // No fade: the backdrop goes with the browser.
    browserBackdrop.closeNow();
}

// Works downwards from the overlay: its top places the tooltip bar, the bar's bottom gives the
// modal inset, and the bar's height gives the spectrum's top inset.
void MainView::updateOverlayBounds()
{
    const auto s = lookAndFeel.getUiScale();
    const auto spectrumBounds = spectrum.getBounds();

    tweakOverlay.setBounds (spectrumBounds.getX() + Layout::toPixels (overlayLeft, s), spectrumBounds.getY(),
                            Layout::toPixels (TweakOverlay::designWidth, s), Layout::toPixels (TweakOverlay::designHeight, s));

    // The bar keeps to the left of the overlay until the overlay has gone.
    const auto pageOpen = activeSource() != SourceId::None;
    // While a page closes, pageOpen is already false but the overlay still shows, so the bar keeps
    // its narrow width. The height depends on pageOpen alone and changes at once.
    const auto overlayShowing = tweakOverlay.isVisible() || tweakOverlay.isAnimating();
    const auto barWidth = Layout::toPixels (pageOpen || overlayShowing ? TooltipBar::narrowWidth : TooltipBar::fullWidth, s);
    const auto barHeight = pageOpen ? TooltipBar::narrowHeight : (s > 0.0f ? tooltipBar.heightInUnits() : TooltipBar::minimumHeight);
    tooltipBar.setBounds (0, tweakOverlay.getY(), barWidth, Layout::toPixels (barHeight, s));

    const auto barShown = tooltipBar.isVisible();
    // In pixels, with -1 meaning no bar, so that the settings popup takes its default place. At
    // scale 1, a bar 30 pixels high starting at y 39 gives 39 + 30 + 4 = 73.
    const auto inset = barShown ? tooltipBar.getBottom() + Layout::toPixels (4.0f, s) : -1;
    if (inset != modalHandler.modalInset)
        modalHandler.setModalInset (inset);

    const auto topInset = barShown ? (float) tooltipBar.getHeight() : 0.0f;
    if (! juce::approximatelyEqual (topInset, spectrum.topInset))
    {
        // Stored in any case, but repainted only while a readout or the polyphony warning is on
        // the plot. The readout holds its own copy of the inset, which must move too.
        spectrum.topInset = topInset;
        if (spectrum.readoutValid)
        {
            spectrum.readoutTopInset = topInset;
            spectrum.repaint();
        }
        else if (spectrum.polyphonyWarningShown)
        {
            spectrum.repaint();
        }
    }

    // Raises only the topmost group: the modal layer, else the browser over its backdrop, else the
    // overlay and then the bar. Raising a lower group as well would put it over the popup.
    if (modalHandler.isVisible())
    {
        modalHandler.toFront (true);
    }
    else if (presetBrowser.isVisible())
    {
        browserBackdrop.toFront (false);
        presetBrowser.toFront (true);
    }
    else
    {
        if (tweakOverlay.isVisible())
            tweakOverlay.toFront (false);
        if (tooltipBar.isVisible())
            tooltipBar.toFront (false);
    }
}

// With a page open the overlay must be visible and at rest; with none it must be gone. While it
// slides out the source is already None but the overlay still visible, so the answer is false.
bool MainView::settledForSnap (SourceId active) const
{
    if (active != SourceId::None)
        return tweakOverlay.isVisible() && ! tweakOverlay.isAnimating();
    return ! tweakOverlay.isVisible();
}

// The curves are switched on each call, but the plot's width is touched only once the overlay has
// settled.
void MainView::updateOverlayState()
{
    const auto a = activeSource();
    const auto previewOn = static_cast<bool> (uiState.get (UIState::SPECTRUM_PANEL_PREVIEW));
    const auto hovered = previewOn ? hoveredSourceCache : SourceId::None;
    spectrum.activeSource = static_cast<int> (a);

    const auto shows = [a, hovered] (SourceId id) { return a == id || hovered == id; };
    // Hovering the plot shows all three curves at once; otherwise a curve shows for its open page
    // or its hovered panel.
    if (plotHovered && static_cast<bool> (uiState.get (UIState::SPECTRUM_EFFECTS_ON_HOVER)))
    {
        spectrum.bellBoostCurve.setActive (true);
        spectrum.resonanceCurve.setActive (true);
        spectrum.bandPassCurve.setActive (true);
    }
    else
    {
        spectrum.bandPassCurve.setActive (shows (SourceId::SubLayer));
        spectrum.resonanceCurve.setActive (shows (SourceId::Resonance));
        spectrum.bellBoostCurve.setActive (shows (SourceId::RootBoost));
    }

    // The Output page shows both mix curves, and a preview flag can show either one without it.
    spectrum.bandEqCurve.setActive (spectrum.mixBandPreview || a == SourceId::Output);
    spectrum.hpfCurve.active = spectrum.mixHpfPreview || a == SourceId::Output;

    if (! settledForSnap (a))
        return; // the overlay's animation drives the plot width

    spectrum.stopPlotWidthAnimation();

    const auto narrow = a != SourceId::None;
    const auto s = lookAndFeel.getUiScale();
    const auto fullWidth = (float) spectrum.getWidth();
    // The narrow width scales with the editor but is capped at the spectrum's own width.
    const auto target = narrow ? juce::jmin (fullWidth, Spectrum::narrowPlotWidth * s) : fullWidth;

    // Width and page already match, so new drawings are enough and the plot bounds stay as they
    // are.
    if (spectrum.pageOpen == narrow && juce::approximatelyEqual (spectrum.plotWidth, target))
    {
        spectrum.refreshDrawings();
        spectrum.repaint();
        return;
    }

    // Spectrum and grid hold separate copies of this flag; both are set before the plot is laid
    // out again.
    spectrum.pageOpen = narrow;
    spectrum.grid.pageOpen = narrow;
    spectrum.applyPlotBounds (-1.0f);
    spectrum.layoutZoomButton();
    spectrum.repaint();
}

// Tries the manager's current preset first, then the stored name, then the first pack if it is
// called INIT.
void MainView::revealCurrentPresetInBrowser()
{
    if (const auto* current = presetManager.getCurrentPreset())
    {
        const auto& packs = presetManager.getPacks();
        // An index outside the pack list gives an empty folder instead of reading past the end.
        const auto packFolder = juce::isPositiveAndBelow (current->packIndex, (int) packs.size())
                                    ? packs[(size_t) current->packIndex].folder.getFullPathName()
                                    : juce::String();
        presetBrowser.revealPresetReference (current->presetId, current->file.getFullPathName(), packFolder);
        return;
    }

    // Trimmed, so a name of spaces counts as none. Names match without regard to case and the
    // first hit in pack order wins. With no name, the first preset of a leading pack called "Init"
    // is taken.
    const auto name = uiState.get (UIState::CURRENT_PRESET_NAME).toString().trim();
    const auto& packs = presetManager.getPacks();

    for (const auto& pack : packs)
    {
        for (const auto& preset : pack.presets)
        {
            const auto matches = name.isNotEmpty() ? preset.name.equalsIgnoreCase (name)
                                                   : (&pack == &packs.front() && pack.name.equalsIgnoreCase ("INIT"));
            if (matches)
            {
                presetBrowser.revealPresetReference (preset.presetId, preset.file.getFullPathName(), pack.folder.getFullPathName());
                return;
            }
        }

        if (name.isEmpty())
            break; // only the first pack can hold the INIT preset
    }

    presetBrowser.revealPresetReference ({}, {}, {});
}

// Prepares the modal layer by hand because showConfirm() doesn't show the layer, size it or set
// its backdrop source. activeModal stays as it is, so a popup already open remains under the
// question.
void MainView::showPolyphonyWarning()
{
    if (polyphonyConfirmShowing)
        return;

    closePresetBrowserInstant();
    polyphonyConfirmShowing = true;

    modalHandler.backdropSource = this;
    modalHandler.setBounds (getLocalBounds());
    modalHandler.setVisible (true);
    modalHandler.toFront (true);

    auto& audioData = context.audioData;
    // The empty cancel label leaves a single button. Both answers clear the flag so the warning
    // can come again, but only "Proceed" records the dismissal. Relaxed order is enough, as no
    // other data is handed over with that value.
    polyphonyQuestion = modalHandler.showConfirm (
        polyphonyMessage, "Proceed", {},
        [this, &audioData]
        {
            polyphonyConfirmShowing = false;
            audioData.polyphonyWarningDismissed.store (true, std::memory_order_relaxed);
        },
        [this] { polyphonyConfirmShowing = false; });
}

void MainView::hidePolyphonyWarning()
{
    // Only this dialog goes: whatever popup lies under it stays.
    if (! polyphonyConfirmShowing)
        return;

    polyphonyConfirmShowing = false;
    // The number names this question: if another has replaced it, withdrawConfirm() does nothing.
    modalHandler.withdrawConfirm (polyphonyQuestion);
}

void MainView::refreshAppearance()
{
    // The writes back to the UI state below may lead here again; a nested call returns at once.
    if (refreshingAppearance)
        return;

    const juce::ScopedValueSetter<bool> guard (refreshingAppearance, true);
    // Keeps the settings popup from taking its picture while some views still have the old
    // colours.
    modalHandler.captureSuspended = true;

    const auto storedTheme = static_cast<int> (uiState.get (UIState::THEME));
    // Any stored value but 1 becomes 0, and the corrected value is written back below.
    const auto normalisedTheme = storedTheme == 1 ? 1 : 0;
    const auto storedHex = ThemePrefsIO::storedSignatureHex (uiState);
    auto argb = HueTransform::parseHexToArgb (storedHex);
    if (argb == legacySignatureArgb)
        argb = HueTransform::defaultSignatureArgb;

    // Goes before setTheme(), because the views read their new colours from the look-and-feel when
    // they are told of the theme.
    lookAndFeel.applyPrefs ({ normalisedTheme, argb });

    const auto newHex = HueTransform::argbToHexString (argb);
    const auto themeDiffers = storedTheme != normalisedTheme;
    // Compares the text, not the colour, so a stored spelling that differs from
    // argbToHexString()'s is rewritten as well.
    const auto colourDiffers = storedHex != newHex;
    if (themeDiffers || colourDiffers)
        ThemePrefsIO::applyAppearancePrefs (uiState, normalisedTheme, newHex, themeDiffers, colourDiffers);

    setTheme (static_cast<Theme> (normalisedTheme));

    const auto frequencyDisplay = static_cast<int> (uiState.get (UIState::FREQ_DISPLAY)) == 1;
    if (frequencyDisplay != getFreqDisplayMode())
        setFreqDisplayMode (frequencyDisplay);

    modalHandler.captureSuspended = false;
    if (modalHandler.isVisible() && modalHandler.activeModal == ModalId::settings)
        modalHandler.repaint();

    // The backdrops keep a blur of the editor as it looked: every view has its new colours now.
    browserBackdrop.refresh();
    modalHandler.backdrop.refresh();
}

void MainView::paintOverChildren (juce::Graphics&)
{
    frameMeter.frameEnded(); // everything of the editor's window has been painted
}

void MainView::themeChanged (Theme)
{
    browserBackdrop.setTint (lookAndFeel.getColours().modalScrim);
    repaint();
}
} // namespace vandrelith
