#pragma once

#include "gui/mixer/Mixer.h"
#include "gui/shell/Header.h"
#include "gui/shell/ModalHandler.h"
#include "gui/shell/TooltipBar.h"
#include "gui/spectrum/Spectrum.h"
#include "gui/toolkit/BlurBackdrop.h"
#include "gui/toolkit/Component.h"
#include "gui/toolkit/FrameMeter.h"
#include "gui/toolkit/SourceId.h"
#include "gui/tweak/TweakOverlay.h"
#include "presets/browser/PresetBrowserComponent.h"

namespace vandrelith
{
/** The root view of the editor: header, spectrum and mixer on the 1000 x 681 grid, and above them
    the tooltip bar, the calibration overlay, the preset browser on its blurred backdrop and the modal
    layer. Siblings never call each other: they write UI-state properties, and this view turns those
    into overlays, z-order and bounds. It also keeps the bypass popup in step with "out_bypass",
    chooses the response curves the spectrum shows, narrows the spectrum's plot while a calibration
    page is open and shows the polyphony warning. Message thread only, apart from the parameter
    callback, which only marks the next frame. */
class MainView : public Component
{
public:
    using PresetManager = plain_preset_manager::presets::PresetManager;
    using PresetBrowser = plain_preset_manager::gui::presets::PresetBrowserComponent;

    // The three panels in design units; their heights add up to 681.
    static constexpr float headerHeight = 39.0f;
    static constexpr float spectrumHeight = 264.04184f;
    static constexpr float mixerTop = headerHeight + spectrumHeight;
    static constexpr float mixerHeight = 377.95816f;

    // The calibration overlay covers the right of the spectrum, reaching 6.08 units beyond the view.
    static constexpr float overlayLeft = 616.1359f;

    // The browser lays itself out in 1274 x 1066 of its own units, shown at 0.6 design units each.
    static constexpr int browserWidth = 1274, browserHeight = 1066;
    static constexpr float browserScale = 0.6f;

    MainView (Context& context, PresetManager& presetManager, bool isStandalone);
    ~MainView() override;

    void resized() override;
    void themeChanged (Theme) override;
    void defineLayout() override;
    void uiStateChanged (const juce::Identifier& property) override;
    void paintOverChildren (juce::Graphics&) override;

    /** Moves theme and signature colour from the UI state into the look-and-feel and every view. */
    void refreshAppearance();

    /** Opens or closes the bypass popup when "out_bypass" and "bypassModalOpen" disagree. */
    void syncBypassModalToParameter();

    /** Closes the browser at once (no fade), writing "presetBrowserOpen" false. */
    void closePresetBrowserInstant();

    /** Bounds of the calibration overlay and the tooltip bar, the modal and spectrum insets, z-order. */
    void updateOverlayBounds();

    /** Which response curves the spectrum shows, and its plot width once the overlay has settled. */
    void updateOverlayState();

    /** Selects the current preset (or the stored name, or the INIT preset) in the browser. */
    void revealCurrentPresetInBrowser();

    void updateTooltipBarVisibility();

    Header header;
    Spectrum spectrum;
    Mixer mixer;
    TooltipBar tooltipBar;
    TweakOverlay tweakOverlay;
    BlurBackdrop browserBackdrop;
    PresetManager& presetManager;
    PresetBrowser presetBrowser;
    ModalHandler modalHandler;

    bool showTooltipsCache = false;
    SourceId hoveredSourceCache = SourceId::None;
    bool plotHovered = false;
    bool polyphonyConfirmShowing = false;
    bool refreshingAppearance = false;

private:
    void parametersChanged() override;

    void openPresetBrowser();
    void hidePresetBrowser();
    void showPolyphonyWarning();
    void hidePolyphonyWarning();

    /** After a reopening: shows what the open flags say is open, once the view has a size. */
    void applyStoredOpenFlags();

    SourceId activeSource() const;
    bool settledForSnap (SourceId active) const;

    int polyphonyQuestion = 0;
    bool openFlagsApplied = false;

    FrameMeter frameMeter { *this }; // what this editor's frames cost, for the pacer of the live views

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainView)
};
} // namespace vandrelith
