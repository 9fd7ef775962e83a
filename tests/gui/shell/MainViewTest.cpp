/*
 * Builds the complete editor view over a test harness and checks how its parts react to one
 * another: layout, spectrum curves, popups, preset browser, blurred backdrops and theme. Tests
 * write a UI state property or a plugin parameter, or call a component's callback, and then read
 * the view's child components directly. Popups and curves are expected to follow the UI state at
 * once, whereas the bypass parameter, slides and fades follow a manual clock that the test must
 * advance. The open flags in the UI state and the visible popups have to agree, whichever side a
 * change starts from.
 */
#include "gui/shell/MainView.h"
#include "gui/support/EditorHarness.h"
#include "gui/support/ImageProbe.h"
#include "gui/toolkit/LookAndFeel.h"
#include "presets/browser/PresetBrowserImpl.h"
#include "processor/PluginProcessor.h"
#include "processor/UIState.h"

#include <gtest/gtest.h>

#include <thread>

using namespace vandrelith;
using vandrelith::test::EditorHarness;

namespace
{
using Rect = juce::Rectangle<int>;

// Each test gets its own harness and a 1000 by 681 view, so state and parameters start afresh. The
// view is built from the harness's context, so h is declared first and outlives it.
class MainViewTest : public ::testing::Test
{
protected:
    MainViewTest() { view.setBounds (0, 0, 1000, 681); }

    UIState& ui() { return h.getUiState(); }
    bool flag (const UIProperty& property) { return static_cast<bool> (ui().get (property)); }

    void setBypass (bool on)
    {
        h.getProcessor().parameters.getParameter ("out_bypass")->setValueNotifyingHost (on ? 1.0f : 0.0f);
        h.advance (ManualUiClock::frameMs); // the popup follows on the next frame
    }

    float bypass() { return h.getProcessor().parameters.getRawParameterValue ("out_bypass")->load(); }

    EditorHarness h;
    MainView view { h.context, *h.getProcessor().presetManager, false };
};

TEST_F (MainViewTest, placesThePanelsAndOverlaysOnTheDesignGrid)
{
    ui().set (UIState::SHOW_TOOLTIPS, true);

    // The three panels stack without gaps: 39 + 264 = 303 for the top of the mixer, and 303 + 378
    // = 681, the height of the view. The overlay ends at 616 + 390 = 1006, six pixels past the
    // right edge.
    EXPECT_EQ (view.header.getBounds(), Rect (0, 0, 1000, 39));
    EXPECT_EQ (view.spectrum.getBounds(), Rect (0, 39, 1000, 264));
    EXPECT_EQ (view.mixer.getBounds(), Rect (0, 303, 1000, 378));
    EXPECT_EQ (view.tweakOverlay.getBounds(), Rect (616, 39, 390, 262));
    EXPECT_TRUE (view.tooltipBar.isVisible());
    EXPECT_EQ (view.tooltipBar.getBounds(), Rect (0, 39, 1000, 28));

    ui().set (UIState::ACTIVE_SETTINGS_SOURCE, 1);
    EXPECT_EQ (view.tooltipBar.getBounds(), Rect (0, 39, 616, 29)) << "a page open: left of it, 28.7 units high";
    EXPECT_EQ (view.spectrum.topInset, 29.0f);

    // Closing: the bar stays narrow until the overlay has gone.
    ui().set (UIState::ACTIVE_SETTINGS_SOURCE, 0);
    EXPECT_EQ (view.tooltipBar.getWidth(), 616);
    h.advance (400);
    EXPECT_FALSE (view.tweakOverlay.isVisible());
    EXPECT_EQ (view.tooltipBar.getBounds(), Rect (0, 39, 1000, 28));

    // The browser: 1274 x 1066 of its own units at 0.6, centred; the backdrop below the header.
    const auto browserArea = view.presetBrowser.getBoundsInParent();
    EXPECT_NEAR (browserArea.getWidth(), 764, 2);
    EXPECT_NEAR (browserArea.getCentreX(), 500, 1);
    EXPECT_NEAR (browserArea.getCentreY(), 340, 1);
    EXPECT_EQ (view.browserBackdrop.getBounds(), Rect (0, 39, 1000, 642));

    // The signal-flow chart covers the top of the spectrum: no bar then.
    ui().set (UIState::SPECTRUM_SIGNAL_FLOW, true);
    EXPECT_FALSE (view.tooltipBar.isVisible());
    EXPECT_EQ (view.spectrum.topInset, 0.0f);
}

TEST_F (MainViewTest, aTwoLineTooltipGrowsTheBarOnlyWhileNoPageIsOpen)
{
    ui().set (UIState::SHOW_TOOLTIPS, true);
    ui().set (UIState::TOOLTIP_TEXT, "short");
    EXPECT_EQ (view.tooltipBar.getHeight(), 28);

    ui().set (UIState::TOOLTIP_TEXT, juce::String::repeatedString ("A long explanation of what this control does. ", 6));
    view.tooltipBar.ensureTooltipMetrics();
    ASSERT_GE (view.tooltipBar.lineCount, 2);
    EXPECT_EQ (view.tooltipBar.getHeight(), juce::jmax (28, juce::roundToInt (view.tooltipBar.textHeight + 4.0f)));

    // The long text is still set, so the fixed 29 shows that an open page overrides the growth.
    ui().set (UIState::ACTIVE_SETTINGS_SOURCE, 3);
    EXPECT_EQ (view.tooltipBar.getHeight(), 29);
}

TEST_F (MainViewTest, activatesTheCurvesOfTheOpenPageAndOfTheHoveredCell)
{
    // One row is a state of the page, the hovered cell and the preview switch, with the curves it
    // should light. Page and hover add up: page 2 with cell 3 hovered gives resonance and bell
    // boost. With the preview off, hovering cell 3 lights nothing, and page 5 lights none of the
    // curves listed.
    struct Case
    {
        int page, hovered;
        bool preview;
        bool bandPass, resonance, bellBoost, output;
    };
    const Case cases[] = {
        { 0, 0, true, false, false, false, false },  { 1, 0, true, true, false, false, false },
        { 2, 0, true, false, true, false, false },   { 3, 0, true, false, false, true, false },
        { 7, 0, true, false, false, false, true },   { 0, 1, true, true, false, false, false },
        { 0, 2, true, false, true, false, false },   { 0, 3, true, false, false, true, false },
        { 0, 3, false, false, false, false, false }, { 2, 3, true, false, true, true, false },
        { 5, 0, true, false, false, false, false },
    };

    for (const auto& c : cases)
    {
        // All three properties are written in every row, so no row depends on what the one before
        // it left.
        ui().set (UIState::SPECTRUM_PANEL_PREVIEW, c.preview);
        ui().set (UIState::HOVERED_SOURCE, c.hovered);
        ui().set (UIState::ACTIVE_SETTINGS_SOURCE, c.page);
        const auto where = "page " + std::to_string (c.page) + ", hovered " + std::to_string (c.hovered);
        EXPECT_EQ (view.spectrum.bandPassCurve.isActive(), c.bandPass) << where;
        EXPECT_EQ (view.spectrum.resonanceCurve.isActive(), c.resonance) << where;
        EXPECT_EQ (view.spectrum.bellBoostCurve.isActive(), c.bellBoost) << where;
        EXPECT_EQ (view.spectrum.bandEqCurve.isActive(), c.output) << where;
        EXPECT_EQ (view.spectrum.hpfCurve.active, c.output) << where;
        EXPECT_EQ (view.spectrum.activeSource, c.page) << where;
    }

    // Effects on hover: the pointer over the plot shows all three pitch curves.
    ui().set (UIState::ACTIVE_SETTINGS_SOURCE, 0);
    ui().set (UIState::HOVERED_SOURCE, 0);
    ui().set (UIState::SPECTRUM_EFFECTS_ON_HOVER, true);
    // The plot's callback is called in place of a real pointer. It is not told that the pointer
    // left, so the curves go out below because the option is switched off.
    view.spectrum.onPlotHoverChanged (true);
    EXPECT_TRUE (view.spectrum.bandPassCurve.isActive() && view.spectrum.resonanceCurve.isActive()
                 && view.spectrum.bellBoostCurve.isActive());
    ui().set (UIState::SPECTRUM_EFFECTS_ON_HOVER, false);
    EXPECT_FALSE (view.spectrum.bandPassCurve.isActive() || view.spectrum.resonanceCurve.isActive()
                  || view.spectrum.bellBoostCurve.isActive());
}

TEST_F (MainViewTest, narrowsTheSpectrumPlotWhileAPageIsOpen)
{
    EXPECT_FLOAT_EQ (view.spectrum.plotWidth, 1000.0f);
    ui().set (UIState::ACTIVE_SETTINGS_SOURCE, 2);
    h.advance (400);
    EXPECT_TRUE (view.tweakOverlay.isVisible());
    EXPECT_TRUE (view.spectrum.pageOpen);
    // The plot keeps the fractional width, while the overlay's left edge is the rounded 616.
    EXPECT_NEAR (view.spectrum.plotWidth, 616.1359f, 0.01f);

    // A resize with the page open keeps the plot narrow at the new scale.
    h.lookAndFeel.setUiScale (1.3f);
    view.setBounds (0, 0, 1300, 885);
    EXPECT_NEAR (view.spectrum.plotWidth, 616.1359f * 1.3f, 0.01f);
    EXPECT_EQ (view.tweakOverlay.getBounds(), Rect (801, 51, 507, 341));

    ui().set (UIState::ACTIVE_SETTINGS_SOURCE, 0);
    h.advance (400);
    EXPECT_FALSE (view.spectrum.pageOpen);
    EXPECT_FLOAT_EQ (view.spectrum.plotWidth, 1300.0f);
}

TEST_F (MainViewTest, theBypassPopupFollowsHostAutomationOfTheBypass)
{
    setBypass (true);
    EXPECT_TRUE (flag (UIState::BYPASS_MODAL_OPEN));
    EXPECT_EQ (view.modalHandler.activeModal, ModalId::bypass);
    EXPECT_TRUE (view.modalHandler.isVisible());

    setBypass (false);
    EXPECT_FALSE (flag (UIState::BYPASS_MODAL_OPEN));
    EXPECT_EQ (view.modalHandler.activeModal, ModalId::none);
    EXPECT_EQ (bypass(), 0.0f);

    // Opening it from the UI state switches the bypass on; closing it from there leaves the
    // parameter to whoever wrote the flag.
    ui().set (UIState::BYPASS_MODAL_OPEN, true);
    EXPECT_EQ (view.modalHandler.activeModal, ModalId::bypass);
}

TEST_F (MainViewTest, theBypassPopupFollowsAutomationOnceAFrameAndIsBlurredOnlyOnceItStayedForAFrame)
{
    // Counts how often the popup layer is shown or hidden, so that a brief flicker is noticed too,
    // which a look at the final state would miss.
    struct VisibilityCount : juce::ComponentListener
    {
        void componentVisibilityChanged (juce::Component&) override { ++changes; }
        int changes = 0;
    } layerShown;
    view.modalHandler.addComponentListener (&layerShown);
    auto* bypassParameter = h.getProcessor().parameters.getParameter ("out_bypass");
    const auto automate = [bypassParameter] (bool on)
    {
        // The write comes from another thread, as host automation can, and the join makes it
        // complete before the test goes on.
        std::thread audio ([bypassParameter, on] { bypassParameter->setValueNotifyingHost (on ? 1.0f : 0.0f); });
        audio.join();
    };

    // Switched before every 64-sample block: many times between two frames, while the host's idle
    // loop runs the message queue again and again.
    for (int block = 0; block < 12; ++block)
    {
        automate (block % 2 == 0);
        EditorHarness::dispatchMessages();
    }
    // The twelve writes above alternate on and off and end with off; this thirteenth leaves the
    // bypass on, and that last value is the one the frame has to show.
    automate (true);
    EditorHarness::dispatchMessages();
    EXPECT_EQ (layerShown.changes, 0) << "nothing before the frame";

    h.advance (ManualUiClock::frameMs);
    EXPECT_EQ (layerShown.changes, 1) << "the frame shows the last value once";
    EXPECT_EQ (view.modalHandler.activeModal, ModalId::bypass);
    EXPECT_FALSE (view.modalHandler.backdrop.getSnapshot().isValid()) << "no blur before the popup stayed a frame";
    EXPECT_EQ (view.modalHandler.bypassPopup.getAlpha(), 0.0f) << "nor the popup over the bare editor";

    // Off again before its blur: it closes without one.
    automate (false);
    h.advance (ManualUiClock::frameMs);
    EXPECT_EQ (view.modalHandler.activeModal, ModalId::none);
    // Enough time for a blur that was still pending to appear, if closing had not cancelled it.
    h.advance (200.0);
    EXPECT_FALSE (view.modalHandler.backdrop.getSnapshot().isValid());
    EXPECT_FALSE (view.modalHandler.backdrop.isVisible());

    // On and left on: blurred once it has been shown for a frame, the popup over it.
    automate (true);
    h.advance (ManualUiClock::frameMs);
    EXPECT_FALSE (view.modalHandler.backdrop.getSnapshot().isValid());
    // One step of the backdrop's own timer: the snapshot appears, and the popup turns opaque with
    // it.
    h.advance (1000.0 / BlurBackdrop::timerHz); // its first fade step
    EXPECT_TRUE (view.modalHandler.backdrop.getSnapshot().isValid());
    EXPECT_EQ (view.modalHandler.bypassPopup.getAlpha(), 1.0f);
    EXPECT_GT (view.modalHandler.backdrop.getOpacity(), 0.0f);

    // The listener is a local that dies before the fixture's view, so it must be taken off first.
    view.modalHandler.removeComponentListener (&layerShown);
}

TEST_F (MainViewTest, aCalibrationPageOpenedBetweenTwoSwitchesOfTheBypassShowsInTheBlur)
{
    view.setVisible (true);
    auto& backdrop = view.modalHandler.backdrop;
    setBypass (true);
    h.advance (200.0); // blurred once it stayed a frame
    const auto before = backdrop.getCurrentBlur();
    ASSERT_TRUE (before.isValid());
    setBypass (false);

    ui().set (UIState::ACTIVE_SETTINGS_SOURCE, 3);
    h.advance (400.0); // the root boost pages have slid in
    setBypass (true);
    h.advance (200.0);

    const auto shown = backdrop.getCurrentBlur();
    // Comparing juce::Image objects asks whether they share the same pixel data, not whether they
    // look alike, so this shows that a new image was made.
    EXPECT_FALSE (shown == before);
    // Closing without a fade and opening again gives a freshly taken blur to measure against.
    backdrop.closeNow();
    backdrop.open (&view.modalHandler.bypassPopup, &view);
    const auto fresh = backdrop.getCurrentBlur();

    // The live views may have moved a level or two between the two blurs; the page is far more.
    const auto pageDistance = vandrelith::test::channelDistance (before, fresh);
    // This distance proves the page is visible in the blur at all; without it the small limit in
    // the next check would also accept an outdated picture.
    EXPECT_GT (pageDistance, 16) << "the page changes the blur";
    EXPECT_LE (vandrelith::test::channelDistance (shown, fresh), 3) << "the blur shows the page";
}

TEST_F (MainViewTest, aNewAppearanceWhileABackdropIsOpenBlursTheEditorAgainInItsNewColours)
{
    view.setVisible (true);
    ui().set (UIState::PRESET_BROWSER_OPEN, true);
    h.advance (500.0); // faded in, settled
    const auto darkBlur = view.browserBackdrop.getCurrentBlur();
    ASSERT_TRUE (darkBlur.isValid());
    const auto darkCorner = darkBlur.getPixelAt (5, 5);

    ui().set (UIState::THEME, 1);
    view.refreshAppearance();
    EXPECT_FALSE (view.browserBackdrop.getCurrentBlur() == darkBlur);
    // The earlier image itself must be kept as the one to fade from, since the comparison is by
    // shared pixel data.
    EXPECT_TRUE (view.browserBackdrop.getPreviousBlur() == darkBlur) << "cross-fading from the old colours";
    EXPECT_GT (view.browserBackdrop.getCurrentBlur().getPixelAt (5, 5).getBrightness(), darkCorner.getBrightness() + 0.3f)
        << "the light theme's editor behind the browser";

    // The bypass popup's backdrop likewise.
    setBypass (true);
    h.advance (500.0);
    const auto lightBlur = view.modalHandler.backdrop.getCurrentBlur();
    ui().set (UIState::THEME, 0);
    view.refreshAppearance();
    EXPECT_FALSE (view.modalHandler.backdrop.getCurrentBlur() == lightBlur);
}

TEST_F (MainViewTest, everyModalClosesTheBrowserAndTheBrowserDismissesEveryModal)
{
    ui().set (UIState::PRESET_BROWSER_OPEN, true);
    EXPECT_TRUE (view.presetBrowser.isVisible());
    EXPECT_TRUE (view.browserBackdrop.isVisible());
    // The last child is drawn in front, so the browser lies above its backdrop and the popup
    // layer.
    EXPECT_EQ (view.getIndexOfChildComponent (&view.presetBrowser), view.getNumChildComponents() - 1);

    ui().set (UIState::SETTINGS_MODAL_OPEN, true);
    EXPECT_FALSE (flag (UIState::PRESET_BROWSER_OPEN));
    EXPECT_FALSE (view.presetBrowser.isVisible());
    EXPECT_FALSE (view.browserBackdrop.isVisible()) << "closed at once, without a fade";
    EXPECT_EQ (view.modalHandler.activeModal, ModalId::settings);

    ui().set (UIState::PRESET_BROWSER_OPEN, true);
    EXPECT_EQ (view.modalHandler.activeModal, ModalId::none);
    EXPECT_FALSE (flag (UIState::SETTINGS_MODAL_OPEN));
    EXPECT_TRUE (view.presetBrowser.isVisible());

    // A click on the backdrop closes the browser with a fade; so does the browser's close request.
    view.browserBackdrop.onMouseDown();
    EXPECT_FALSE (flag (UIState::PRESET_BROWSER_OPEN));
    EXPECT_FALSE (view.presetBrowser.isVisible());
    ui().set (UIState::PRESET_BROWSER_OPEN, true);
    ASSERT_TRUE (view.presetBrowser.onCloseRequested != nullptr);
    view.presetBrowser.onCloseRequested (nullptr);
    EXPECT_FALSE (flag (UIState::PRESET_BROWSER_OPEN));
    EXPECT_FALSE (view.presetBrowser.isVisible());

    // The bypass popup over the browser closes it; the browser over the bypass popup dismisses it.
    ui().set (UIState::PRESET_BROWSER_OPEN, true);
    setBypass (true);
    EXPECT_FALSE (flag (UIState::PRESET_BROWSER_OPEN));
    EXPECT_FALSE (view.presetBrowser.isVisible());
    EXPECT_EQ (view.modalHandler.activeModal, ModalId::bypass);
    // Dismissing the bypass popup this way also switches the parameter off, so the plugin is not
    // left bypassed with no popup to say so.
    ui().set (UIState::PRESET_BROWSER_OPEN, true);
    EXPECT_TRUE (view.presetBrowser.isVisible());
    EXPECT_FALSE (flag (UIState::BYPASS_MODAL_OPEN));
    EXPECT_EQ (bypass(), 0.0f);
}

TEST_F (MainViewTest, aSaveRequestOpensTheBrowserOnItsSaveView)
{
    ASSERT_FALSE (view.presetBrowser.isVisible());
    // The request is the change of the counter, whatever its value, so the test adds one instead
    // of writing a fixed number.
    ui().set (UIState::SAVE_PRESET, static_cast<int> (ui().get (UIState::SAVE_PRESET)) + 1);
    EXPECT_TRUE (flag (UIState::PRESET_BROWSER_OPEN));
    EXPECT_TRUE (view.presetBrowser.isVisible());
    EXPECT_TRUE (view.presetBrowser.getPanel().dialogPanel.isVisible()) << "the save dialog is open";
}

TEST_F (MainViewTest, revealsTheCurrentPresetOrTheStoredNameInTheBrowser)
{
    auto& library = *h.getProcessor().presetManager;
    const auto& packs = library.getPacks();
    ASSERT_FALSE (packs.empty());
    ASSERT_TRUE (packs.front().name.equalsIgnoreCase ("INIT"));
    ASSERT_EQ (library.getCurrentPreset(), nullptr) << "an empty library: nothing loaded at start";
    const auto& init = packs.front().presets.front();
    const auto& panel = view.presetBrowser.getPanel();

    // The browser picks its reference preset when it opens, so it is closed first and the name is
    // stored before it opens again. The three fields come back as one list: id, preset path and
    // pack path, all empty when nothing matches.
    const auto reveal = [&] (const juce::String& storedName)
    {
        ui().set (UIState::PRESET_BROWSER_OPEN, false);
        ui().set (UIState::CURRENT_PRESET_NAME, storedName);
        ui().set (UIState::PRESET_BROWSER_OPEN, true);
        return juce::StringArray { panel.referencePresetId, panel.referencePresetPath, panel.referencePackPath };
    };
    const juce::StringArray initReference { init.presetId, init.file.getFullPathName(), packs.front().folder.getFullPathName() };

    EXPECT_EQ (reveal (""), initReference) << "no current preset and no name: the INIT preset";
    EXPECT_EQ (reveal (init.name.toUpperCase()), initReference) << "a stored name matches ignoring case";
    EXPECT_EQ (reveal ("nothing like it"), juce::StringArray ({ "", "", "" }));

    // From here the library has a current preset, and reveal stores a name that matches nothing,
    // so a match can come from the library alone.
    ASSERT_TRUE (library.loadPreset (init));
    EXPECT_EQ (reveal ("nothing like it"), initReference) << "the current preset wins over the stored name";
}

TEST_F (MainViewTest, thePolyphonyWarningGoesWithoutTakingAnotherPopupAlong)
{
    ui().set (UIState::SETTINGS_MODAL_OPEN, true);
    view.spectrum.onPolyphonyWarningShown();
    EXPECT_TRUE (view.polyphonyConfirmShowing);
    EXPECT_TRUE (view.modalHandler.confirmPopup.isVisible());
    EXPECT_TRUE (view.modalHandler.confirmPopup.singleButton);

    view.spectrum.onPolyphonyWarningShown(); // a second report while it shows changes nothing
    view.spectrum.onPolyphonyWarningHidden();
    EXPECT_FALSE (view.polyphonyConfirmShowing);
    EXPECT_FALSE (view.modalHandler.confirmPopup.isVisible());
    EXPECT_EQ (view.modalHandler.activeModal, ModalId::settings) << "the settings popup stays";
    EXPECT_TRUE (flag (UIState::SETTINGS_MODAL_OPEN));
    // Hiding the warning is not an answer to it, so the dismissed flag stays clear; it is the
    // button below that sets it.
    EXPECT_FALSE (h.context.audioData.polyphonyWarningDismissed.load());

    // "Proceed" keeps the warning away.
    view.spectrum.onPolyphonyWarningShown();
    view.modalHandler.confirmPopup.resolve (1);
    EXPECT_TRUE (h.context.audioData.polyphonyWarningDismissed.load());
    EXPECT_FALSE (view.polyphonyConfirmShowing);
}

TEST_F (MainViewTest, thePolyphonyWarningDeclinesAnOpenZeroLatencyQuestionSoTheRowShowsTheRealMode)
{
    auto& settings = view.modalHandler.settingsPopup;
    const auto mode = [this] { return h.getProcessor().hiddenParameters.getRawParameterValue ("processing_mode")->load(); };

    ui().set (UIState::SETTINGS_MODAL_OPEN, true);
    // Index 0 is "On" and index 1 the normal mode. The row already shows 0 while the question is
    // open, so declining has to move it back.
    settings.zeroLatencyRow.grid->setSelected (0, true); // "On": asks first
    ASSERT_TRUE (view.modalHandler.confirmPopup.isVisible());
    ASSERT_FALSE (view.modalHandler.confirmPopup.singleButton);
    EXPECT_EQ (settings.zeroLatencyRow.selectedIndex, 0);

    view.spectrum.onPolyphonyWarningShown();
    EXPECT_TRUE (view.modalHandler.confirmPopup.singleButton) << "the warning replaced the question";
    EXPECT_EQ (settings.zeroLatencyRow.selectedIndex, 1) << "declined: the row shows the mode in force";
    EXPECT_EQ (mode(), 1.0f);

    // The warning reuses the popup that held the question, so a leftover callback would switch the
    // mode with this answer.
    view.modalHandler.confirmPopup.resolve (1);
    EXPECT_EQ (settings.zeroLatencyRow.selectedIndex, 1);
    EXPECT_EQ (mode(), 1.0f) << "answering the warning never answers the replaced question";
    EXPECT_EQ (view.modalHandler.activeModal, ModalId::settings) << "the settings popup stays";
    EXPECT_FALSE (view.polyphonyConfirmShowing);
}

TEST_F (MainViewTest, theAppearanceComesFromTheUiStateAndALegacyColourIsReplaced)
{
    ui().set (UIState::SIGNATURE_COLOUR, "#96EFFF");
    ui().set (UIState::THEME, 1);
    view.refreshAppearance();

    EXPECT_EQ (h.lookAndFeel.getTheme(), 1);
    // The replacement is held with full alpha, FF, and written back to the state as plain #RRGGBB
    // text.
    EXPECT_EQ (h.lookAndFeel.getPrefs().signatureArgb, 0xFFB3E0ECu);
    EXPECT_EQ (ui().get (UIState::SIGNATURE_COLOUR).toString(), "#B3E0EC");
    EXPECT_EQ (view.getTheme(), Theme::light);
    EXPECT_EQ (view.mixer.getTheme(), Theme::light);
    EXPECT_EQ (view.header.getTheme(), Theme::light);

    ui().set (UIState::THEME, 7); // not a theme: the dark one, written back
    view.refreshAppearance();
    EXPECT_EQ (h.lookAndFeel.getTheme(), 0);
    EXPECT_EQ (static_cast<int> (ui().get (UIState::THEME)), 0);
}

// Uses no fixture, because the flags must be set before the view is constructed; the view has to
// read them itself, as no change follows.
TEST (MainViewReopening, showsWhatTheOpenFlagsSayIsOpen)
{
    EditorHarness h;
    h.getUiState().set (UIState::PRESET_BROWSER_OPEN, true);
    {
        MainView view (h.context, *h.getProcessor().presetManager, false);
        view.setBounds (0, 0, 1000, 681);
        EXPECT_TRUE (view.presetBrowser.isVisible());
    }

    // The first view is already destroyed, so it cannot react to these writes, and the second view
    // starts from the flags alone.
    h.getUiState().set (UIState::PRESET_BROWSER_OPEN, false);
    h.getUiState().set (UIState::SETTINGS_MODAL_OPEN, true);
    MainView view (h.context, *h.getProcessor().presetManager, false);
    view.setBounds (0, 0, 1000, 681);
    EXPECT_EQ (view.modalHandler.activeModal, ModalId::settings);
    EXPECT_TRUE (view.modalHandler.isVisible());
}
} // namespace
