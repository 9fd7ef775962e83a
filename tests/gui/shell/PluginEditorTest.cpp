/*
 * Opens real editors on real processors and checks how the two keep in step. Parameters and UI
 * state are written as a host or a view would write them, and the tests then read the window, its
 * views and the stored values. Some effects happen inside the write and others wait for the
 * message loop or the next frame, and several tests check on which side of that line an effect
 * falls. Later parts go through the whole window: its size rules, reset, theme, the preset
 * browser, and resizing by drag.
 */
#include "processor/PluginParameters.h"
#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <random>
#include <stdexcept>
#include <thread>

namespace
{
// Takes the value in the parameter's own units and converts it to the 0 to 1 range that hosts
// write. The assertion leaves this helper alone, not the test that called it, but it prevents a
// call through null.
void setPlain (AudioPluginAudioProcessor& processor, const juce::String& id, float value)
{
    auto* parameter = processor.parameters.getParameter (id);
    ASSERT_NE (parameter, nullptr) << id;
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

float plain (AudioPluginAudioProcessor& processor, const juce::String& id)
{
    return processor.parameters.getRawParameterValue (id)->load();
}

// Twenty milliseconds of the real message loop: enough for posted messages, but not a promise that
// a frame of the editor has come.
void letTheMessageThreadRun() { juce::MessageManager::getInstance()->runDispatchLoopUntil (20); }

// The values are in the parameters' own units. The braces further down fill the fields by
// position, so their order is part of what the tests rely on.
struct Compressor { float ratio, attack, release, detection, autoMakeup; };

Compressor compressorOf (AudioPluginAudioProcessor& processor)
{
    return { plain (processor, "comp_ratio"), plain (processor, "comp_attack"), plain (processor, "comp_release"),
             plain (processor, "comp_detection"), plain (processor, "comp_auto_makeup") };
}

// Ratio and times pass through the 0 to 1 range and back, which costs a little precision, so they
// get a tolerance. Detection and make-up are switch-like values and must match exactly.
bool holds (const Compressor& actual, const Compressor& expected)
{
    return std::abs (actual.ratio - expected.ratio) <= 1.0e-4f && std::abs (actual.attack - expected.attack) <= 1.0e-5f
           && std::abs (actual.release - expected.release) <= 1.0e-5f && actual.detection == expected.detection
           && actual.autoMakeup == expected.autoMakeup;
}

/** The open editor applies a style on its next frame, which a busy machine (or a sanitizer) may
    put off: runs the message loop until the compressor holds what is expected, or gives up after
    seconds. */
void letTheEditorApply (AudioPluginAudioProcessor& processor, const Compressor& expected)
{
    const auto giveUp = juce::Time::getMillisecondCounterHiRes() + 10000.0;
    // The loop runs at least once, even if the values already match, so that a wrong late write
    // has a chance to show. After ten seconds it stops without failing; the check that follows
    // reports what is wrong.
    do
        letTheMessageThreadRun();
    while (! holds (compressorOf (processor), expected) && juce::Time::getMillisecondCounterHiRes() < giveUp);
}

// Compares value by value where holds() gives a single yes or no, so that a failure names the
// setting that is off.
void expectCompressor (AudioPluginAudioProcessor& processor, const Compressor& expected, const char* when)
{
    const auto actual = compressorOf (processor);
    EXPECT_NEAR (actual.ratio, expected.ratio, 1.0e-4f) << when;
    EXPECT_NEAR (actual.attack, expected.attack, 1.0e-5f) << when;
    EXPECT_NEAR (actual.release, expected.release, 1.0e-5f) << when;
    EXPECT_EQ (actual.detection, expected.detection) << when;
    EXPECT_EQ (actual.autoMakeup, expected.autoMakeup) << when;
}
} // namespace

TEST (PluginEditor, choosingACompressionStyleWhileTheEditorIsOpenWritesItsSettings)
{
    AudioPluginAudioProcessor processor;
    setPlain (processor, "comp_ratio", 3.0f);
    setPlain (processor, "comp_auto_makeup", 0.0f);
    // Taken after ratio and make-up were changed to 3 and 0, which differ from the 4 and 1 of
    // Punch. Otherwise bringing them back could not be told from doing nothing.
    const auto ownSettings = compressorOf (processor);

    // No editor: the style choice alone changes.
    setPlain (processor, "comp_style", 2.0f);
    letTheMessageThreadRun();
    expectCompressor (processor, ownSettings, "without an editor");

    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
    ASSERT_NE (editor, nullptr);

    // Ratio, attack, release, detection and make-up, in the order of the struct.
    const Compressor punch { 4.0f, 0.02f, 0.15f, 1.0f, 1.0f };
    setPlain (processor, "comp_style", 1.0f);
    letTheEditorApply (processor, punch);
    expectCompressor (processor, punch, "Punch chosen");

    setPlain (processor, "comp_style", 3.0f);
    letTheEditorApply (processor, ownSettings);
    expectCompressor (processor, ownSettings, "Custom brings the own settings back");

    // With the editor gone, a style is again just a stored choice: the compressor keeps its
    // values, as it did before the editor was opened.
    editor.reset();
    setPlain (processor, "comp_style", 0.0f);
    letTheMessageThreadRun();
    expectCompressor (processor, ownSettings, "after the editor closed");
}

TEST (PluginEditor, aRestoredStateKeepsItsCompressorSettingsWhileTheEditorIsOpen)
{
    // A state whose style and compressor values disagree: the values were the user's own.
    AudioPluginAudioProcessor source;
    // There is no editor on this processor, so the style writes no settings and a ratio of 5.5 can
    // stand beside it in the saved state.
    setPlain (source, "comp_style", 2.0f);
    setPlain (source, "comp_ratio", 5.5f);
    juce::MemoryBlock chunk;
    source.getStateInformation (chunk);
    const auto stored = compressorOf (source);

    AudioPluginAudioProcessor processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
    // The restore changes the style while an editor is listening. That must not be taken for a
    // user's choice, or the style's settings would overwrite the 5.5.
    processor.setStateInformation (chunk.getData(), (int) chunk.getSize());
    letTheMessageThreadRun();

    EXPECT_EQ (plain (processor, "comp_style"), 2.0f);
    expectCompressor (processor, stored, "after the restore");
}

TEST (PluginEditor, hostAutomationWhileEditorsOpenAndCloseReachesNoViewHalfBuiltOrHalfGone)
{
    // Under the thread sanitizer this shows every view and attachment that a host's automation
    // thread calls into while it is being built or taken apart (its parts are rewritten then).
    AudioPluginAudioProcessor first, second;
    // Filled before the thread starts and only read after that, so the list itself needs no lock.
    // The pointers belong to the two processors, which outlive the thread.
    std::vector<juce::RangedAudioParameter*> automated;
    for (auto* processor : { &first, &second })
    {
        for (auto* parameter : processor->getParameters())
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter); ranged != nullptr && ranged->getParameterID() != "out_bypass")
                automated.push_back (ranged);
        for (const auto& id : PluginParameters::hiddenParameterList)
            if (auto* hidden = processor->hiddenParameters.getParameter (id))
                automated.push_back (hidden);
    }

    std::atomic<bool> stop { false };
    std::thread automation ([&]
                            {
                                // A fixed seed gives the same sequence of values in each run; the
                                // timing against the editors still varies.
                                std::mt19937 random (45);
                                std::uniform_real_distribution<float> unit (0.0f, 1.0f);
                                // The flag is looked at once per pass over the whole list, so a
                                // pass that has begun is finished before the thread ends.
                                while (! stop.load())
                                    for (auto* parameter : automated)
                                        parameter->setValueNotifyingHost (unit (random));
                            });

    for (int round = 0; round < 2; ++round)
    {
        // Two editors at once, so that anything the editors of one process share is also built and
        // taken down under automation. The loop run in between gives their timers and messages a
        // turn.
        std::unique_ptr<juce::AudioProcessorEditor> a (first.createEditor());
        std::unique_ptr<juce::AudioProcessorEditor> b (second.createEditor());
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
        a.reset();
        b.reset();
    }

    stop.store (true);
    // The thread must have ended before the processors go out of scope, since it writes to their
    // parameters. There is nothing to compare at the end: the test passes if it gets here without
    // a crash or a sanitizer's report.
    automation.join();
    letTheMessageThreadRun();
}

//==============================================================================
// The editor window on the whole editor.
#include "gui/shell/PluginEditor.h"
#include "gui/support/EditorHarness.h"
#include "gui/support/Pointer.h"
#include "processor/PluginParameters.h"
#include "processor/UIState.h"

namespace
{
using vandrelith::UIState;
using vandrelith::test::EditorHarness;

// Moves ownership to a pointer of the editor's real type. release() deletes nothing; without it
// both pointers would delete the same editor.
std::unique_ptr<AudioPluginAudioProcessorEditor> openEditor (AudioPluginAudioProcessor& processor)
{
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
    auto* ours = dynamic_cast<AudioPluginAudioProcessorEditor*> (editor.get());
    EXPECT_NE (ours, nullptr) << "the processor opens the whole editor";
    editor.release();
    return std::unique_ptr<AudioPluginAudioProcessorEditor> (ours);
}

int stored (AudioPluginAudioProcessor& processor, const vandrelith::UIProperty& property)
{
    return static_cast<int> (processor.uiState.get (property));
}
} // namespace

TEST (EditorWindow, opensAtTheStoredSizeWithinItsLimits)
{
    // What is stored is the content's size, and the window adds a border on all sides. A border is
    // the window's width / 1010 * 5, rounded: 1010 gives 5, 708 gives 3.5 and so 4, 1312 gives 6.5
    // less a little and so 6.
    struct Case
    {
        int width, height;
        int windowWidth, windowHeight;
        int storedWidthAfter, storedHeightAfter;
    };
    const Case cases[] = {
        { 1000, 681, 1010, 691, 1000, 681 },
        { 650, 300, 708, 485, 650, 300 },  // clamped, never corrected
        { 700, 477, 708, 485, 700, 477 },
        { 1300, 885, 1312, 897, 1300, 885 },
        { 1400, 2000, 1312, 897, 1400, 2000 },
        { 1010, 691, 1010, 691, 1000, 681 }, // the legacy size is written back
    };

    for (const auto& c : cases)
    {
        EditorHarness h;
        auto& processor = h.getProcessor();
        // Written before the editor exists, so the sizes are found at opening and not received as
        // a change.
        processor.uiState.set (UIState::EDITOR_WIDTH, c.width);
        processor.uiState.set (UIState::EDITOR_HEIGHT, c.height);
        auto editor = openEditor (processor);
        const auto where = std::to_string (c.width) + " x " + std::to_string (c.height);
        EXPECT_EQ (editor->getWidth(), c.windowWidth) << where;
        EXPECT_EQ (editor->getHeight(), c.windowHeight) << where;
        EXPECT_EQ (stored (processor, UIState::EDITOR_WIDTH), c.storedWidthAfter) << where;
        EXPECT_EQ (stored (processor, UIState::EDITOR_HEIGHT), c.storedHeightAfter) << where;

        // The window's width less the two borders: 1312 - 2 * 6 = 1300, which makes a scale of
        // 1.3, and 708 - 2 * 4 = 700, which makes 0.7.
        const auto contentWidth = editor->getWidth() - 2 * juce::roundToInt (editor->getWidth() / 1010.0f * 5.0f);
        EXPECT_FLOAT_EQ (editor->getVandrelithLookAndFeel().getUiScale(), (float) contentWidth / 1000.0f) << where;
        EXPECT_EQ (editor->getMainView().getWidth(), contentWidth) << where;
    }
}

TEST (EditorWindow, followsAStoredSizeOneUpdateLaterAndStoresSizesTheHostGivesIt)
{
    EditorHarness h;
    auto& processor = h.getProcessor();
    auto editor = openEditor (processor);

    processor.uiState.set (UIState::EDITOR_WIDTH, 1200);
    // Two writes before the loop runs. The one update that follows must use the latest value,
    // 1300, which with its borders is 1312.
    processor.uiState.set (UIState::EDITOR_WIDTH, 1300);
    EXPECT_EQ (editor->getWidth(), 1010) << "not inside the property write";
    EditorHarness::dispatchMessages();
    EXPECT_EQ (editor->getWidth(), 1312);
    EXPECT_EQ (editor->getHeight(), 897);
    // The height that goes with 1300 would be 885. Storing it from inside the editor's own resize
    // would be one more change to react to.
    EXPECT_EQ (stored (processor, UIState::EDITOR_HEIGHT), 681) << "its own resize writes nothing back";

    // A size from outside (the host) is brought inside the rules and stored.
    editor->setSize (1200, 800);
    EditorHarness::dispatchMessages();
    EXPECT_EQ (editor->getWidth(), 1200);
    EXPECT_EQ (editor->getHeight(), 821);
    EXPECT_EQ (stored (processor, UIState::EDITOR_WIDTH), 1188);
    EXPECT_EQ (stored (processor, UIState::EDITOR_HEIGHT), 809);
}

TEST (EditorWindow, resetReturnsEveryParameterToItsDefaultAsAnUndoStepOfItsOwn)
{
    EditorHarness h;
    auto& processor = h.getProcessor();
    auto editor = openEditor (processor);

    // Leaves a named transaction open. A reset that did not begin its own would be added to this
    // one, and a single undo would take back both.
    processor.undoManager.beginNewTransaction ("Mixer plot edit");
    for (auto* parameter : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            ranged->setValueNotifyingHost (ranged->getDefaultValue() < 0.5f ? 0.9f : 0.1f);
    for (const auto& id : PluginParameters::hiddenParameterList)
        if (auto* hidden = processor.hiddenParameters.getParameter (id))
            hidden->setValueNotifyingHost (hidden->getDefaultValue() < 0.5f ? 0.9f : 0.1f);
    processor.uiState.set (UIState::CURRENT_PRESET_NAME, "Deep Growl");
    processor.presetManager->setDirty (true);

    // The property works as a counter. A value tree does not report a write of the value it
    // already has, so each request has to store a new number.
    processor.uiState.set (UIState::RESET_TO_DEFAULT, stored (processor, UIState::RESET_TO_DEFAULT) + 1);

    // No messages are dispatched in between, so the reset must be complete when the write returns.
    for (auto* parameter : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
        {
            EXPECT_EQ (ranged->getValue(), ranged->getDefaultValue()) << ranged->getParameterID();
        }
    for (const auto& id : PluginParameters::hiddenParameterList)
        if (auto* hidden = processor.hiddenParameters.getParameter (id))
        {
            EXPECT_EQ (hidden->getValue(), hidden->getDefaultValue()) << id;
        }
    EXPECT_FALSE (processor.presetManager->isDirty());
    EXPECT_EQ (processor.uiState.get (UIState::CURRENT_PRESET_NAME).toString(), "");
    // The description is that of the latest undo step. If it were still the mixer's, the reset
    // would have no step of its own.
    EXPECT_NE (processor.undoManager.getUndoDescription(), "Mixer plot edit") << "the reset joined the mixer edit";
}

TEST (EditorWindow, appearsInTheStoredThemeAndFollowsThemeChangesInOneRefresh)
{
    EditorHarness h;
    auto& processor = h.getProcessor();
    // Stored before the editor opens, so the first picture must already be in this theme, not
    // switched to it afterwards.
    processor.uiState.set (UIState::THEME, 1);
    auto editor = openEditor (processor);
    auto& lookAndFeel = editor->getVandrelithLookAndFeel();
    EXPECT_EQ (lookAndFeel.getTheme(), 1);
    EXPECT_EQ (editor->getFrame().getFrameColour(), lookAndFeel.getColours().windowBackground);

    // Theme and colour change one after the other, and neither may take effect before the loop
    // runs. A refresh between them would show the new theme with the old colour.
    processor.uiState.set (UIState::THEME, 0);
    processor.uiState.set (UIState::SIGNATURE_COLOUR, "#FF8040");
    EXPECT_EQ (lookAndFeel.getTheme(), 1) << "posted, not inside the write";
    EditorHarness::dispatchMessages();
    EXPECT_EQ (lookAndFeel.getTheme(), 0);
    // The stored text has six digits and no alpha; the colour made from it is fully opaque.
    EXPECT_EQ (lookAndFeel.getPrefs().signatureArgb, 0xFFFF8040u);
    // The mixer lies deep in the editor, so this shows that the change reached the views and not
    // just the look-and-feel.
    EXPECT_EQ (editor->getMainView().mixer.getTheme(), vandrelith::Theme::dark);
    EXPECT_EQ (editor->getFrame().getFrameColour(), lookAndFeel.getColours().windowBackground);
}

TEST (EditorWindow, closingWithTheSettingsOpenLeavesThemClosed)
{
    EditorHarness h;
    auto& processor = h.getProcessor();
    auto editor = openEditor (processor);
    // Acts at once: the write itself opens the popup, with no messages needed.
    processor.uiState.set (UIState::SETTINGS_MODAL_OPEN, true);
    EXPECT_EQ (editor->getMainView().modalHandler.activeModal, vandrelith::ModalId::settings);

    // The flag outlives the editor in the processor's state. Left on, the next editor would find
    // the settings marked as open.
    editor.reset();
    EXPECT_FALSE (static_cast<bool> (processor.uiState.get (UIState::SETTINGS_MODAL_OPEN)));

    // An audio-settings request in a plug-in opens nothing and harms nothing.
    editor = openEditor (processor);
    processor.uiState.set (UIState::SHOW_AUDIO_SETTINGS, stored (processor, UIState::SHOW_AUDIO_SETTINGS) + 1);
    EditorHarness::dispatchMessages();
}

TEST (EditorWindow, tellsTheHostWhichParameterAControlBelongsTo)
{
    EditorHarness h;
    auto& processor = h.getProcessor();
    auto editor = openEditor (processor);

    // The inner component has no ID of its own, so its parameter must be found by walking up to
    // the holder. The plain one has neither an ID nor a parent to ask.
    juce::Component holder, inner, plain;
    holder.setComponentID ("out_gain");
    holder.addChildComponent (inner);
    EXPECT_EQ (editor->getControlParameterIndex (inner), processor.parameters.getParameter ("out_gain")->getParameterIndex());
    EXPECT_EQ (editor->getControlParameterIndex (plain), -1);

    // This ID belongs to a parameter that the host's list does not contain, so there is no index
    // to give.
    plain.setComponentID ("processing_mode"); // hidden: never reported
    EXPECT_EQ (editor->getControlParameterIndex (plain), -1);
}

namespace
{
/** Stands in for a host's component around the editor: it deletes whatever children it still holds
    when it goes, as the framework's plug-in wrapper does when the host closes the editor. */
struct HostSide : juce::Component
{
    ~HostSide() override { deleteAllChildren(); }
};

/** The largest size a component was ever given. */
struct LargestSize : juce::ComponentListener
{
    void componentMovedOrResized (juce::Component& c, bool, bool) override
    {
        width = juce::jmax (width, c.getWidth());
        height = juce::jmax (height, c.getHeight());
    }
    int width = 0, height = 0;
};

/** Every "editorWidth" the UI state was given. */
struct StoredWidths : juce::ValueTree::Listener
{
    // Called for a change of any property in the tree, so the others are sifted out by their key.
    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override
    {
        if (property == UIState::EDITOR_WIDTH.key)
            widths.push_back (static_cast<int> (tree[property]));
    }
    std::vector<int> widths;
};
} // namespace

TEST (EditorWindow, theNoteOfTheUnavailablePitchButtonLivesInTheEditorAndLeavesWithIt)
{
    EditorHarness h;
    auto& processor = h.getProcessor();
    // With pitch taken from MIDI the button has nothing to switch. Tooltips are turned off as
    // well, to show that this explanation does not depend on them.
    processor.parameters.getParameter ("pitch_midi_input")->setValueNotifyingHost (1.0f);
    processor.uiState.set (UIState::SHOW_TOOLTIPS, false);

    // Declared before the editor on purpose: should an assertion end the test early, the editor
    // goes first and leaves its parent. The other way round, the host's side would delete it and
    // the pointer would delete it again.
    HostSide hostSide;
    auto editor = openEditor (processor);
    hostSide.setSize (editor->getWidth(), editor->getHeight());
    hostSide.addAndMakeVisible (*editor);

    auto& header = editor->getMainView().header;
    ASSERT_TRUE (header.pitchButton.displayOnly) << "MIDI pitch: the button only explains itself";
    // The header gets the event, with the button as the component it came from, and has to work
    // out from that which button is meant.
    header.mouseEnter (vandrelith::test::mouseEventOn (header.pitchButton, { 10, 10 }));
    ASSERT_TRUE (header.infoBox.isVisible());
    EXPECT_EQ (header.infoBox.getParentComponent(), editor.get()) << "above every view, inside the editor";
    EXPECT_EQ (hostSide.getNumChildComponents(), 1) << "the host's side holds the editor alone";
    // The sum is the border of 5, the 39 down to the button's lower edge inside the view, and a
    // gap of 4.
    EXPECT_EQ (header.infoBox.getPosition(), juce::Point<int> (8, 5 + 39 + 4)) << "8 pixels off the window's edge, under the button";

    // The host takes its editor away and deletes the rest: nothing of ours is left to delete.
    hostSide.removeChildComponent (editor.get());
    editor.reset();
    EXPECT_EQ (hostSide.getNumChildComponents(), 0);
}

TEST (EditorWindow, aSizeTheHostImposesIsBroughtInsideTheRulesBeforeAnyViewIsLaidOutAtIt)
{
    // Laying out or painting the views at a host's huge size costs seconds and gigabytes (and more
    // than the renderer can address): the window takes its allowed size at once, inside the call.
    const struct
    {
        int width, height, settledWidth, settledHeight;
    } cases[] = {
        { 32000, 32000, 1312, 897 },
        { 16000, 12000, 1312, 897 },
        { 1, 1, 708, 485 },
        { 1200, 800, 1200, 821 },
    };

    for (const auto& c : cases)
    {
        const auto where = std::to_string (c.width) + " x " + std::to_string (c.height);
        EditorHarness h;
        auto& processor = h.getProcessor();
        auto editor = openEditor (processor);
        LargestSize mainView;
        StoredWidths stored;
        // Attached after the opening, so what they record comes from the host's resize alone.
        editor->getMainView().addComponentListener (&mainView);
        processor.uiState.tree.addListener (&stored);

        // A plain component that does not delete its children, unlike the one above, so the editor
        // stays with its own pointer.
        juce::Component hostSide;
        hostSide.setSize (c.width, c.height);
        hostSide.addAndMakeVisible (*editor);
        // The settled size is checked right after this call, with no messages dispatched, because
        // a later correction would already have laid out the views at the huge size.
        editor->setBounds (hostSide.getLocalBounds()); // what the host's wrapper does with its own size

        EXPECT_EQ (editor->getWidth(), c.settledWidth) << where;
        EXPECT_EQ (editor->getHeight(), c.settledHeight) << where;
        // The largest window, 1312 by 897, less its borders of 6 is 1300 by 885.
        EXPECT_LE (mainView.width, 1300) << where;
        EXPECT_LE (mainView.height, 885) << where;
        EXPECT_LE (editor->getVandrelithLookAndFeel().getUiScale(), 1.3f) << where;
        // A size outside the limits that slipped into the state for a moment would be found by the
        // next editor or saved with the session.
        for (auto width : stored.widths)
            EXPECT_TRUE (width >= 700 && width <= 1300) << where << ": stored " << width;

        // A second update must find nothing left to correct; otherwise window and stored size
        // would keep answering each other.
        EditorHarness::dispatchMessages();
        EXPECT_EQ (editor->getWidth(), c.settledWidth) << where << ", one update later";
        // Both listeners are locals declared after the editor, so they are destroyed before it and
        // have to be taken off first.
        processor.uiState.tree.removeListener (&stored);
        editor->getMainView().removeComponentListener (&mainView);
        hostSide.removeChildComponent (editor.get());
    }
}

//==============================================================================
// The browser end to end through the editor.
#include "presets/BrowserRows.h"
#include "presets/browser/PresetBrowserImpl.h"
#include "presets/browser/PresetCell.h"

namespace
{
// A press in the middle of the component without modifiers. The start of the press equals its
// position and time, so it cannot be taken for a drag; the click count is what tells a first press
// from a second.
juce::MouseEvent clickOn (juce::Component& component, int clicks)
{
    const auto centre = component.getLocalBounds().getCentre().toFloat();
    const auto now = juce::Time::getCurrentTime();
    return { juce::Desktop::getInstance().getMainMouseSource(), centre, juce::ModifierKeys(),
             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX, juce::MouseInputSource::defaultTiltY,
             &component, &component, now, centre, now, clicks, false };
}

/** Two presses and releases, then the double-click notification, as the framework delivers them. */
void doubleClick (juce::Component& row)
{
    // The row gets the first click as a complete one, so whatever a single click does has happened
    // before the double-click arrives.
    for (int clicks : { 1, 2 })
    {
        row.mouseDown (clickOn (row, clicks));
        row.mouseUp (clickOn (row, clicks));
    }
    row.mouseDoubleClick (clickOn (row, 2));
}

/** A pack of the given presets in the library's folder, scanned. It goes with this object, so the
    other tests of the run (which share the data root) never see it. */
struct ScopedPack
{
    // The files exist before the scan, and the scan is what puts them into the library's list.
    // Without it, looking for one of the presets would fail.
    ScopedPack (plain_preset_manager::presets::PresetManager& library, const juce::String& name,
                std::initializer_list<const char*> presetNames)
        : folder (library.getOptions().presetsFolder.getChildFile (name))
    {
        folder.createDirectory();
        for (const auto* presetName : presetNames)
            library.writePresetFile (folder.getChildFile (juce::String (presetName) + library.getOptions().extension),
                                     library.createPresetObject (presetName), true);
        library.reloadDatabase();
    }

    // Removes the files but does not scan again, so the library goes on listing the pack until its
    // next scan. Tests declare the pack after the harness, so the folder goes while the library
    // still exists.
    ~ScopedPack() { folder.deleteRecursively(); }

    const juce::File folder;
};

// Returns a reference into the library's own list. A new scan may replace that list, so keep a
// copy of what is needed beyond it. A missing preset throws, which fails the test with the name
// instead of following a null.
const plain_preset_manager::presets::PresetInfo& listedPreset (const plain_preset_manager::presets::PresetManager& library,
                                                               const juce::String& packName, const juce::String& presetName)
{
    for (const auto& pack : library.getPacks())
        for (const auto& preset : pack.presets)
            if (pack.name == packName && preset.name == presetName)
                return preset;
    throw std::runtime_error ("not listed: " + presetName.toStdString());
}

plain_preset_manager::gui::presets::PresetCell* presetRow (plain_preset_manager::gui::presets::PresetBrowserComponent::Impl& panel,
                                                           const juce::File& file)
{
    // Compares files, not names, since two packs may hold presets of the same name.
    return browser_rows::presetRow (panel, [&file] (const plain_preset_manager::presets::PresetInfo& p) { return p.file == file; });
}

/** The presets the browser shows as current, by name. */
juce::StringArray currentRows (plain_preset_manager::gui::presets::PresetBrowserComponent::Impl& panel,
                               const plain_preset_manager::presets::PresetManager& library)
{
    // Gathers all matches instead of stopping at the first, so that a second row wrongly marked as
    // current would be noticed.
    juce::StringArray names;
    for (const auto& pack : library.getPacks())
        for (const auto& preset : pack.presets)
            if (panel.matchesReference (preset))
                names.add (preset.name);
    return names;
}
} // namespace

TEST (EditorWindow, opensTheBrowserFromTheHeaderAndADoubleClickedPresetNamesTheHeader)
{
    EditorHarness h;
    auto& processor = h.getProcessor();
    auto& library = *processor.presetManager;
    // The pack has to be in the library before the editor opens, so it is written and scanned
    // first.
    const auto pack = library.getOptions().presetsFolder.getChildFile ("Deep Cuts");
    ASSERT_TRUE (pack.createDirectory());
    for (const auto* name : { "Round Floor", "Warm Growl" })
        library.writePresetFile (pack.getChildFile (juce::String (name) + library.getOptions().extension),
                                 library.createPresetObject (name), true);
    library.reloadDatabase();

    auto editor = openEditor (processor);
    auto& view = editor->getMainView();
    // Calls the button's handler directly, so no mouse or layout is involved in opening the
    // browser.
    view.header.browserButton.onClick();
    ASSERT_TRUE (view.presetBrowser.isVisible());
    EXPECT_TRUE (static_cast<bool> (processor.uiState.get (UIState::PRESET_BROWSER_OPEN)));

    auto& panel = view.presetBrowser.getPanel();
    // The panel takes a pointer to the library's own pack, which is why the loop runs over
    // references; the address of a copy would be gone after the round.
    for (const auto& p : library.getPacks())
        if (p.name == "Deep Cuts")
            panel.selectPack (&p);

    // A preset has a row once its pack is selected, so this search has to come after the
    // selection.
    juce::Component* row = browser_rows::presetRow (panel, [] (const plain_preset_manager::presets::PresetInfo& p) { return p.name == "Warm Growl"; });
    ASSERT_NE (row, nullptr) << "the preset is listed";

    doubleClick (*row);
    h.advance (200);

    EXPECT_FALSE (view.presetBrowser.isVisible()) << "a double-click closes the browser";
    EXPECT_FALSE (static_cast<bool> (processor.uiState.get (UIState::PRESET_BROWSER_OPEN)));
    ASSERT_NE (library.getCurrentPreset(), nullptr);
    EXPECT_EQ (library.getCurrentPreset()->name, "Warm Growl");
    // The header shows the name in capitals, while the library keeps it as it was written.
    EXPECT_EQ (view.header.presetLabel.getText(), "WARM GROWL");
}

TEST (EditorWindow, aResetLeavesNoPresetCurrentSoNothingOldShowsAndNextStartsAtTheTop)
{
    EditorHarness h;
    auto& processor = h.getProcessor();
    auto& library = *processor.presetManager;
    const ScopedPack pack (library, "Reset Steps", { "Alpha", "Bravo", "Charlie" });
    // Bravo has a neighbour on each side, so a "next" that still counted from it would land on
    // another preset than one that starts at the top.
    ASSERT_TRUE (library.loadPreset (listedPreset (library, "Reset Steps", "Bravo")));

    auto editor = openEditor (processor);
    auto& view = editor->getMainView();
    auto& panel = view.presetBrowser.getPanel();
    processor.uiState.set (UIState::PRESET_BROWSER_OPEN, true);
    ASSERT_EQ (view.header.presetLabel.getText(), "BRAVO");
    // Makes sure the browser marks Bravo before the reset; otherwise the empty list after it would
    // prove nothing.
    ASSERT_EQ (currentRows (panel, library), juce::StringArray ({ "Bravo" }));

    processor.uiState.set (UIState::RESET_TO_DEFAULT, stored (processor, UIState::RESET_TO_DEFAULT) + 1);

    EXPECT_EQ (library.getCurrentPreset(), nullptr);
    EXPECT_EQ (view.header.presetLabel.getText(), "INIT");
    EXPECT_TRUE (currentRows (panel, library).isEmpty()) << "the open browser shows no preset as current";

    // Opened again, the browser shows what the header says.
    processor.uiState.set (UIState::PRESET_BROWSER_OPEN, false);
    processor.uiState.set (UIState::PRESET_BROWSER_OPEN, true);
    EXPECT_EQ (currentRows (panel, library), juce::StringArray ({ "INIT" }));

    // Asks for the list with an empty filter, to learn from the library what comes after INIT
    // instead of assuming it; packs from elsewhere may be listed too.
    const auto listed = library.getFilteredPresets ({});
    ASSERT_GE (listed.presets.size(), 2u);
    ASSERT_EQ (listed.presets.front()->name, "INIT");
    view.header.nextButton.onClick();
    ASSERT_NE (library.getCurrentPreset(), nullptr);
    EXPECT_EQ (library.getCurrentPreset()->file, listed.presets[1]->file) << "the first preset after INIT, not the one after Bravo";
}

TEST (EditorWindow, aListedPresetThatNoLongerLoadsLeavesTheHeaderTheStoredNameAndTheEditMarkAsTheyWere)
{
    EditorHarness h;
    auto& processor = h.getProcessor();
    auto& library = *processor.presetManager;
    const ScopedPack pack (library, "Failing Steps", { "Alpha", "Bravo" });
    ASSERT_TRUE (library.loadPreset (listedPreset (library, "Failing Steps", "Alpha")));
    // Takes a copy of the path. The list it comes from is scanned again later in the test, and the
    // path is needed after that.
    const auto bravo = listedPreset (library, "Failing Steps", "Bravo").file;

    auto editor = openEditor (processor);
    auto& view = editor->getMainView();
    auto& panel = view.presetBrowser.getPanel();
    processor.uiState.set (UIState::PRESET_BROWSER_OPEN, true);
    // Set after loading and opening, so the header has a star to lose if the failed load gets too
    // far.
    library.setDirty (true);
    ASSERT_EQ (view.header.presetLabel.getText(), "ALPHA *");

    auto* row = presetRow (panel, bravo);
    ASSERT_NE (row, nullptr);
    bravo.replaceWithText ({}); // emptied while the browser lists it
    // The row is used for the last time here. The messages dispatched at the end rebuild the list,
    // and the pointer may not be followed after that.
    doubleClick (*row);

    // Header, stored name, current preset and edit mark are four separate places. A load that
    // changed any of them before reading the file would leave them disagreeing.
    EXPECT_EQ (view.header.presetLabel.getText(), "ALPHA *");
    EXPECT_EQ (processor.uiState.get (UIState::CURRENT_PRESET_NAME).toString(), "Alpha");
    ASSERT_NE (library.getCurrentPreset(), nullptr);
    EXPECT_EQ (library.getCurrentPreset()->name, "Alpha");
    EXPECT_TRUE (library.isDirty());
    EXPECT_TRUE (view.presetBrowser.isVisible()) << "the browser stays to say why";
    EXPECT_EQ (panel.dialogPanel.getMessage(), "Could not load the preset \"Bravo\": its file is empty.");

    EditorHarness::dispatchMessages();
    EXPECT_EQ (presetRow (panel, bravo), nullptr) << "rescanned: the empty file is no preset";
}

TEST (EditorWindow, aBurstOfResizeDragMovesLaysTheEditorOutOnceAFrameAtTheLastSizeAskedFor)
{
    // A host that idles its editor sparsely hands it a drag's moves in bursts: each move asks for a
    // new size, and each size lays the whole editor out; only the last of a frame is laid out.
    struct Case
    {
        const char* what;
        bool corner;
    };
    const Case cases[] = { { "the corner grip", true }, { "the right edge", false } };
    // Xlib's own error handler ends the process, so it is replaced before the pointer touches the
    // desktop.
    vandrelith::test::installNonFatalXErrorHandler();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EditorHarness h;
        auto editor = openEditor (h.getProcessor());
        vandrelith::test::DesktopPointer pointer (*editor);
        // Lets the opening settle, so that its layouts are over before the counting begins.
        h.advance (vandrelith::ManualUiClock::frameMs);

        struct Layouts : juce::ComponentListener
        {
            // Counts changes of size; being moved without one costs no layout.
            void componentMovedOrResized (juce::Component&, bool, bool wasResized) override { count += wasResized ? 1 : 0; }
            int count = 0;
        } layouts;
        editor->getMainView().addComponentListener (&layouts);

        const auto width = editor->getWidth();
        // Three pixels in from the corner, or two in from the right edge at half the height, so
        // each press lands on its own grip.
        const auto grip = c.corner ? juce::Point<float> ((float) width - 3.0f, (float) editor->getHeight() - 3.0f)
                                   : juce::Point<float> ((float) width - 2.0f, (float) editor->getHeight() / 2.0f);
        pointer.press (grip);
        for (int move = 1; move <= 300; ++move)
        {
            // Odd moves ask for 60 more and even ones for 30, so each differs from the one before
            // and none can be skipped as unchanged. Move 300 is even, so the drag ends at 30.
            const auto by = move % 2 == 1 ? 60.0f : 30.0f;
            // Distances are measured from the first press, so they do not add up. For the corner
            // the height follows at 0.681 of the width, 40.9 for 60, which keeps to the window's
            // shape.
            pointer.dragTo (grip + juce::Point<float> (by, c.corner ? by * 0.681f : 0.0f));
        }
        EXPECT_EQ (layouts.count, 0) << "laid out before the frame";
        h.advance (vandrelith::ManualUiClock::frameMs);
        EXPECT_EQ (layouts.count, 1);
        // A 30 here rather than 60 shows that the frame took the last request, not the first or
        // the largest.
        EXPECT_EQ (editor->getWidth(), width + 30) << "the last size asked for";
        pointer.release();
        h.advance (vandrelith::ManualUiClock::frameMs);
        EXPECT_EQ (layouts.count, 1) << "the drag's end asks for nothing new";
        // The counter is a local declared after the editor and goes before it, so it must not stay
        // registered.
        editor->getMainView().removeComponentListener (&layouts);
    }
}
