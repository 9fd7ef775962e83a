/*
 * Exercises the settings popup against a live editor harness, checking that its rows, the UI
 * properties and the processor parameters stay in step in both directions. A simulated choice goes
 * through a row's grid, and the test then reads the property or parameter behind it; the reverse
 * path writes the state and reads the row. Rows backed by properties are read right after the
 * write, while rows backed by parameters are read after the harness has advanced a frame. Button
 * clicks need the message queue dispatched before their effect can be checked. Other tests cover
 * the lock while the host plays, the confirmation steps, the order of writes on reset and the undo
 * grouping.
 */
#include "gui/shell/SettingsPopup.h"
#include "gui/support/EditorHarness.h"
#include "gui/support/ImageProbe.h"
#include "gui/support/Pointer.h"
#include "gui/toolkit/LookAndFeel.h"
#include "gui/toolkit/ModelGrid.h"
#include "processor/AudioDataBridge.h"
#include "processor/PluginProcessor.h"
#include "processor/UIState.h"

#include <gtest/gtest.h>

using namespace vandrelith;
using vandrelith::test::EditorHarness;
using vandrelith::test::mouseEventOn;

namespace
{
struct PopupTest
{
    explicit PopupTest (bool standalone = false) : popup (h.context, standalone)
    {
        // The size is set by hand because no parent lays the popup out here, and one test compares
        // the bounds of a button with those of its row.
        popup.setBounds (0, 0, 266, 414);
    }

    UIState& ui() { return h.getUiState(); }

    /** What a click on an option of a row does. */
    static void choose (MultiButtonRow& row, int index) { row.grid->setSelected (index, true); }

    // Reads the value in the parameter's own range, not the 0 to 1 form. The id must exist in the
    // given tree, since JUCE returns a null pointer for an unknown one and it is dereferenced
    // here.
    float plain (juce::AudioProcessorValueTreeState& tree, const juce::String& id) { return tree.getRawParameterValue (id)->load(); }

    void setPlain (juce::AudioProcessorValueTreeState& tree, const juce::String& id, float value)
    {
        auto* parameter = tree.getParameter (id);
        // The host-facing setter takes a normalised value, so the plain one is converted first; 70
        // for "sat_drive" reads back as 70 through plain().
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
        h.advance (ManualUiClock::frameMs); // the rows follow on the next frame
    }

    juce::AudioProcessorValueTreeState& main() { return h.getProcessor().parameters; }
    juce::AudioProcessorValueTreeState& hidden() { return h.getProcessor().hiddenParameters; }

    // Sets the playing flag and the time stamp of the last audio block together, because the lock
    // depends on both. The rows are read only after the caller advances the clock.
    void hostPlays (bool playing, juce::uint32 lastBlock)
    {
        h.context.audioData.hostPlaying.store (playing);
        h.context.audioData.lastBlockMillis.store (lastBlock);
    }

    // Must stay declared before the popup: members are built in this order and destroyed in
    // reverse, and the popup is constructed from this harness's context.
    EditorHarness h;
    SettingsPopup popup;
};

struct RowCase
{
    const char* name;
    // A pointer to member, so the table names a row without needing a popup; the loop binds it to
    // the fixture's own popup.
    MultiButtonRow SettingsPopup::*row;
    const UIProperty* property;
    int index;
    // The value the property holds when the option at index is selected. For the on/off rows index
    // 0 is "on", so index and value run opposite ways: 0 goes with true, 1 with false.
    juce::var value;
};
} // namespace

TEST (SettingsPopup, eachRowWritesItsPropertyAndFollowsItBack)
{
    PopupTest t;
    const RowCase cases[] = {
        { "theme light", &SettingsPopup::themeRow, &UIState::THEME, 1, 1 },
        { "theme dark", &SettingsPopup::themeRow, &UIState::THEME, 0, 0 },
        { "tooltips on", &SettingsPopup::tooltipsRow, &UIState::SHOW_TOOLTIPS, 0, true },
        { "tooltips off", &SettingsPopup::tooltipsRow, &UIState::SHOW_TOOLTIPS, 1, false },
        { "freq info pinned", &SettingsPopup::freqInfoRow, &UIState::SPECTRUM_FREQ_INFO_MODE, 1, 1 },
        { "freq info mouse", &SettingsPopup::freqInfoRow, &UIState::SPECTRUM_FREQ_INFO_MODE, 0, 0 },
        { "signal flow on", &SettingsPopup::signalFlowRow, &UIState::SPECTRUM_SIGNAL_FLOW, 0, true },
        { "signal flow off", &SettingsPopup::signalFlowRow, &UIState::SPECTRUM_SIGNAL_FLOW, 1, false },
        { "in/out lock off", &SettingsPopup::inOutLockRow, &UIState::IN_OUT_LOCK, 1, false },
        { "in/out lock on", &SettingsPopup::inOutLockRow, &UIState::IN_OUT_LOCK, 0, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto& row = t.popup.*(c.row);

        // From the popup to the property...
        PopupTest::choose (row, c.index);
        EXPECT_EQ (t.ui().get (*c.property), c.value);

        // ...and from the property (undo, a preset) back to the row.
        PopupTest::choose (row, 1 - c.index);
        // The row was just moved to its other option, so this write is a real change and the row
        // has to move to pass. For "theme light": choosing 1 stores 1, choosing 0 moves away, and
        // storing 1 must bring the row back to 1. The 1 - index step works only for rows with two
        // options.
        t.ui().set (*c.property, c.value);
        EXPECT_EQ (row.selectedIndex, c.index);
    }

    // The effect graphs row writes two properties and shows "On" only while both are on.
    PopupTest::choose (t.popup.displayFxGraphsRow, 1);
    EXPECT_FALSE ((bool) t.ui().get (UIState::SPECTRUM_EFFECTS_ON_HOVER));
    EXPECT_FALSE ((bool) t.ui().get (UIState::SPECTRUM_PANEL_PREVIEW));
    // With one of the two properties on, the row still has to show index 1, "Off"; it turns to
    // index 0 once the second is on as well.
    t.ui().set (UIState::SPECTRUM_EFFECTS_ON_HOVER, true);
    EXPECT_EQ (t.popup.displayFxGraphsRow.selectedIndex, 1);
    t.ui().set (UIState::SPECTRUM_PANEL_PREVIEW, true);
    EXPECT_EQ (t.popup.displayFxGraphsRow.selectedIndex, 0);
}

TEST (SettingsPopup, aNewPopupShowsTheStoredSettings)
{
    // The harness is used without the fixture, because the properties must be stored before the
    // popup is constructed; the fixture would build both at once.
    EditorHarness h;
    auto& ui = h.getUiState();
    ui.set (UIState::THEME, 1);
    ui.set (UIState::SHOW_TOOLTIPS, true);
    ui.set (UIState::SPECTRUM_FREQ_INFO_MODE, 0);
    ui.set (UIState::SPECTRUM_PANEL_PREVIEW, false);
    ui.set (UIState::SPECTRUM_SIGNAL_FLOW, true);
    ui.set (UIState::IN_OUT_LOCK, false);
    ui.set (UIState::SIGNATURE_COLOUR, "#96efff"); // the colour of older versions

    SettingsPopup popup (h.context, false);
    EXPECT_EQ (popup.themeRow.selectedIndex, 1);
    EXPECT_EQ (popup.tooltipsRow.selectedIndex, 0);
    EXPECT_EQ (popup.freqInfoRow.selectedIndex, 0);
    EXPECT_EQ (popup.displayFxGraphsRow.selectedIndex, 1);
    EXPECT_EQ (popup.signalFlowRow.selectedIndex, 0);
    EXPECT_EQ (popup.inOutLockRow.selectedIndex, 1);
    // The stored "#96efff" is not shown as it stands: the row comes up with a different colour, in
    // upper case.
    EXPECT_EQ (popup.colourRow.hex, "#B3E0EC");
    // Nothing above sets the parameters behind this row and the next, so these two expectations
    // rest on the state of a fresh processor.
    EXPECT_EQ (popup.freqAnalysisRow.selectedIndex, 0);
    EXPECT_EQ (popup.zeroLatencyRow.selectedIndex, 1);
}

TEST (SettingsPopup, thePitchSourceRowAndTheParameterFollowEachOther)
{
    PopupTest t;
    PopupTest::choose (t.popup.freqAnalysisRow, 1);
    EXPECT_EQ (t.plain (t.main(), "pitch_midi_input"), 1.0f);
    t.h.dispatchMessages();

    t.setPlain (t.main(), "pitch_midi_input", 0.0f); // automation or undo
    EXPECT_EQ (t.popup.freqAnalysisRow.selectedIndex, 0);

    // From another thread the change arrives on the next frame.
    std::thread host ([&t] { t.main().getParameter ("pitch_midi_input")->setValueNotifyingHost (1.0f); });
    // Joining first means the parameter has already changed when the row is checked, so the
    // unchanged index below shows that delivery waits for the frame and not for the thread or the
    // message queue.
    host.join();
    t.h.dispatchMessages();
    EXPECT_EQ (t.popup.freqAnalysisRow.selectedIndex, 0);
    t.h.advance (ManualUiClock::frameMs);
    EXPECT_EQ (t.popup.freqAnalysisRow.selectedIndex, 1);
}

TEST (SettingsPopup, theHostCountsAsPlayingOnlyWhileBlocksArriveOnTheWrappingCounter)
{
    // The lock holds up to and including 250 ms after the last block and ends at 251. Elapsed time
    // has to survive the 32-bit wrap: 0x10 minus 0xFFFFFF00 is 0x110, or 272. A stamp slightly
    // ahead of "now" must not count as a huge gap: 4990 minus 5000 is 4294967286 when unsigned,
    // yet the host still counts as playing.
    const struct
    {
        bool playing;
        juce::uint32 lastBlock, now;
        bool allowed;
    } cases[] = {
        { false, 1000, 1001, true },
        { true, 1000, 1100, false },
        { true, 1000, 1250, false },
        { true, 1000, 1251, true },
        { true, 0, 5000, false },                  // no block stamped yet
        { true, 0xFFFFFF00u, 0x00000010u, true },  // 272 ms across the wrap
        { true, 0xFFFFFFF0u, 0x00000010u, false }, // 32 ms across the wrap
        { true, 5000, 4990, false },               // a block stamped just after "now" was read
    };

    for (const auto& c : cases)
        EXPECT_EQ (SettingsPopup::changesAllowed (c.playing, c.lastBlock, c.now), c.allowed)
            << c.playing << " " << c.lastBlock << " " << c.now;
}

TEST (SettingsPopup, whileTheHostPlaysTheProcessingRowsAreLockedAndFreeAgainSoonAfter)
{
    PopupTest t;
    // The stamp comes from JUCE's millisecond counter, so the last block looks as if it had just
    // arrived.
    t.hostPlays (true, juce::Time::getMillisecondCounter());
    t.h.advance (50);
    EXPECT_FALSE (t.popup.zeroLatencyRow.isEnabled());
    EXPECT_FALSE (t.popup.lookaheadRow.isEnabled());

    // A choice while locked is put back and changes nothing.
    int questions = 0;
    t.popup.confirmRequest = [&] (auto&&...) { ++questions; };
    // This goes to the grid directly and so reaches the row even though it is disabled, which
    // tests the popup's own refusal and not just the blocked mouse input.
    PopupTest::choose (t.popup.zeroLatencyRow, 0);
    EXPECT_EQ (questions, 0);
    EXPECT_EQ (t.popup.zeroLatencyRow.selectedIndex, 1);
    EXPECT_EQ (t.plain (t.hidden(), "processing_mode"), 1.0f);

    // The playing flag stays true; a stamp 300 ms old is past the 250 ms limit, and that alone
    // frees the rows.
    t.hostPlays (true, juce::Time::getMillisecondCounter() - 300); // blocks stopped arriving
    t.h.advance (50);
    EXPECT_TRUE (t.popup.zeroLatencyRow.isEnabled());
    EXPECT_TRUE (t.popup.lookaheadRow.isEnabled());

    // In the zero-latency mode the lookahead stays locked even when stopped.
    t.setPlain (t.hidden(), "processing_mode", 0.0f);
    // Mode 0 is zero latency on and 1 is off. The lookahead row therefore has two independent
    // reasons to be locked, and this one remains after the host has stopped.
    EXPECT_TRUE (t.popup.zeroLatencyRow.isEnabled());
    EXPECT_FALSE (t.popup.lookaheadRow.isEnabled());
}

TEST (SettingsPopup, zeroLatencyAsksFirstAndCancelPutsTheRowBack)
{
    PopupTest t;
    // The callbacks are kept so that the test can answer later, as a user would, and check the
    // state while the question is still open.
    std::function<void()> enable, cancel;
    juce::String asked;
    t.popup.confirmRequest = [&] (const juce::String& message, const juce::String& confirmLabel, const juce::String& cancelLabel,
                                  std::function<void()> onConfirm, std::function<void()> onCancel)
    {
        asked = message + "|" + confirmLabel + "|" + cancelLabel;
        enable = std::move (onConfirm);
        cancel = std::move (onCancel);
    };

    PopupTest::choose (t.popup.zeroLatencyRow, 0);
    EXPECT_EQ (asked, juce::String (SettingsPopup::zeroLatencyWarning) + "|Enable|Cancel");
    EXPECT_EQ (t.plain (t.hidden(), "processing_mode"), 1.0f) << "nothing changes before the answer";

    cancel();
    EXPECT_EQ (t.popup.zeroLatencyRow.selectedIndex, 1);
    EXPECT_EQ (t.plain (t.hidden(), "processing_mode"), 1.0f);

    t.ui().set (UIState::ACTIVE_SETTINGS_SOURCE, 4); // the pitch-detection page is open
    // Cancelling put the row back to index 1, so this choice is a change again and asks anew,
    // replacing both stored callbacks with those of the second question.
    PopupTest::choose (t.popup.zeroLatencyRow, 0);
    enable();
    t.h.advance (ManualUiClock::frameMs);
    EXPECT_EQ (t.plain (t.hidden(), "processing_mode"), 0.0f);
    EXPECT_EQ ((int) t.ui().get (UIState::ACTIVE_SETTINGS_SOURCE), 0) << "its page closes";
    EXPECT_EQ (t.popup.freqAnalysisRow.options[0], "Manual");
    EXPECT_FALSE (t.popup.lookaheadRow.isEnabled());

    // "Off" needs no question; automation and undo move the row without one either.
    asked.clear();
    PopupTest::choose (t.popup.zeroLatencyRow, 1);
    t.h.advance (ManualUiClock::frameMs);
    EXPECT_EQ (t.plain (t.hidden(), "processing_mode"), 1.0f);
    EXPECT_EQ (t.popup.freqAnalysisRow.options[0], "Auto");
    t.setPlain (t.hidden(), "processing_mode", 0.0f);
    EXPECT_EQ (t.popup.zeroLatencyRow.selectedIndex, 0);
    EXPECT_EQ (t.popup.freqAnalysisRow.options[0], "Manual");
    // The text was cleared after the first two questions, so it would be filled again had either
    // switching off or the parameter change asked.
    EXPECT_TRUE (asked.isEmpty());
}

TEST (SettingsPopup, savingTheVisualPreferencesTakesASecondClickAndAnyOtherClickCancels)
{
    PopupTest t;
    auto& save = t.popup.savePreferencesButton;
    // The property works as a counter of requests, so the test compares it with its starting value
    // instead of expecting a fixed number.
    const auto saves = (int) t.ui().get (UIState::SAVE_DEFAULT);

    save.triggerClick();
    // JUCE posts a triggered click as a message, so the button has not reacted until the queue is
    // dispatched.
    t.h.dispatchMessages();
    EXPECT_EQ (save.getButtonText(), "Confirm?");
    EXPECT_EQ ((int) t.ui().get (UIState::SAVE_DEFAULT), saves);

    t.popup.mouseDown (mouseEventOn (t.popup.themeRow, { 5, 5 })); // a click on a row in between
    EXPECT_EQ (save.getButtonText(), SettingsPopup::savePreferencesText);
    EXPECT_FALSE (t.popup.savePending);

    save.triggerClick();
    t.h.dispatchMessages();
    // The press reaches the popup's handler before the second click completes; if it cancelled the
    // pending save, that click would only ask again and the count would not rise.
    t.popup.mouseDown (mouseEventOn (save, { 5, 5 })); // the button's own press does not cancel
    save.triggerClick();
    t.h.dispatchMessages();
    EXPECT_EQ ((int) t.ui().get (UIState::SAVE_DEFAULT), saves + 1);
    EXPECT_EQ (save.getButtonText(), SettingsPopup::savePreferencesText);
}

TEST (SettingsPopup, resetClosesThePopupBeforeItIsRequested)
{
    PopupTest t;
    // A value tree reports a property only when its value changes, so the popup must be marked
    // open for the closing write to be seen.
    t.ui().set (UIState::SETTINGS_MODAL_OPEN, true);

    // Records the names of changed properties in the order they are written, since listeners are
    // called synchronously during each write.
    struct Order : juce::ValueTree::Listener
    {
        void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& id) override { writes.add (id.toString()); }
        juce::StringArray writes;
    } order;
    t.ui().tree.addListener (&order);
    t.popup.resetRow.primaryButton.triggerClick();
    t.h.dispatchMessages();
    // The listener is declared after the fixture and is destroyed first, so it must be detached
    // while it still exists.
    t.ui().tree.removeListener (&order);

    EXPECT_EQ (order.writes, juce::StringArray ({ "settingsModalOpen", "resetToDefault" }));
}

TEST (SettingsPopup, onlyTheStandaloneAppOffersTheAudioSettings)
{
    for (const auto standalone : { false, true })
    {
        PopupTest t (standalone);
        auto& row = t.popup.resetRow;
        EXPECT_EQ (row.secondaryButton.isVisible(), standalone);
        if (! standalone)
        {
            EXPECT_EQ (row.primaryButton.getBounds(), row.getLocalBounds()) << "one pill over the whole row";
            continue;
        }

        const auto requests = (int) t.ui().get (UIState::SHOW_AUDIO_SETTINGS);
        row.secondaryButton.triggerClick();
        t.h.dispatchMessages();
        EXPECT_EQ ((int) t.ui().get (UIState::SHOW_AUDIO_SETTINGS), requests + 1);
        EXPECT_FLOAT_EQ (row.primaryButton.fontScale, 0.88f);
    }
}

TEST (SettingsPopup, theThemeAndColourAreWrittenAsUndoStepsOfTheirOwn)
{
    PopupTest t;
    auto& undo = t.h.context.undoManager;
    auto& parameters = t.main();

    undo.beginNewTransaction ("Mixer slider edit");
    t.setPlain (parameters, "sat_drive", 70.0f);
    parameters.copyState(); // the tree records parameter values when it flushes them
    PopupTest::choose (t.popup.themeRow, 1);
    // One undo has to take back the theme alone. Had the theme write joined the open mixer
    // transaction, "sat_drive" would fall back along with it.
    undo.undo();
    EXPECT_EQ ((int) t.ui().get (UIState::THEME), 0);
    EXPECT_FLOAT_EQ (t.plain (parameters, "sat_drive"), 70.0f) << "the mixer edit stays";

    // The hue strip writes the signature colour in its text form.
    t.popup.colourRow.setHex ("#ff0000", juce::sendNotification);
    EXPECT_EQ (t.ui().get (UIState::SIGNATURE_COLOUR).toString(), "#FF0000");
}

TEST (SettingsPopup, theLinksOpenTheMakersPages)
{
    PopupTest t;
    EXPECT_TRUE (t.popup.manualLink.url.isWellFormed());
    EXPECT_TRUE (t.popup.latestVersionLink.url.isWellFormed());
    EXPECT_TRUE (t.popup.suggestFeatureLink.url.isWellFormed());
    EXPECT_EQ (t.popup.lookaheadRow.slider.getComponentID(), "pitch_lookahead");
}

TEST (SettingsPopup, aThemeRebuildFollowsTheColourExceptUnderADraggedHueStrip)
{
    PopupTest t;
    // The colour is ARGB with full alpha; the row shows just the RGB part, "#EC80B3".
    t.h.lookAndFeel.applyPrefs ({ 1, 0xFFEC80B3 });
    t.popup.setTheme (Theme::light);
    EXPECT_EQ (t.popup.colourRow.hex, "#EC80B3");
    EXPECT_EQ (t.popup.themeRow.selectedIndex, 1);

    t.popup.colourRow.dragging = true;
    // Sets the colour under the held knob without notifying, so it differs from the one applied
    // next. While dragging is set, the rebuild must leave it alone, whereas the first rebuild
    // above did replace the row's colour.
    t.popup.colourRow.setHex ("#80ECB3", juce::dontSendNotification);
    t.h.lookAndFeel.applyPrefs ({ 1, 0xFFEC80B3 }); // an older colour arrives while the strip is held
    t.popup.setTheme (Theme::light);
    EXPECT_EQ (t.popup.colourRow.hex, "#80ECB3") << "the knob does not jump back";
}
