/*
 * Drives the plugin's header bar and checks the outcome in its label, the UI state, the parameters
 * and the undo history. A HeaderTest bundles a harness with a header wired to that harness's
 * context and preset library; tests that need a certain start state or scale build the two
 * themselves. Input goes in as direct mouse handler or triggerClick calls, or as changes to the UI
 * state and parameters. Effects that arrive by timer or message queue need the harness advanced or
 * its messages dispatched before they are checked.
 */
#include "gui/shell/Header.h"
#include "presets/browser/TextWidth.h"
#include "gui/support/EditorHarness.h"
#include "gui/support/ImageProbe.h"
#include "gui/support/Pointer.h"
#include "presets/ScriptNames.h"
#include "processor/PluginProcessor.h"
#include "processor/UIState.h"

#include <gtest/gtest.h>

#include <thread>

using namespace vandrelith;
using vandrelith::test::EditorHarness;
using vandrelith::test::mouseEventOn;
namespace ppm = plain_preset_manager::presets;

namespace
{
struct HeaderTest
{
    HeaderTest() { header.setBounds (0, 0, 1000, 39); }

    ppm::PresetManager& library() { return *h.getProcessor().presetManager; }
    UIState& ui() { return h.getUiState(); }
    juce::String label() const { return header.presetLabel.getText(); }

    // Takes the value in the parameter's own units, such as 70 for sat_drive, and converts it to
    // the 0 to 1 range that setValueNotifyingHost expects. The id has to exist in the given tree,
    // because the looked-up pointer is used unchecked.
    void setPlain (juce::AudioProcessorValueTreeState& tree, const juce::String& id, float value)
    {
        auto* parameter = tree.getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    // The two switches live in different trees, and processing_mode runs the other way round from
    // the flag: 0 is zero latency, 1 the normal mode. The 200 ms afterwards let the header catch
    // up with the parameters.
    void setModes (bool midi, bool zeroLatency)
    {
        setPlain (h.getProcessor().parameters, "pitch_midi_input", midi ? 1.0f : 0.0f);
        setPlain (h.getProcessor().hiddenParameters, "processing_mode", zeroLatency ? 0.0f : 1.0f);
        h.advance (200);
    }

    void click (NavIconButton& button) { button.mouseUp (mouseEventOn (button, { 5, 5 })); }

    /** A pack of the given presets, written into the library's folder and scanned. */
    void writePack (const juce::String& pack, const juce::StringArray& names)
    {
        const auto folder = library().getOptions().presetsFolder.getChildFile (pack);
        folder.createDirectory();
        for (const auto& name : names)
            library().writePresetFile (folder.getChildFile (name + library().getOptions().extension),
                                       library().createPresetObject (name), true);
        library().reloadDatabase();
    }

    // The harness has to stay declared before the header: the header is built from its context and
    // preset manager, and members are destroyed in reverse order, so the header goes first.
    EditorHarness h;
    Header header { h.context, *h.getProcessor().presetManager };
};
} // namespace

TEST (Header, theLabelShowsTheRememberedNameInUpperCaseAndMarksAnEditedPreset)
{
    HeaderTest t;
    // An empty name reads as INIT, outer spaces are trimmed and the edit mark goes on last, so "
    // deep growl 3  " with the dirty flag set becomes "DEEP GROWL 3 *".
    const struct
    {
        const char* storedName;
        bool dirty;
        const char* shown;
    } cases[] = {
        { "", false, "INIT" },
        { "", true, "INIT *" },
        { "  deep growl 3  ", false, "DEEP GROWL 3" },
        { "  deep growl 3  ", true, "DEEP GROWL 3 *" },
        { "Warm", false, "WARM" },
    };

    for (const auto& c : cases)
    {
        t.ui().set (UIState::CURRENT_PRESET_NAME, c.storedName);
        t.library().setDirty (c.dirty);
        EXPECT_EQ (t.label(), c.shown) << c.storedName << (c.dirty ? " dirty" : "");
    }

    // The dirty flag may come from the audio thread; the label follows on the message thread.
    std::thread automation ([&t] { t.library().setDirty (true); });
    // Joining before the dispatch guarantees that the flag is already set when the message queue
    // runs. The name is still "Warm" from the last row.
    automation.join();
    t.h.dispatchMessages();
    EXPECT_EQ (t.label(), "WARM *");
}

TEST (Header, aLoadedPresetNamesTheLabelAndPreviousAndNextStepThroughTheLibrary)
{
    HeaderTest t;
    t.writePack ("Header Steps", { "Alpha", "Bravo" });

    t.click (t.header.nextButton);
    const auto* first = t.library().getCurrentPreset();
    ASSERT_NE (first, nullptr);
    EXPECT_EQ (t.label(), first->name.toUpperCase());
    EXPECT_EQ (t.ui().get (UIState::CURRENT_PRESET_NAME).toString(), first->name) << "the name is written back";

    // Copied, because the next clicks change the library's current preset and the comparisons
    // below need the name from before them.
    const auto firstName = first->name;
    t.click (t.header.nextButton);
    EXPECT_NE (t.label(), firstName.toUpperCase());
    t.click (t.header.previousButton);
    EXPECT_EQ (t.label(), firstName.toUpperCase());

    // A next preset that does not load leaves the label as it was.
    const auto folder = t.library().getOptions().presetsFolder.getChildFile ("Header Steps");
    for (const auto& pack : t.library().getPacks())
        if (pack.name == "Header Steps")
        {
            ASSERT_TRUE (t.library().loadPreset (pack.presets.front()));
        }
    EXPECT_EQ (t.label(), "ALPHA");
    // Spoiling the file after the scan keeps Bravo in the library's list as Alpha's successor, so
    // the step is attempted and fails while loading.
    folder.getChildFile ("Bravo" + t.library().getOptions().extension).replaceWithText ("not a preset");
    t.click (t.header.nextButton);
    EXPECT_EQ (t.label(), "ALPHA");
}

TEST (Header, aNewHeaderTakesTheLibrarysCurrentPresetWhenTheStateNamesNone)
{
    EditorHarness h;
    auto& library = *h.getProcessor().presetManager;
    h.getUiState().set (UIState::CURRENT_PRESET_NAME, "");
    ASSERT_TRUE (library.loadNextPreset ({}));
    // Emptied once more after the load, so the new header is certain to find no name in the state
    // and has to ask the library.
    h.getUiState().set (UIState::CURRENT_PRESET_NAME, "");

    Header header (h.context, library);
    EXPECT_EQ (header.presetLabel.getText(), library.getCurrentPreset()->name.toUpperCase());
    EXPECT_EQ (h.getUiState().get (UIState::CURRENT_PRESET_NAME).toString(), library.getCurrentPreset()->name);

    // An emptied name clears the remembered one.
    h.getUiState().set (UIState::CURRENT_PRESET_NAME, "");
    EXPECT_EQ (header.presetLabel.getText(), "INIT");
}

TEST (Header, hostileNamesShowOnOneLineAndALongOneIsCutKeepingTheEditMark)
{
    for (const auto scale : { 1.0f, 1.5f })
    {
        EditorHarness h (scale);
        auto& library = *h.getProcessor().presetManager;
        Header header (h.context, library);
        header.setBounds (0, 0, juce::roundToInt (1000.0f * scale), juce::roundToInt (39.0f * scale));
        auto& label = header.presetLabel;
        const auto textArea = label.getBorderSize().subtractedFrom (label.getLocalBounds());
        const auto ellipsis = juce::String::charToString (0x2026);

        // Names without a cut must fit once their line breaks and tabs are gone. The two long
        // rows, 1,048,575 and 200 characters, must be shortened with an ellipsis instead, with the
        // edit mark still at the end.
        const struct
        {
            juce::String stored;
            bool cut;
        } cases[] = {
            { "Line one\nLine two", false },
            { "Carriage\r\nreturn\tand tab", false },
            { juce::String::fromUTF8 ("\xe2\x80\xae" "reversed\xe2\x80\x8d" "joined"), false },
            { juce::String::repeatedString ("Wide ", (1 << 20) / 5), true },
            { juce::String::repeatedString ("Long\n", 40), true },
        };

        for (const auto& c : cases)
        {
            for (const auto dirty : { false, true })
            {
                SCOPED_TRACE (c.stored.substring (0, 30).quoted() + (dirty ? " dirty" : "") + " at " + juce::String (scale));
                h.getUiState().set (UIState::CURRENT_PRESET_NAME, c.stored);
                library.setDirty (dirty);

                const auto text = label.getText();
                EXPECT_FALSE (text.containsAnyOf ("\r\n\t"));
                EXPECT_EQ (text.endsWith (" *"), dirty);
                EXPECT_EQ (text.contains (ellipsis), c.cut);
                EXPECT_LE (plain_preset_manager::gui::presets::glyphLineWidth (label.getFont(), text), (float) textArea.getWidth());

                // Painted, it is one line of the label's font inside the label.
                const auto drawn = vandrelith::test::boundsOfOpaquePixels (vandrelith::test::paintToImage (label), 64);
                EXPECT_FALSE (drawn.isEmpty());
                // Two stacked lines would be roughly twice the font's height, so two pixels of
                // slack still tell one line from two.
                EXPECT_LE ((float) drawn.getHeight(), label.getFont().getHeight() + 2.0f) << drawn.toString();
                EXPECT_TRUE (label.getLocalBounds().contains (drawn)) << drawn.toString();
            }
        }

        // The state keeps the name as the host gave it.
        EXPECT_EQ (h.getUiState().get (UIState::CURRENT_PRESET_NAME).toString(), cases[4].stored);
    }
}

TEST (Header, aNameInAnotherScriptDrawsItsOwnGlyphs)
{
    for (const auto scale : { 1.0f, 1.5f })
    {
        EditorHarness h (scale);
        Header header (h.context, *h.getProcessor().presetManager);
        header.setBounds (0, 0, juce::roundToInt (1000.0f * scale), juce::roundToInt (39.0f * scale));
        const auto drawn = [&] (const juce::String& name)
        {
            h.getUiState().set (UIState::CURRENT_PRESET_NAME, name);
            return vandrelith::test::paintToImage (header.presetLabel);
        };

        for (const auto& script : script_names::scripts())
        {
            SCOPED_TRACE (juce::String (script.label) + " at " + juce::String (scale));
            // Glyphs the font lacks would all be drawn as the same box. Two names must therefore
            // differ from each other, and the first also from a string of boxes made for it.
            const auto first = drawn (script.first), second = drawn (script.second), boxes = drawn (script_names::boxesFor (script.first));
            EXPECT_GT (vandrelith::test::channelDistance (first, second), 0) << "two names draw alike";
            EXPECT_GT (vandrelith::test::channelDistance (first, boxes), 0) << "the name draws as boxes";
        }
    }
}

TEST (Header, midiPitchWinsOverZeroLatencyWhichWinsOverTheNormalMode)
{
    HeaderTest t;
    const struct
    {
        bool midi, zeroLatency;
        const char* note;
    } cases[] = {
        { true, true, Header::midiPitchText },
        { true, false, Header::midiPitchText },
        { false, true, Header::zeroLatencyText },
        { false, false, "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.midi ? "midi " : "") + (c.zeroLatency ? "zero latency" : ""));
        // Starts each row with the page closed, as the previous row leaves the value 4 behind when
        // the button is unavailable.
        t.ui().set (UIState::ACTIVE_SETTINGS_SOURCE, 0);
        t.setModes (c.midi, c.zeroLatency);
        const auto unavailable = c.midi || c.zeroLatency;
        EXPECT_EQ (t.header.infoBox.getText(), c.note);
        EXPECT_EQ (t.header.pitchButton.displayOnly, unavailable);

        // A click opens the pitch-detection page only when available; the button is never shown
        // active while unavailable.
        t.click (t.header.pitchButton);
        // In the normal mode the value goes 0, 4 and back to 0 over the two clicks. With MIDI
        // pitch or zero latency on, neither click changes it, even when 4 has been set from
        // elsewhere.
        EXPECT_EQ ((int) t.ui().get (UIState::ACTIVE_SETTINGS_SOURCE), unavailable ? 0 : 4);
        t.ui().set (UIState::ACTIVE_SETTINGS_SOURCE, 4);
        EXPECT_EQ (t.header.pitchButton.active, ! unavailable);
        t.click (t.header.pitchButton);
        EXPECT_EQ ((int) t.ui().get (UIState::ACTIVE_SETTINGS_SOURCE), unavailable ? 4 : 0);
    }
}

TEST (Header, undoAndRedoFollowTheHistoryAndAClickRefreshesThemAtOnce)
{
    HeaderTest t;
    auto& undo = t.h.context.undoManager;
    undo.clearUndoHistory();
    t.h.advance (200);
    EXPECT_FALSE (t.header.undoButton.enabled);
    EXPECT_FALSE (t.header.redoButton.enabled);
    t.click (t.header.undoButton); // harmless with nothing to undo

    undo.beginNewTransaction();
    t.ui().set (UIState::THEME, 1);
    t.h.advance (200);
    EXPECT_TRUE (t.header.undoButton.enabled) << "within 200 ms";
    EXPECT_FALSE (t.header.redoButton.enabled);

    // The clock stands still from here on, so the checks pass only if the click itself refreshes
    // both buttons.
    t.click (t.header.undoButton);
    EXPECT_EQ ((int) t.ui().get (UIState::THEME), 0);
    EXPECT_FALSE (t.header.undoButton.enabled) << "at once, not at the next tick";
    EXPECT_TRUE (t.header.redoButton.enabled);

    t.click (t.header.redoButton);
    EXPECT_EQ ((int) t.ui().get (UIState::THEME), 1);
    EXPECT_TRUE (t.header.undoButton.enabled);
    EXPECT_FALSE (t.header.redoButton.enabled);
}

TEST (Header, theButtonsWriteTheirPropertiesAndTheMakerLogoTogglesTheBypass)
{
    HeaderTest t;
    auto& ui = t.ui();

    t.click (t.header.settingsButton);
    EXPECT_TRUE ((bool) ui.get (UIState::SETTINGS_MODAL_OPEN));
    EXPECT_TRUE (t.header.settingsButton.active);
    EXPECT_NE (t.header.settingsButton.getOverlay(), nullptr) << "the gear ring behind the open gear";
    t.click (t.header.settingsButton);
    EXPECT_FALSE ((bool) ui.get (UIState::SETTINGS_MODAL_OPEN));

    t.click (t.header.browserButton);
    EXPECT_TRUE ((bool) ui.get (UIState::PRESET_BROWSER_OPEN));
    EXPECT_TRUE (t.header.browserButton.active);
    t.header.mouseUp (mouseEventOn (t.header.presetLabel, { 20, 10 }));
    EXPECT_FALSE ((bool) ui.get (UIState::PRESET_BROWSER_OPEN)) << "the preset name opens and closes the browser too";
    // The final argument marks the release as the end of a drag; with the browser closed, a drag
    // mistaken for a click would open it.
    t.header.mouseUp (mouseEventOn (t.header.presetLabel, { 20, 10 }, {}, 1, true));
    EXPECT_FALSE ((bool) ui.get (UIState::PRESET_BROWSER_OPEN)) << "a drag is no click";

    // A counter, not a flag: two saves in a row are two changes of value, where setting a flag to
    // true twice would be just one.
    const auto saves = (int) ui.get (UIState::SAVE_PRESET);
    t.click (t.header.saveButton);
    t.click (t.header.saveButton);
    EXPECT_EQ ((int) ui.get (UIState::SAVE_PRESET), saves + 2);

    auto* bypass = t.h.getProcessor().parameters.getRawParameterValue ("out_bypass");
    t.header.makerLogo.triggerClick();
    t.h.dispatchMessages();
    EXPECT_EQ (bypass->load(), 1.0f);
    t.header.makerLogo.triggerClick();
    t.h.dispatchMessages();
    EXPECT_EQ (bypass->load(), 0.0f);
}

TEST (Header, theMakerLogosBypassIsAnUndoStepOfItsOwn)
{
    HeaderTest t;
    auto& parameters = t.h.getProcessor().parameters;
    auto& undo = t.h.context.undoManager;

    // The tree records parameter values when it flushes them (copyState flushes at once).
    undo.beginNewTransaction ("Mixer slider edit");
    t.setPlain (parameters, "sat_drive", 70.0f);
    // Flushing now puts the drive edit into the mixer's transaction. Left for later, it would be
    // recorded after the logo's click and the undo could take both back.
    parameters.copyState();
    t.header.makerLogo.triggerClick();
    t.h.dispatchMessages();
    parameters.copyState();
    ASSERT_EQ (parameters.getRawParameterValue ("out_bypass")->load(), 1.0f);

    undo.undo();
    EXPECT_EQ (parameters.getRawParameterValue ("out_bypass")->load(), 0.0f);
    EXPECT_FLOAT_EQ (parameters.getRawParameterValue ("sat_drive")->load(), 70.0f) << "the mixer edit stays";
}

TEST (Header, theNoteOnTheUnavailablePitchButtonStaysWithinTheWindow)
{
    // At the widest allowed box, 236 pixels, centring on 43 would put its left edge at -75, and
    // centring on 900 its right edge at 1018 in a 950 pixel window; the box is pushed in to 8
    // pixels from the edge.
    const struct
    {
        int windowWidth, headerX;
        bool clampedLeft;
    } cases[] = {
        { 1000, 0, true },    // the button's centre (43) is too close to the left edge
        { 950, 857, false },  // the button's centre (900) is too close to the right edge
    };

    for (const auto& c : cases)
    {
        HeaderTest t;
        juce::Component window;
        window.setBounds (0, 0, c.windowWidth, 300);
        window.addAndMakeVisible (t.header);
        t.header.setTopLeftPosition (c.headerX, 20);
        t.setModes (true, false);
        t.ui().set (UIState::SHOW_TOOLTIPS, false);

        t.header.mouseEnter (mouseEventOn (t.header.pitchButton, { 10, 10 }));
        ASSERT_EQ (t.header.infoBox.getParentComponent(), &window);
        ASSERT_TRUE (t.header.infoBox.isVisible());
        const auto box = t.header.infoBox.getBounds();
        if (c.clampedLeft)
            EXPECT_EQ (box.getX(), 8);
        else
            EXPECT_EQ (box.getRight(), c.windowWidth - 8);
        EXPECT_EQ (box.getY(), 20 + 39 + 4);
        EXPECT_LE (box.getWidth(), 220 + 16);

        t.header.mouseExit (mouseEventOn (t.header.pitchButton, { 10, 10 }));
        EXPECT_FALSE (t.header.infoBox.isVisible());

        // With tooltips on the note goes to the tooltip bar instead.
        t.ui().set (UIState::SHOW_TOOLTIPS, true);
        t.header.mouseEnter (mouseEventOn (t.header.pitchButton, { 10, 10 }));
        EXPECT_FALSE (t.header.infoBox.isVisible());

        // Back in the normal mode a shown note disappears.
        t.ui().set (UIState::SHOW_TOOLTIPS, false);
        t.header.mouseEnter (mouseEventOn (t.header.pitchButton, { 10, 10 }));
        // No mouseExit is sent, so it is the mode change that has to hide the note.
        t.setModes (false, false);
        EXPECT_FALSE (t.header.infoBox.isVisible());
        // The window is declared after t and destroyed before it, so the header is taken out while
        // both are alive.
        window.removeChildComponent (&t.header);
    }
}

TEST (Header, paintsItsBackgroundRuleAndSeparators)
{
    HeaderTest t;
    const auto& colours = t.h.lookAndFeel.getColours();
    const auto image = vandrelith::test::paintToImage (t.header);
    // The flat background has to match almost exactly; the bottom rule, on the last of the 39
    // rows, and the separator get a wider tolerance.
    EXPECT_LE (vandrelith::test::channelDistance (image.getPixelAt (100, 2), colours.headerBackground), 2);
    EXPECT_LE (vandrelith::test::channelDistance (image.getPixelAt (300, 38), colours.headerBottomRule), 40);
    EXPECT_LE (vandrelith::test::channelDistance (image.getPixelAt (28, 10), colours.headerSeparator), 40);
}
