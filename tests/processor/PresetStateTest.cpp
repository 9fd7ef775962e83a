/*
 * Exercises how plug-in state travels through presets, host chunks and preset files: what a saved
 * preset holds, which current values survive a load, and what a refused load leaves untouched. The
 * tests drive a real processor, take a tree from saveStateForPreset or chunkTree and feed it back
 * through applyPresetTree, applyPresetState or the preset manager. The second argument of
 * applyPresetTree decides the rules: true loads a preset, which honours the keep-list, and false
 * restores a host chunk. Where a test sets up a ScopedDataHome it does so before the processor,
 * because construction already writes the INIT file and lists the packs.
 */
#include "StateTestSupport.h"
#include "presets/PresetFileFormat.h"
#include "processor/ParameterHelpers.h"
#include "processor/PluginParameters.h"
#include "processor/StateXml.h"
#include "processor/UIState.h"

#include <gtest/gtest.h>

#include <random>
#include <thread>

using vandrelith::UIProperty;
using vandrelith::UIState;

namespace
{
/** The values the keep-list is about, away from their defaults. */
const std::pair<const char*, float> keepListValues[] = {
    { "out_input_gain", 6.0f }, { "out_gain", -8.0f }, { "pitch_midi_input", 1.0f }, { "pitch_scale_type", 3.0f },
    { "pitch_scale_root", 5.0f }, { "sub_gain", -20.0f },
};

// Looks in the visible tree first and falls back to the hidden one, so "processing_mode" is read
// from hiddenParameters. An id found in neither tree still goes to the hidden lookup, so callers
// must pass an id that exists.
float anyPlainValue (AudioPluginAudioProcessor& processor, const juce::String& id)
{
    auto* tree = processor.parameters.getParameter (id) != nullptr ? &processor.parameters : &processor.hiddenParameters;
    return plainValue (*tree, id);
}

// Builds the shape applyPresetState expects, an object whose valueTreeXml property holds the text,
// without checking that text, so that broken XML can be wrapped too.
juce::var presetObject (const juce::String& valueTreeXml)
{
    auto* object = new juce::DynamicObject();
    // The var takes a counted reference to the raw pointer, so the object stays alive for
    // setProperty and is freed with its last holder.
    juce::var result (object);
    object->setProperty ("valueTreeXml", valueTreeXml);
    return result;
}

// Counts parameter notifications in a plain int, which is enough because the test that uses it
// changes parameters on its own thread. The second callback is empty but required, as the base
// class declares it pure virtual.
struct CountingHostListener : juce::AudioProcessorListener
{
    int parameterChanges = 0;
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override { ++parameterChanges; }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
};

// Collects log lines in order so a test can check both their number and their exact text.
struct CapturingLogger : juce::Logger
{
    juce::StringArray lines;
    void logMessage (const juce::String& message) override { lines.add (message); }
};
} // namespace

TEST (PresetState, holdsNoMidiSwitchOnlyThePresetUiPropertiesAndTheHiddenTreeLast)
{
    AudioPluginAudioProcessor processor;
    // The theme does not belong in a preset while the frequency display does, so setting both
    // shows the filter letting one through and holding the other back.
    processor.uiState.set (UIState::THEME, 1);
    processor.uiState.set (UIState::FREQ_DISPLAY, 0);

    const auto state = processor.saveStateForPreset();
    ASSERT_TRUE (state.hasType ("Vandrelith"));
    EXPECT_EQ (state.getProperty ("pluginVersion").toString(), "1.0.2");
    EXPECT_FALSE (state.getChildWithProperty ("id", "pitch_midi_input").isValid());
    // 79 parameter entries plus the UI child and the HPARAMS child make 81. Adding a parameter
    // that presets store changes this count.
    ASSERT_EQ (state.getNumChildren(), 79 + 2);

    const auto ui = uiChild (state);
    // The four are freqDisplay and the three fine-tune flags. A theme that slipped through would
    // make five.
    EXPECT_EQ (ui.getNumProperties(), 4);
    EXPECT_EQ ((int) ui.getProperty ("freqDisplay"), 0);
    for (const auto* key : { "sublayerPitchFineTune", "resonancePitchFineTune", "bellboostPitchFineTune" })
        EXPECT_TRUE (ui.hasProperty (key)) << key;

    EXPECT_TRUE (state.getChild (state.getNumChildren() - 1).hasType ("HPARAMS"));

    // A copy: the live trees keep everything.
    EXPECT_TRUE (processor.parameters.state.getChildWithProperty ("id", "pitch_midi_input").isValid());
    EXPECT_EQ ((int) processor.uiState.get (UIState::THEME), 1);
}

TEST (PresetState, theKeepListHoldsTheMidiScaleAndModeSettingsAndTheLockedGains)
{
    struct Case { const char* id; bool keptUnlocked; bool keptLocked; };
    // Three groups: kept whatever the lock says, kept only while the in/out gains are locked, and
    // never kept. For example, out_gain gives false unlocked and true locked, while sub_gain gives
    // false both times.
    const Case cases[] = {
        { "pitch_midi_input", true, true },
        { "pitch_scale_type", true, true },
        { "pitch_scale_root", true, true },
        { "processing_mode", true, true },
        { "out_input_gain", false, true },
        { "out_gain", false, true },
        { "sub_gain", false, false },
        { "pitch_lookahead", false, false },
        { "out_bypass", false, false },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (AudioPluginAudioProcessor::shouldKeepCurrentValueWhenLoadingPreset (c.id, false), c.keptUnlocked) << c.id;
        EXPECT_EQ (AudioPluginAudioProcessor::shouldKeepCurrentValueWhenLoadingPreset (c.id, true), c.keptLocked) << c.id;
    }
}

TEST (PresetState, aPresetLoadKeepsWhatTheKeepListNamesAndInitAlwaysSetsTheOutputGain)
{
    AudioPluginAudioProcessor source;
    // The source must differ from a fresh processor, or a kept value and a loaded one would look
    // the same.
    for (const auto& [id, value] : keepListValues)
        setPlainValue (source.parameters, id, value);
    // These two live in the hidden tree, so the loop over the visible tree above cannot set them.
    setPlainValue (source.hiddenParameters, "processing_mode", 0.0f);
    setPlainValue (source.hiddenParameters, "pitch_lookahead", 9.0f);

    // The host chunk's tree carries every entry, so each rule is tested, not the missing MIDI entry.
    const auto full = chunkTree (source);

    struct Case { const char* id; bool locked; bool init; bool kept; };
    // The two gains part ways on INIT: a locked out_input_gain survives it, but out_gain is set by
    // INIT even when locked. Without INIT the lock protects both.
    const Case cases[] = {
        { "out_input_gain", true, false, true },  { "out_input_gain", true, true, true },
        { "out_input_gain", false, false, false }, { "out_input_gain", false, true, false },
        { "out_gain", true, false, true },        { "out_gain", true, true, false },
        { "out_gain", false, false, false },       { "out_gain", false, true, false },
        { "pitch_midi_input", false, false, true }, { "pitch_midi_input", true, true, true },
        { "pitch_scale_type", false, false, true }, { "pitch_scale_type", false, true, true },
        { "pitch_scale_root", false, false, true }, { "pitch_scale_root", true, true, true },
        { "processing_mode", false, false, true }, { "processing_mode", false, true, true },
        { "sub_gain", true, false, false },       { "sub_gain", false, true, false },
        { "pitch_lookahead", true, false, false }, { "pitch_lookahead", false, true, false },
    };

    for (const auto& c : cases)
    {
        // A new target for each case starts from defaults, so nothing loaded by an earlier case
        // can pass for a kept value.
        AudioPluginAudioProcessor target;
        target.uiState.set (UIState::IN_OUT_LOCK, c.locked);
        const auto before = anyPlainValue (target, c.id);

        // A ValueTree is a handle to shared data. Setting initPreset on the original would turn
        // every later case into an INIT load, hence the deep copy.
        auto tree = full.createCopy();
        if (c.init)
            tree.setProperty ("initPreset", true, nullptr);
        target.applyPresetTree (tree, true);

        // For out_gain the target starts at 0 and the source holds -8. Locked without INIT the
        // result must be 0, and locked with INIT it must be -8.
        const auto expected = c.kept ? before : anyPlainValue (source, c.id);
        EXPECT_NEAR (anyPlainValue (target, c.id), expected, 1.0e-4f)
            << c.id << (c.locked ? " locked" : " unlocked") << (c.init ? " INIT" : "");
    }
}

TEST (PresetState, aPresetLoadReturnsThePercussiveSwitchToItsDefaultUnlessThePresetSetsIt)
{
    AudioPluginAudioProcessor processor;
    // Each variant comes from its own save, so editing the entry in one tree does not touch the
    // other.
    auto withSwitch = processor.saveStateForPreset();
    withSwitch.getChildWithProperty ("id", "sub_percussive").setProperty ("value", 1.0f, nullptr);
    auto withoutSwitch = processor.saveStateForPreset();
    withoutSwitch.removeChild (withoutSwitch.getChildWithProperty ("id", "sub_percussive"), nullptr);

    // Switches it on first, so that the next load has something to reset.
    processor.applyPresetTree (withSwitch, true);
    EXPECT_EQ (plainValue (processor.parameters, "sub_percussive"), 1.0f);

    // The missing entry counts as the default here, because the second argument marks a preset
    // load.
    processor.applyPresetTree (withoutSwitch, true);
    EXPECT_EQ (plainValue (processor.parameters, "sub_percussive"), 0.0f);

    // A host chunk without the entry leaves it as it is.
    processor.applyPresetTree (withSwitch, true);
    processor.applyPresetTree (withoutSwitch, false);
    EXPECT_EQ (plainValue (processor.parameters, "sub_percussive"), 1.0f);
}

TEST (PresetState, presetsCarryOnlyTheDisplayAndFineTuneFlagsWhileChunksCarryEveryKeptProperty)
{
    AudioPluginAudioProcessor source;
    // The values should differ from the defaults. For a property that stays out of presets, a
    // value equal to its default would look the same whether it was carried or dropped.
    const std::pair<const UIProperty*, juce::var> changes[] = {
        { &UIState::FREQ_DISPLAY, 0 }, { &UIState::SUBLAYER_PITCH_FINE_TUNE, true },
        { &UIState::RESONANCE_PITCH_FINE_TUNE, true }, { &UIState::BELLBOOST_PITCH_FINE_TUNE, true },
        { &UIState::THEME, 1 }, { &UIState::CURRENT_PRESET_NAME, "Elsewhere" }, { &UIState::SPECTRUM_ZOOM, true },
        { &UIState::EDITOR_WIDTH, 1500 }, { &UIState::EDITOR_HEIGHT, 1021 }, { &UIState::IN_OUT_LOCK, false },
        { &UIState::SIGNATURE_COLOUR, "#00FF00" },
    };
    for (const auto& [property, value] : changes)
        source.uiState.set (*property, value);

    const auto full = chunkTree (source);

    AudioPluginAudioProcessor presetTarget;
    presetTarget.applyPresetTree (full, true);
    AudioPluginAudioProcessor chunkTarget;
    chunkTarget.applyPresetTree (full, false);

    for (const auto& [property, value] : changes)
    {
        // The expectation follows the property's own flag: after the preset load THEME must be
        // back at its default, while after the chunk load it must be 1. The first test pins down
        // which four properties a preset contains.
        const auto expectedAfterPreset = property->travelsWithPresets() ? value : property->defaultValue;
        EXPECT_EQ (presetTarget.uiState.get (*property), expectedAfterPreset) << property->key.toString();
        EXPECT_EQ (chunkTarget.uiState.get (*property), value) << property->key.toString();
    }
}

TEST (PresetState, applyingTheCurrentValuesAgainNotifiesTheHostOfNothing)
{
    AudioPluginAudioProcessor processor;
    // A fixed seed gives the same parameter values on each run, so a failure can be repeated.
    std::mt19937 random (4);
    std::uniform_real_distribution<float> dist (0.0f, 1.0f);
    for (auto* parameter : processor.getParameters())
        parameter->setValueNotifyingHost (dist (random));
    // Let the in-between values of switches and choices snap to what a restore gives.
    restoreChunk (processor, chunkOf (chunkTree (processor)));

    // Attached only after the randomising and the first restore, whose notifications are expected
    // and must not be counted.
    CountingHostListener listener;
    processor.addListener (&listener);
    processor.applyPresetTree (chunkTree (processor), false);
    processor.applyPresetTree (processor.saveStateForPreset(), true);
    // The listener is declared after the processor and so is destroyed first; it has to be
    // detached before that.
    processor.removeListener (&listener);

    // The preset load resets and restores the percussive switch only when it is on.
    EXPECT_EQ (listener.parameterChanges, plainValue (processor.parameters, "sub_percussive") > 0.5f ? 2 : 0);
}

TEST (PresetState, theApplyCallbackAcceptsOnlyAStateTreeOfThisPlugin)
{
    AudioPluginAudioProcessor processor;
    setPlainValue (processor.parameters, "sub_gain", -12.0f);
    const auto good = processor.saveStateForPreset();
    // The live value moves to -30 after the good state was saved at -12, so even a partly applied
    // state shows up in the comparison with the tree taken next.
    setPlainValue (processor.parameters, "sub_gain", -30.0f);
    const auto before = chunkTree (processor);

    // A ValueTree's type is fixed when it is created, so the content is copied under a new root.
    // Everything but the root name is then valid, and the name alone must cause the refusal.
    auto other = juce::ValueTree ("OtherPlugin");
    other.copyPropertiesAndChildrenFrom (good, nullptr);
    auto shouted = juce::ValueTree ("VANDRELITH");
    shouted.copyPropertiesAndChildrenFrom (good, nullptr);

    struct Case { const char* name; juce::var object; };
    // Each entry fails at a different point: the wrong kind of var, no usable text, text that does
    // not parse, or a wrong root. The plain string holds perfectly good XML but lacks the object
    // around it, and the entity case has the right root name, so that name is not enough to get
    // in.
    const Case cases[] = {
        { "nothing", juce::var() },
        { "a plain string", juce::var (vandrelith::StateXml::toText (good)) },
        { "object without the text", juce::var (new juce::DynamicObject()) },
        { "empty text", presetObject ("") },
        { "not XML", presetObject ("sub_gain=3") },
        { "truncated XML", presetObject (vandrelith::StateXml::toText (good).dropLastCharacters (40)) },
        { "another plug-in's tree", presetObject (vandrelith::StateXml::toText (other)) },
        { "the root in other letter case", presetObject (vandrelith::StateXml::toText (shouted)) },
        { "entity declarations", presetObject ("<?xml version=\"1.0\"?><!DOCTYPE Vandrelith [<!ENTITY a \"x\">]><Vandrelith a=\"&a;\"/>") },
        { "absurd nesting", presetObject ("<Vandrelith>" + juce::String::repeatedString ("<a>", 5000)) },
    };

    for (const auto& c : cases)
    {
        EXPECT_FALSE (processor.applyPresetState (c.object)) << c.name;
        // Returning false is only half the contract; the complete state must also equal the one
        // taken before the loop.
        EXPECT_TRUE (chunkTree (processor).isEquivalentTo (before)) << c.name;
    }

    // Shows that the good state loads when wrapped properly, so the refusals above come from the
    // damage and not from the content they were built on.
    EXPECT_TRUE (processor.applyPresetState (vandrelith::StateXml::toPresetStateObject (good)));
    EXPECT_NEAR (plainValue (processor.parameters, "sub_gain"), -12.0f, 0.05f);
}

TEST (PresetState, theInitPresetIsWrittenAtEveryStartAsTypedXmlWithCrlfLineEnds)
{
    ScopedDataHome home;
    const auto file = home.settingsFolder().getChildFile ("INIT.zorv");
    home.settingsFolder().createDirectory();
    // An old file is put in place first, so the test proves that start-up overwrites it and does
    // not merely create a missing one.
    file.replaceWithText ("stale");

    AudioPluginAudioProcessor processor;
    setPlainValue (processor.parameters, "sub_gain", -3.0f); // after start-up: not in the file

    juce::MemoryBlock bytes;
    // Read as raw bytes, because the line ends and a possible byte-order mark are part of what is
    // checked.
    ASSERT_TRUE (file.loadFileAsData (bytes));
    const auto text = bytes.toString();

    // Pins the outer document byte for byte. The state is XML stored as text inside XML, which is
    // why its brackets and quotes appear escaped from valueTreeXml on. The plug-in version, the
    // first parameter and its default are part of the text, so changing any of them means changing
    // this string.
    const juce::String prefix =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
        "\r\n"
        "<plainPresetManager type=\"object\">\r\n"
        "  <property name=\"name\">\r\n"
        "    <value type=\"string\">INIT</value>\r\n"
        "  </property>\r\n"
        "  <property name=\"plugin\">\r\n"
        "    <value type=\"string\">Vandrelith</value>\r\n"
        "  </property>\r\n"
        "  <property name=\"vendor\">\r\n"
        "    <value type=\"string\">ZORV Audio</value>\r\n"
        "  </property>\r\n"
        "  <property name=\"preset_id\">\r\n"
        "    <value type=\"string\">vandrelith-init-reset-to-default</value>\r\n"
        "  </property>\r\n"
        "  <property name=\"format_version\">\r\n"
        "    <value type=\"int\" value=\"1\"/>\r\n"
        "  </property>\r\n"
        "  <property name=\"state\">\r\n"
        "    <value type=\"object\">\r\n"
        "      <property name=\"valueTreeXml\">\r\n"
        "        <value type=\"string\">&lt;?xml version=&quot;1.0&quot; encoding=&quot;UTF-8&quot;?&gt;\r\n"
        "\r\n"
        "&lt;Vandrelith pluginVersion=&quot;1.0.2&quot; initPreset=&quot;1&quot;&gt;\r\n"
        "  &lt;PARAM id=&quot;pitch_min&quot; value=&quot;45.0&quot;/&gt;\r\n";
    // HPARAMS closes last, matching the child order the first test requires of a saved preset.
    const juce::String suffix =
        "  &lt;/HPARAMS&gt;\r\n"
        "&lt;/Vandrelith&gt;\r\n"
        "</value>\r\n"
        "      </property>\r\n"
        "    </value>\r\n"
        "  </property>\r\n"
        "</plainPresetManager>\r\n";

    EXPECT_EQ ((unsigned char) bytes[0], '<'); // no byte-order mark
    EXPECT_TRUE (text.startsWith (prefix));
    EXPECT_TRUE (text.endsWith (suffix));
    // Once the CRLF pairs are removed, any CR or LF left over was a lone one. The result -1 means
    // none was found.
    EXPECT_EQ (text.replace ("\r\n", "").indexOfAnyOf ("\r\n"), -1);

    const auto document = plain_preset_manager::presets::parseFormattedVarFile (file);
    // Two parsing steps: the file gives the document, then its valueTreeXml text gives the state
    // tree.
    const auto state = juce::ValueTree::fromXml (document["state"]["valueTreeXml"].toString());
    ASSERT_TRUE (state.hasType ("Vandrelith"));
    EXPECT_TRUE (static_cast<bool> (state.getProperty ("initPreset")));
    EXPECT_FALSE (state.getChildWithProperty ("id", "pitch_midi_input").isValid());
    EXPECT_EQ (uiChild (state).getNumProperties(), 4);

    AudioPluginAudioProcessor reference;
    for (const auto& id : PluginParameters::parameterList)
    {
        // Presets leave this entry out, as asserted above, so there is no value to compare.
        if (id == "pitch_midi_input")
            continue;
        auto* parameter = reference.parameters.getParameter (id);
        // The file stores plain values while getDefaultValue returns a normalised one from 0 to 1,
        // so the default is converted before comparing.
        EXPECT_NEAR ((float) state.getChildWithProperty ("id", id).getProperty ("value"),
                     parameter->convertFrom0to1 (parameter->getDefaultValue()), 1.0e-5f) << id;
    }
    EXPECT_EQ ((float) state.getChildWithProperty ("id", "out_gain").getProperty ("value"), 0.0f);
    EXPECT_EQ (state.getChildWithName ("HPARAMS").getNumChildren(), 3);

    // The library lists it first, as the INIT pseudo-pack.
    const auto& packs = processor.presetManager->getPacks();
    ASSERT_FALSE (packs.empty());
    EXPECT_EQ (packs.front().name, "INIT");
    ASSERT_EQ (packs.front().presets.size(), 1u);
    EXPECT_EQ (packs.front().presets.front().presetId, "vandrelith-init-reset-to-default");
}

TEST (PresetState, loadingInitResetsEverythingButTheKeptSettings)
{
    AudioPluginAudioProcessor processor;
    // Two values that INIT must reset, sub_gain and out_gain, and two that it must leave,
    // out_input_gain and pitch_scale_type. All four are moved off their defaults first.
    setPlainValue (processor.parameters, "sub_gain", -20.0f);
    setPlainValue (processor.parameters, "out_gain", -6.0f);
    setPlainValue (processor.parameters, "out_input_gain", 4.0f);
    setPlainValue (processor.parameters, "pitch_scale_type", 2.0f);

    // INIT is found by position, relying on the library listing it as the first preset of the
    // first pack.
    const auto& init = processor.presetManager->getPacks().front().presets.front();
    ASSERT_TRUE (processor.presetManager->loadPreset (init));

    EXPECT_FLOAT_EQ (plainValue (processor.parameters, "sub_gain"), 0.0f);
    EXPECT_FLOAT_EQ (plainValue (processor.parameters, "out_gain"), 0.0f);
    // Keeping the input gain depends on the in/out lock, which this test never sets, so it relies
    // on the lock being on by default.
    EXPECT_FLOAT_EQ (plainValue (processor.parameters, "out_input_gain"), 4.0f);
    EXPECT_FLOAT_EQ (plainValue (processor.parameters, "pitch_scale_type"), 2.0f);
    // The changes above had marked the preset dirty; a successful load clears that.
    EXPECT_FALSE (processor.presetManager->isDirty());
}

TEST (PresetState, aFailedInitWriteLogsOneLineAndStartUpGoesOn)
{
    ScopedDataHome home;
    // A file where the settings folder should be: nothing can be created inside it.
    home.settingsFolder().getParentDirectory().createDirectory();
    ASSERT_TRUE (home.settingsFolder().replaceWithText ("in the way"));

    // Installed before the processor is built, because the INIT write and its warning happen
    // during construction.
    CapturingLogger logger;
    juce::Logger::setCurrentLogger (&logger);
    {
        // The inner scope destroys the processor while the logger is still installed, so a line
        // logged during shutdown would count as well.
        AudioPluginAudioProcessor processor;
        EXPECT_NE (processor.presetManager, nullptr);
        EXPECT_EQ (plainValue (processor.parameters, "out_gain"), 0.0f);
    }
    // JUCE does not own the current logger, so this local one must be detached before it goes out
    // of scope.
    juce::Logger::setCurrentLogger (nullptr);

    ASSERT_EQ (logger.lines.size(), 1);
    EXPECT_EQ (logger.lines[0], "WARNING: could not write INIT preset file to " + home.settingsFolder().getFullPathName());
}

TEST (PresetState, parameterChangesMarkThePresetDirtyUnlessPresetLoadsKeepThem)
{
    struct Case { const char* id; float value; bool locked; bool dirty; };
    // The dirty column is the reverse of the keep-list answer for the same id and lock: a value
    // that a preset load would leave alone is not an edit to the preset. So out_gain marks the
    // preset dirty unlocked but not locked.
    const Case cases[] = {
        { "sub_gain", -3.0f, true, true },
        { "pitch_lookahead", 7.0f, true, true },
        { "pitch_scale_root", 4.0f, false, false },
        { "pitch_scale_type", 3.0f, false, false },
        { "pitch_midi_input", 1.0f, false, false },
        { "processing_mode", 0.0f, false, false },
        { "out_gain", -4.0f, true, false },
        { "out_gain", -4.0f, false, true },
        { "out_input_gain", 2.0f, true, false },
        { "out_input_gain", 2.0f, false, true },
    };

    for (const auto& c : cases)
    {
        // The dirty flag stays set once raised, so each case needs a clean processor.
        AudioPluginAudioProcessor processor;
        processor.uiState.set (UIState::IN_OUT_LOCK, c.locked);
        // Also shows that changing the lock itself does not mark the preset dirty.
        ASSERT_FALSE (processor.presetManager->isDirty());

        // The table mixes visible and hidden ids, so the tree that owns the id is looked up for
        // each case.
        setPlainValue (*ParameterHelpers::treeHolding (c.id, processor.parameters, processor.hiddenParameters), c.id, c.value);
        EXPECT_EQ (processor.presetManager->isDirty(), c.dirty) << c.id << (c.locked ? " locked" : " unlocked");
    }
}

TEST (PresetState, changesWhileApplyingMarkNothingAndAutomationReachesListenersOnTheMessageThread)
{
    AudioPluginAudioProcessor processor;
    setPlainValue (processor.parameters, "sub_gain", -11.0f);
    const auto state = vandrelith::StateXml::toPresetStateObject (processor.saveStateForPreset());
    processor.presetManager->setDirty (false);

    // Moves the value away from the saved -11 so that applying the state really changes a
    // parameter. The flag is then cleared again, as this edit has raised it.
    setPlainValue (processor.parameters, "sub_gain", 0.0f);
    processor.presetManager->setDirty (false);
    ASSERT_TRUE (processor.applyPresetState (state));
    EXPECT_FALSE (processor.presetManager->isDirty());

    // Records the thread of each dirty notification instead of its value, so one list answers both
    // how many came and where they ran.
    struct Recorder : plain_preset_manager::presets::PresetManager::Listener
    {
        std::vector<bool> onMessageThread;
        void presetDirtyStateChanged (bool) override
        {
            onMessageThread.push_back (juce::MessageManager::getInstance()->isThisTheMessageThread());
        }
    } recorder;
    // Added only now, so the flag changes made while setting up are not recorded.
    processor.presetManager->addListener (&recorder);

    // Stands in for a host that automates a parameter from a thread other than the message thread.
    // Joining before the checks keeps the reads free of a race.
    std::thread automation ([&] { setPlainValue (processor.parameters, "sub_gain", -2.0f); });
    automation.join();
    // The flag is visible at once, but the listeners have heard nothing yet, because the message
    // loop has not run since the change.
    EXPECT_TRUE (processor.presetManager->isDirty());
    EXPECT_TRUE (recorder.onMessageThread.empty());

    // The processor's timer tells the listeners on its next tick.
    const auto start = juce::Time::getMillisecondCounterHiRes();
    // Pumps the message loop in 5 ms slices until the first notification or for 2 seconds, so a
    // lost notification ends in a failed assertion and not a hang.
    while (recorder.onMessageThread.empty() && juce::Time::getMillisecondCounterHiRes() - start < 2000.0)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    // Another 50 ms gives a wrongly repeated notification time to arrive, which the exact count
    // below would catch.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    ASSERT_EQ (recorder.onMessageThread.size(), 1u);
    EXPECT_TRUE (recorder.onMessageThread.front());
    // The recorder is declared after the processor and dies before it, so it must not stay
    // registered.
    processor.presetManager->removeListener (&recorder);
}

TEST (PresetFiles, badFilesLoadNothingAndLeaveStateDirtyFlagAndCurrentPresetAlone)
{
    ScopedDataHome home;
    // Must precede the processor, which picks its current preset at start-up; the assertion below
    // depends on there being one.
    home.installFactoryPack();
    AudioPluginAudioProcessor processor;
    auto& library = *processor.presetManager;
    ASSERT_NE (library.getCurrentPreset(), nullptr);
    const auto currentFile = library.getCurrentPreset()->file;
    const auto goodFile = currentFile;

    // An unsaved edit gives a failed load something to damage: both the value and the dirty flag
    // would visibly change.
    setPlainValue (processor.parameters, "sub_gain", -17.0f);
    ASSERT_TRUE (library.isDirty());
    const auto before = chunkTree (processor);

    const auto folder = home.folder.getChildFile ("incoming");
    folder.createDirectory();
    const auto write = [&] (const char* name, const juce::String& text)
    {
        const auto file = folder.getChildFile (name);
        file.replaceWithText (text);
        return file;
    };

    // Starts from a well-formed preset and replaces only the plug-in name and the state, so the
    // file parses and must be refused for what it says. Its sub_gain of 3 would show in the
    // comparison if it were applied.
    auto otherDocument = library.createPresetObject ("Borrowed");
    otherDocument.getDynamicObject()->setProperty ("plugin", "OtherPlug");
    otherDocument.getDynamicObject()->setProperty ("state", presetObject ("<OtherPlug><PARAM id=\"sub_gain\" value=\"3\"/></OtherPlug>"));
    const auto otherPlugin = folder.getChildFile ("other.zorv");
    plain_preset_manager::presets::writeFormattedVarFile (otherPlugin, otherDocument);

    // The state object is there but has no valueTreeXml in it, so this fails later than a file
    // that does not parse.
    auto stateless = library.createPresetObject ("No state");
    stateless.getDynamicObject()->setProperty ("state", juce::var (new juce::DynamicObject()));
    const auto noState = folder.getChildFile ("nostate.zorv");
    plain_preset_manager::presets::writeFormattedVarFile (noState, stateless);

    const auto goodText = goodFile.loadFileAsString();
    // The fixed seed makes the 6 MiB of junk, 6,291,456 bytes, the same on each run.
    std::mt19937 random (8);
    juce::MemoryBlock junk (6 * 1024 * 1024);
    for (size_t i = 0; i < junk.getSize(); ++i)
        junk[i] = (char) random();
    const auto junkFile = folder.getChildFile ("junk.zorv");
    junkFile.replaceWithData (junk.getData(), junk.getSize());
    // A directory with the preset extension, so the extension alone cannot make it loadable.
    folder.getChildFile ("folder.zorv").createDirectory();

    struct Case { const char* name; juce::File file; };
    // The truncated entry is the first half of a working preset, so it begins like a valid file
    // and breaks off midway.
    const Case cases[] = {
        { "malformed XML", write ("malformed.zorv", "<plainPresetManager type=\"object\"><property name=") },
        { "another plug-in's preset", otherPlugin },
        { "a preset without a state tree", noState },
        { "truncated", write ("truncated.zorv", goodText.substring (0, goodText.length() / 2)) },
        { "empty", write ("empty.zorv", "") },
        { "megabytes of junk", junkFile },
        { "a folder", folder.getChildFile ("folder.zorv") },
        { "dots only", juce::File (folder.getFullPathName() + "/..") },
        { "path separators", juce::File (folder.getFullPathName() + "/a/b\\c.zorv") },
        { "missing", folder.getChildFile ("gone.zorv") },
    };

    for (const auto& c : cases)
    {
        EXPECT_FALSE (library.loadPresetFromFile (c.file)) << c.name;
        EXPECT_TRUE (chunkTree (processor).isEquivalentTo (before)) << c.name;
        // The flag has to remain true: clearing it on a failed load would hide the unsaved edit.
        EXPECT_TRUE (library.isDirty()) << c.name;
        ASSERT_NE (library.getCurrentPreset(), nullptr) << c.name;
        EXPECT_EQ (library.getCurrentPreset()->file, currentFile) << c.name;
    }
}

TEST (PresetFiles, savingSanitisesTheNameKeepsItInThePackAndRoundTrips)
{
    ScopedDataHome home;
    // The pack folder has to exist before the processor lists the packs, or no User pack is found.
    home.presetsFolder().getChildFile ("User").createDirectory();
    AudioPluginAudioProcessor processor;
    auto& library = *processor.presetManager;

    // Returns a pointer into the library's own pack list, or null if there is no such pack. It is
    // looked up again for each save instead of being held across one.
    const auto findUserPack = [&]() -> const plain_preset_manager::presets::PackInfo*
    {
        for (const auto& pack : library.getPacks())
            if (pack.name == "User")
                return &pack;
        return nullptr;
    };
    ASSERT_NE (findUserPack(), nullptr);
    const auto packFolder = findUserPack()->folder;

    setPlainValue (processor.parameters, "sub_gain", -13.0f);
    setPlainValue (processor.parameters, "pitch_midi_input", 1.0f);
    processor.uiState.set (UIState::RESONANCE_PITCH_FINE_TUNE, true);

    struct Case { const char* name; const char* fileName; };
    // Slashes and colons become underscores while dots stay, so "../../escape" turns into the
    // single name ".._.._escape" and cannot climb out of the pack. For ".." the extension adds a
    // third dot, and a name of only spaces falls back to Untitled.
    const Case cases[] = {
        { "Deep/Sub: One", "Deep_Sub_ One.zorv" },
        { "../../escape", ".._.._escape.zorv" },
        { "..", "...zorv" },
        { "   ", "Untitled.zorv" },
    };

    for (const auto& c : cases)
    {
        ASSERT_TRUE (library.savePreset (c.name, *findUserPack(), true)) << c.name;
        const auto file = packFolder.getChildFile (c.fileName);
        EXPECT_TRUE (file.existsAsFile()) << c.name;
        EXPECT_EQ (file.getParentDirectory(), packFolder) << c.name;
        ASSERT_NE (library.getCurrentPreset(), nullptr);
        EXPECT_EQ (library.getCurrentPreset()->file, file);
        // Only the file name is altered; the preset keeps the name exactly as typed, even when it
        // is blank.
        EXPECT_EQ (library.getCurrentPreset()->name, c.name);
        EXPECT_FALSE (library.isDirty());
    }

    // Loading it back restores the sound but leaves the MIDI switch and the kept settings alone.
    setPlainValue (processor.parameters, "sub_gain", 0.0f);
    // It was 1 when the presets were saved, so finding 0 after the load shows that the preset did
    // not bring it back.
    setPlainValue (processor.parameters, "pitch_midi_input", 0.0f);
    processor.uiState.set (UIState::RESONANCE_PITCH_FINE_TUNE, false);
    ASSERT_TRUE (library.loadPresetFromFile (packFolder.getChildFile ("Deep_Sub_ One.zorv")));
    EXPECT_NEAR (plainValue (processor.parameters, "sub_gain"), -13.0f, 0.05f);
    EXPECT_EQ (plainValue (processor.parameters, "pitch_midi_input"), 0.0f);
    // The fine-tune flag is one of the UI properties that travel with presets, so it returns to
    // the saved true.
    EXPECT_TRUE (static_cast<bool> (processor.uiState.get (UIState::RESONANCE_PITCH_FINE_TUNE)));
}

TEST (PresetFiles, aSaveIntoAFolderThatCannotBeWrittenFailsAndLosesNothing)
{
    ScopedDataHome home;
    home.installFactoryPack();
    AudioPluginAudioProcessor processor;
    auto& library = *processor.presetManager;
    const auto currentFile = library.getCurrentPreset()->file;
    setPlainValue (processor.parameters, "sub_gain", -21.0f);
    const auto before = chunkTree (processor);

    const auto blocker = home.folder.getChildFile ("blocked");
    // A plain file takes the place of the parent folder, which makes the save fail without relying
    // on access rights.
    ASSERT_TRUE (blocker.replaceWithText ("a file, not a folder"));

    EXPECT_FALSE (library.savePresetAs ("Mine", blocker.getChildFile ("Mine.zorv"), true));
    EXPECT_EQ (blocker.loadFileAsString(), "a file, not a folder");
    // A failed save must not count as saved: the edit stays marked, and the current preset and
    // live state stay as they were.
    EXPECT_TRUE (library.isDirty());
    ASSERT_NE (library.getCurrentPreset(), nullptr);
    EXPECT_EQ (library.getCurrentPreset()->file, currentFile);
    EXPECT_TRUE (chunkTree (processor).isEquivalentTo (before));

    // The factory pack is protected.
    EXPECT_FALSE (library.savePresetAs ("Mine", currentFile, true));
    // Index 0 is the INIT pseudo-pack, so index 1 is the installed factory pack. Both ways of
    // saving have to refuse it.
    EXPECT_FALSE (library.savePreset ("Mine", library.getPacks()[1], true));
}
