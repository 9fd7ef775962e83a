/*
 * Saves processor states as chunks, edits them as trees or as text, restores them and compares the
 * result with what the chunk held or with the state from before. A chunk carries the parameters,
 * the kept UI properties and the hidden parameters, and a refused one must leave all of them
 * alone. A restore made off the message thread finishes its UI work later, so those tests run the
 * dispatch loop before they look at it. Where presets matter, the data home and the factory pack
 * are set up before the first processor, which takes its starting preset from them.
 */
#include "StateTestSupport.h"
#include "presets/PresetFileFormat.h"
#include "processor/PluginParameters.h"
#include "processor/StateXml.h"
#include "processor/UIState.h"
#include "support/ChunkText.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <thread>

using vandrelith::UIState;

namespace
{
/** A non-default value of every kept UI property, as the editor would leave them. */
const std::pair<const char*, juce::var> keptUiValues[] = {
    { "theme", 1 }, { "freqDisplay", 0 }, { "showTooltips", true }, { "currentPresetName", "Deep Cut" },
    { "editorWidth", 1300 }, { "editorHeight", 885 }, { "sublayerPitchFineTune", true },
    { "resonancePitchFineTune", true }, { "bellboostPitchFineTune", true }, { "spectrumZoom", true },
    { "spectrumEffectsOnHover", false }, { "spectrumPanelPreview", false }, { "spectrumCurveSmoothing", false },
    { "spectrumCurveSmoothingSpeed", 2 }, { "spectrumFreqInfoMode", 0 }, { "spectrumSignalFlow", true },
    { "signatureColour", "#FF8800" }, { "inOutLock", false },
};

// Sets normalised values from 0 to 1. The seed fixes the sequence, so a failure repeats. The
// hidden parameters live in a tree of their own and are reached by id in a second loop.
void randomiseEverything (AudioPluginAudioProcessor& processor, unsigned seed)
{
    std::mt19937 random (seed);
    std::uniform_real_distribution<float> dist (0.0f, 1.0f);
    for (auto* parameter : processor.parameters.processor.getParameters())
        parameter->setValueNotifyingHost (dist (random));
    for (const auto& id : PluginParameters::hiddenParameterList)
        processor.hiddenParameters.getParameter (id)->setValueNotifyingHost (dist (random));
}

// Returns normalised values in the order of the ids, so two results can be compared element by
// element. Every id must exist in the tree, because the looked-up parameter is used without a
// check.
std::vector<float> valuesOf (juce::AudioProcessorValueTreeState& tree, const juce::StringArray& ids)
{
    std::vector<float> values;
    for (const auto& id : ids)
        values.push_back (tree.getParameter (id)->getValue());
    return values;
}
} // namespace

TEST (StateChunk, holdsTheParametersInOrderTheKeptUiStateAndTheHiddenTreeLast)
{
    AudioPluginAudioProcessor processor;
    // Both properties get a value here, so their absence from the chunk below comes from the
    // filter and not from their being unset.
    processor.uiState.set (UIState::TOOLTIP_TEXT, "hover text");
    processor.uiState.set (UIState::SETTINGS_MODAL_OPEN, true);

    const auto state = chunkTree (processor);
    ASSERT_TRUE (state.hasType ("Vandrelith"));
    EXPECT_EQ (state.getProperty ("pluginVersion").toString(), "1.0.2");
    // 80 parameters, then one child for the UI state at index 80 and one for the hidden parameters
    // at index 81.
    ASSERT_EQ (state.getNumChildren(), 80 + 2);

    for (int i = 0; i < 80; ++i)
    {
        EXPECT_TRUE (state.getChild (i).hasType ("PARAM"));
        EXPECT_EQ (state.getChild (i).getProperty ("id").toString(), PluginParameters::parameterList[i]);
    }

    const auto ui = state.getChild (80);
    ASSERT_TRUE (ui.hasType ("UIState"));
    // The count matches the 18 entries of keptUiValues. Together with the check of each key it
    // leaves no room for the tooltip text or the modal flag.
    EXPECT_EQ (ui.getNumProperties(), 18);
    for (const auto& [key, value] : keptUiValues)
        EXPECT_TRUE (ui.hasProperty (key)) << key;

    const auto hidden = state.getChild (81);
    ASSERT_TRUE (hidden.hasType ("HPARAMS"));
    ASSERT_EQ (hidden.getNumChildren(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ (hidden.getChild (i).getProperty ("id").toString(), PluginParameters::hiddenParameterList[i]);

    // The live tree keeps everything; only the saved copy is filtered.
    EXPECT_EQ (processor.uiState.get (UIState::TOOLTIP_TEXT).toString(), "hover text");
}

TEST (StateChunk, restoresEveryParameterHiddenValueAndKeptUiPropertyInAnotherInstance)
{
    AudioPluginAudioProcessor source;
    randomiseEverything (source, 11);
    // The random value may have landed on either side of the switch. It is forced on because a new
    // instance has it off, so the target can only show 1 if the restore set it.
    setPlainValue (source.parameters, "pitch_midi_input", 1.0f);
    for (const auto& [key, value] : keptUiValues)
        source.uiState.tree.setProperty (key, value, nullptr);
    // These two are not kept in a chunk, so the target must still show its defaults, an empty text
    // and 0, at the end.
    source.uiState.set (UIState::TOOLTIP_TEXT, "not saved");
    source.uiState.set (UIState::ACTIVE_SETTINGS_SOURCE, 3);

    juce::MemoryBlock chunk;
    source.getStateInformation (chunk);
    // Switches and choices store their plain value: a restore snaps the in-between numbers set above.
    restoreChunk (source, chunk);

    AudioPluginAudioProcessor target;
    ASSERT_EQ (plainValue (target.parameters, "pitch_midi_input"), 0.0f);
    restoreChunk (target, chunk);
    EXPECT_EQ (plainValue (target.parameters, "pitch_midi_input"), 1.0f);

    // Nothing is held back from the host's own state: MIDI input, processing mode and gains included.
    EXPECT_EQ (valuesOf (target.parameters, PluginParameters::parameterList), valuesOf (source.parameters, PluginParameters::parameterList));
    EXPECT_EQ (valuesOf (target.hiddenParameters, PluginParameters::hiddenParameterList),
               valuesOf (source.hiddenParameters, PluginParameters::hiddenParameterList));

    for (const auto& [key, value] : keptUiValues)
        EXPECT_EQ (target.uiState.tree.getProperty (key), value) << key;

    EXPECT_EQ (target.uiState.get (UIState::TOOLTIP_TEXT).toString(), "");
    EXPECT_EQ ((int) target.uiState.get (UIState::ACTIVE_SETTINGS_SOURCE), 0);
}

TEST (StateChunk, aChunkWithoutTheHiddenTreeStillRestoresHiddenValuesFromItsRoot)
{
    AudioPluginAudioProcessor source;
    setPlainValue (source.hiddenParameters, "pitch_lookahead", 8.0f);
    setPlainValue (source.hiddenParameters, "out_limiter_lookahead", 2.5f);
    setPlainValue (source.hiddenParameters, "processing_mode", 0.0f);

    // Rebuilds the layout in which hidden values sit beside the ordinary ones. The handle keeps
    // the detached HPARAMS tree alive while its children are read. They are copied because a tree
    // node can have only one parent, and moving them would also shift the indices under the loop.
    auto state = chunkTree (source);
    auto hidden = state.getChildWithName ("HPARAMS");
    state.removeChild (hidden, nullptr);
    for (int i = 0; i < hidden.getNumChildren(); ++i)
        state.appendChild (hidden.getChild (i).createCopy(), nullptr);

    AudioPluginAudioProcessor target;
    restoreChunk (target, chunkOf (state));
    EXPECT_FLOAT_EQ (plainValue (target.hiddenParameters, "pitch_lookahead"), 8.0f);
    EXPECT_FLOAT_EQ (plainValue (target.hiddenParameters, "out_limiter_lookahead"), 2.5f);
    EXPECT_FLOAT_EQ (plainValue (target.hiddenParameters, "processing_mode"), 0.0f);
}

TEST (StateChunk, anOldChunkWithMissingEntriesLeavesThoseValuesAlone)
{
    AudioPluginAudioProcessor processor;
    setPlainValue (processor.parameters, "sub_gain", -20.0f);
    setPlainValue (processor.parameters, "root_gain", 4.0f);
    processor.uiState.set (UIState::EDITOR_WIDTH, 1200);

    // Makes four kinds of defect in one chunk: a parameter entry that is absent, an entry without
    // its value, a value far out of range and a UI property that is absent.
    auto state = chunkTree (processor);
    state.removeChild (state.getChildWithProperty ("id", "sub_gain"), nullptr);
    state.getChildWithProperty ("id", "root_gain").removeProperty ("value", nullptr);
    state.getChildWithProperty ("id", "reso_freq").setProperty ("value", 100000.0f, nullptr); // out of range
    uiChild (state).removeProperty ("editorWidth", nullptr);

    // The live values move on after the tree was taken, so that "left alone" can be told from
    // "restored": sub_gain must end at -30, not at the -20 it had when the chunk was made.
    setPlainValue (processor.parameters, "sub_gain", -30.0f);
    setPlainValue (processor.parameters, "root_gain", 6.0f);
    processor.uiState.set (UIState::EDITOR_WIDTH, 1400);
    restoreChunk (processor, chunkOf (state));

    EXPECT_NEAR (plainValue (processor.parameters, "sub_gain"), -30.0f, 0.05f);
    EXPECT_NEAR (plainValue (processor.parameters, "root_gain"), 6.0f, 0.05f);
    // The out-of-range entry is not skipped like the absent ones: 100000 is brought to 200.
    EXPECT_FLOAT_EQ (plainValue (processor.parameters, "reso_freq"), 200.0f);
    EXPECT_EQ ((int) processor.uiState.get (UIState::EDITOR_WIDTH), 1400);
}

TEST (StateChunk, brokenOrForeignChunksChangeNothingNotEvenTheDirtyFlag)
{
    ScopedDataHome home;
    home.installFactoryPack();
    AudioPluginAudioProcessor processor;
    ASSERT_NE (processor.presetManager->getCurrentPreset(), nullptr);

    // The good state is taken first and the live state is then moved away from it. The truncated
    // and the foreign chunk both carry content of the good one, so applying any of it by mistake
    // would pull sub_gain off -7 or the theme off 1.
    const auto good = chunkTree (processor);
    setPlainValue (processor.parameters, "sub_gain", -7.0f);
    processor.uiState.set (UIState::THEME, 1);
    ASSERT_TRUE (processor.presetManager->isDirty());

    const auto before = chunkTree (processor);
    const auto currentFile = processor.presetManager->getCurrentPreset()->file;

    // Same properties and children as the good chunk under another root type, so the root's name
    // is the one reason left to refuse it.
    juce::ValueTree foreign ("OtherPlugin");
    foreign.copyPropertiesAndChildrenFrom (good, nullptr);

    // A hundred thousand elements opened inside each other and not one closed. A reader that
    // recursed without a limit would run out of stack here.
    const auto deep = juce::String::repeatedString ("<a>", 100000);
    // The expansion is small, ten times ten letters for b, so the size of the result is no ground
    // for refusal. The declarations themselves must be.
    const juce::String entityText = "<?xml version=\"1.0\"?><!DOCTYPE Vandrelith [<!ENTITY a \"aaaaaaaaaa\">"
                                    "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">]><Vandrelith x=\"&b;\"/>";

    // Puts any text behind the header of a binary XML chunk: a marker, the length, then the text
    // with its terminating zero, which the length here includes. This gives the reader text that
    // no ValueTree could be made to write.
    const auto wrapText = [] (const juce::String& text)
    {
        juce::MemoryBlock block;
        juce::MemoryOutputStream out (block, false);
        out.writeInt (0x21324356);
        out.writeInt ((int) text.getNumBytesAsUTF8() + 1);
        out.write (text.toRawUTF8(), text.getNumBytesAsUTF8() + 1);
        return block;
    };

    // The first 8 bytes of this chunk are the marker and the length, so "header only" below
    // announces a text that does not follow.
    const auto goodChunk = chunkOf (good);
    std::mt19937 random (3);
    juce::MemoryBlock noise (5000);
    for (size_t i = 0; i < noise.getSize(); ++i)
        noise[i] = (char) random();

    struct Case { const char* name; juce::MemoryBlock data; };
    const Case cases[] = {
        { "empty", {} },
        { "header only", juce::MemoryBlock (goodChunk.getData(), 8) },
        { "truncated", juce::MemoryBlock (goodChunk.getData(), goodChunk.getSize() / 2) },
        { "random bytes", noise },
        { "another root", chunkOf (foreign) },
        { "deeply nested", wrapText (deep) },
        { "entity declarations", wrapText (entityText) },
    };

    for (const auto& c : cases)
    {
        restoreChunk (processor, c.data);
        // Gives work that a restore may have posted a chance to run before the comparison. Without
        // it a late change of the UI state or the dirty flag would go unseen.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
        EXPECT_TRUE (chunkTree (processor).isEquivalentTo (before)) << c.name;
        // A restore that succeeds clears the flag, so it must still be set after a refused one.
        EXPECT_TRUE (processor.presetManager->isDirty()) << c.name;
        ASSERT_NE (processor.presetManager->getCurrentPreset(), nullptr) << c.name;
        EXPECT_EQ (processor.presetManager->getCurrentPreset()->file, currentFile) << c.name;
    }

    // A good chunk restores and leaves the current preset clean.
    restoreChunk (processor, goodChunk);
    EXPECT_TRUE (chunkTree (processor).isEquivalentTo (good));
    EXPECT_FALSE (processor.presetManager->isDirty());
    ASSERT_NE (processor.presetManager->getCurrentPreset(), nullptr);
    EXPECT_EQ (processor.presetManager->getCurrentPreset()->file, currentFile);
}

TEST (StateChunk, aRestoreOffTheMessageThreadSetsParametersAtOnceAndTheUiStateOnTheMessageThread)
{
    ScopedDataHome home;
    home.installFactoryPack();

    AudioPluginAudioProcessor source;
    setPlainValue (source.parameters, "sub_gain", -9.0f);
    source.uiState.set (UIState::THEME, 1);
    source.uiState.set (UIState::EDITOR_WIDTH, 1234);
    juce::MemoryBlock chunk;
    source.getStateInformation (chunk);

    AudioPluginAudioProcessor target;
    // Makes the preset dirty first, so the clean state at the end has to come from the restore.
    setPlainValue (target.parameters, "root_gain", 3.0f);
    ASSERT_TRUE (target.presetManager->isDirty());

    // Notes for each property change of the UI tree whether it arrived on the message thread. The
    // host thread is joined before the list is read, so the two do not touch it together.
    struct ThreadRecorder : juce::ValueTree::Listener
    {
        std::vector<bool> onMessageThread;
        void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override
        {
            onMessageThread.push_back (juce::MessageManager::getInstance()->isThisTheMessageThread());
        }
    } recorder;
    target.uiState.tree.addListener (&recorder);

    // Filled on the host thread right after the restore, while the message thread is blocked in
    // join and cannot have applied the UI state yet.
    juce::MemoryBlock savedInBetween;
    std::thread host ([&]
    {
        target.setStateInformation (chunk.getData(), (int) chunk.getSize());
        target.getStateInformation (savedInBetween);
    });
    host.join();

    EXPECT_FLOAT_EQ (plainValue (target.parameters, "sub_gain"), -9.0f);
    EXPECT_TRUE (recorder.onMessageThread.empty());
    // The theme is still the old one here. The restored value waits until the dispatch loop
    // further down runs.
    EXPECT_EQ ((int) target.uiState.get (UIState::THEME), 0);

    // A chunk asked for before the message thread caught up already holds the restored UI state.
    const auto xml = juce::AudioProcessor::getXmlFromBinary (savedInBetween.getData(), (int) savedInBetween.getSize());
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getChildByName ("UIState")->getIntAttribute ("editorWidth"), 1234);

    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_EQ ((int) target.uiState.get (UIState::THEME), 1);
    EXPECT_EQ ((int) target.uiState.get (UIState::EDITOR_WIDTH), 1234);
    EXPECT_FALSE (recorder.onMessageThread.empty());
    for (const auto onMessage : recorder.onMessageThread)
        EXPECT_TRUE (onMessage);

    // The deferred work ran too: the current preset survived it and is clean.
    EXPECT_FALSE (target.presetManager->isDirty());
    EXPECT_NE (target.presetManager->getCurrentPreset(), nullptr);
    // The recorder is declared after the processor and so destroyed before it. It must leave the
    // tree while both still exist.
    target.uiState.tree.removeListener (&recorder);
}

TEST (StateChunk, aHostRestoreOverlappingPresetLoadsLeavesChangesMarkingThePresetDirty)
{
    ScopedDataHome home;
    home.installFactoryPack();
    AudioPluginAudioProcessor processor;

    std::vector<plain_preset_manager::presets::PresetInfo> factory;
    for (const auto& pack : processor.presetManager->getPacks())
        if (pack.name == "Factory")
            factory = pack.presets;
    // Checked before the thread starts: a failed ASSERT returns from the test, and destroying a
    // thread that was not joined ends the program.
    ASSERT_GE (factory.size(), 2u);

    juce::MemoryBlock chunk;
    processor.getStateInformation (chunk);

    // The host restores on its own thread while the message thread loads presets.
    std::atomic<bool> hostDone { false };
    std::thread host ([&]
    {
        for (int i = 0; i < 40; ++i)
        {
            processor.setStateInformation (chunk.getData(), (int) chunk.getSize());
            juce::MemoryBlock saved;
            processor.getStateInformation (saved);
            // EXPECT and not ASSERT, because an ASSERT would return from the lambda before
            // hostDone is set, and the loop on the message thread would then never end.
            EXPECT_NE (juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize()), nullptr);
        }
        hostDone = true;
    });

    // Loads the presets in turn for as long as the host thread restores; with three presets the
    // order is 0, 1, 2, 0 and so on. The short dispatch after each load lets deferred parts of the
    // restores fall between two loads.
    for (size_t i = 0; ! hostDone; ++i)
    {
        processor.presetManager->loadPreset (factory[i % factory.size()]);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
    }
    host.join();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);

    // With the overlap over, a plain load must give a clean preset, and then one change must make
    // it dirty. If the overlapping restores and loads had left change tracking held off, that
    // change would go unnoticed.
    ASSERT_TRUE (processor.presetManager->loadPreset (factory.front()));
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    ASSERT_FALSE (processor.presetManager->isDirty());

    setPlainValue (processor.parameters, "sub_gain", -17.0f);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_TRUE (processor.presetManager->isDirty());
}

TEST (StateChunk, aRestoredChunkMakesThePresetItNamesCurrentAndClean)
{
    ScopedDataHome home;
    home.installFactoryPack();

    // Each instance starts with the first factory preset; the other one then loads another, as
    // the browser does, and its project is saved.
    AudioPluginAudioProcessor ours, theirs;
    std::vector<plain_preset_manager::presets::PresetInfo> factory;
    for (const auto& pack : theirs.presetManager->getPacks())
        if (pack.name == "Factory")
            factory = pack.presets;
    ASSERT_GE (factory.size(), 3u);

    const auto& chosen = factory[2];
    ASSERT_TRUE (theirs.presetManager->loadPreset (chosen));
    // A chunk names its preset through this UI property, so it is set by hand next to the load.
    theirs.uiState.set (UIState::CURRENT_PRESET_NAME, chosen.name);
    juce::MemoryBlock theirChunk;
    theirs.getStateInformation (theirChunk);

    // Gives the other instance's chunk with just the preset name replaced, so the cases that use
    // it differ in nothing but the name.
    const auto renamed = [&] (const juce::String& name)
    {
        auto tree = chunkTree (theirs);
        uiChild (tree).setProperty ("currentPresetName", name, nullptr);
        return chunkOf (tree);
    };

    // A null current means that no preset may be current after the restore. The other pointers
    // refer into the factory list above, which must stay unchanged while the cases run.
    struct Case { const char* name; juce::MemoryBlock chunk; bool offMessageThread; const juce::File* current; };
    const Case cases[] = {
        { "the other instance's chunk", theirChunk, false, &chosen.file },
        { "the same, restored on a host thread", theirChunk, true, &chosen.file },
        { "the name in other case and blanks", renamed ("  " + chosen.name.toUpperCase() + " "), false, &chosen.file },
        { "a name no preset has", renamed ("Not A Preset"), false, nullptr },
        { "no name", renamed (""), false, nullptr },
    };

    for (const auto& c : cases)
    {
        // Every case starts from the first factory preset with a change on top. A restore that did
        // nothing would leave the wrong preset current and the flag set.
        ASSERT_TRUE (ours.presetManager->loadPreset (factory[0]));
        setPlainValue (ours.parameters, "sub_gain", -13.0f);
        ASSERT_TRUE (ours.presetManager->isDirty());

        if (c.offMessageThread)
            std::thread ([&] { restoreChunk (ours, c.chunk); }).join();
        else
            restoreChunk (ours, c.chunk);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (30);

        auto& library = *ours.presetManager;
        EXPECT_FALSE (library.isDirty()) << c.name;
        // A name that leads to no preset still gives a clean state. It must also drop the preset
        // that was current before, since the restored values do not belong to it.
        if (c.current == nullptr)
        {
            EXPECT_EQ (library.getCurrentPreset(), nullptr) << c.name;
            continue;
        }

        ASSERT_NE (library.getCurrentPreset(), nullptr) << c.name;
        EXPECT_EQ (library.getCurrentPreset()->file, *c.current) << c.name;

        // "Next" steps on from the restored preset, as it does in the instance that saved it.
        ASSERT_TRUE (library.loadNextPreset()) << c.name;
        EXPECT_EQ (library.getCurrentPreset()->file, factory[3].file) << c.name;
    }
}

TEST (StateChunk, aRestoreShowsTheLibraryAsItIsOnDiskReadingOnlyWhatChanged)
{
    ScopedDataHome home;
    home.installFactoryPack();
    // Created before the processors scan the folder, so that they list a User pack. The helper
    // that saves from the other instance looks for that pack and returns false without it.
    home.presetsFolder().getChildFile ("User").createDirectory();

    // Every file counts as settled, so that only its stamp tells whether it changed.
    const juce::SharedResourcePointer<plain_preset_manager::presets::PresetScanCache> scanCache;
    scanCache->setClock ([]
    {
        timespec time {};
        ::clock_gettime (CLOCK_REALTIME, &time);
        time.tv_sec += 3600;
        return time;
    });
    // The cache is shared by all its holders in the process, so the moved clock would otherwise
    // reach later tests. The guard is declared after the cache pointer and so runs while that is
    // still valid, also when an ASSERT leaves early.
    const juce::ScopeGuard realClock { [&scanCache] { scanCache->setClock ({}); } };

    AudioPluginAudioProcessor ours, theirs;
    auto& library = *ours.presetManager;
    std::vector<plain_preset_manager::presets::PresetInfo> factory;
    for (const auto& pack : library.getPacks())
        if (pack.name == "Factory")
            factory = pack.presets;
    ASSERT_GE (factory.size(), 3u);

    // Saves through the second instance's own library, so the first one has to find the new preset
    // by itself during the restore.
    const auto saveInOtherInstance = [&theirs] (const juce::String& name)
    {
        for (const auto& pack : theirs.presetManager->getPacks())
            if (pack.name == "User")
                return theirs.presetManager->savePreset (name, pack, true);
        return false;
    };
    // Writes a copy of the second factory preset under a new name straight into the folder,
    // without telling either library.
    const auto addOnDisk = [&home, &factory] (const juce::String& name)
    {
        auto preset = plain_preset_manager::presets::parseFormattedVarFile (factory[1].file);
        preset.getDynamicObject()->setProperty ("name", name);
        return plain_preset_manager::presets::writeFormattedVarFile (home.presetsFolder().getChildFile ("User/" + name + ".zorv"), preset);
    };
    const auto chunkNaming = [&ours] (const juce::String& name)
    {
        auto tree = chunkTree (ours);
        uiChild (tree).setProperty ("currentPresetName", name, nullptr);
        return chunkOf (tree);
    };

    // The cases share both instances and the folder, so their order matters. Files from earlier
    // cases stay, and "Added On Disk" costs exactly one read because the restore before it has
    // already taken in "Saved Elsewhere".
    struct Case
    {
        const char* what;
        std::function<juce::String()> prepare; // returns the name the chunk holds
        const char* listedAfter;                // a preset the lists must show after the restore
        int filesRead;                          // by the restore, -1 for any number
        bool endsWithCurrent;
    };
    const Case cases[] = {
        { "a listed preset, nothing changed", [&] { return factory[2].name; }, nullptr, 0, true },
        { "the preset already current", [&] { return factory[0].name; }, nullptr, 0, true },
        { "no name", [] { return juce::String(); }, nullptr, 0, false },
        { "a listed preset after another instance saved one", [&]
          {
              EXPECT_TRUE (saveInOtherInstance ("Saved Elsewhere"));
              return factory[2].name;
          }, "Saved Elsewhere", -1, true },
        { "a listed preset after one was added on disk", [&]
          {
              EXPECT_TRUE (addOnDisk ("Added On Disk"));
              return factory[2].name;
          }, "Added On Disk", 1, true },
        { "a preset another instance saved since", [&]
          {
              EXPECT_TRUE (saveInOtherInstance ("Named Elsewhere"));
              return juce::String ("Named Elsewhere");
          }, "Named Elsewhere", -1, true },
        { "a listed preset whose file another instance removed", [&]
          {
              EXPECT_TRUE (saveInOtherInstance ("Doomed"));
              // Makes this instance list the preset before its file goes, so the restore meets an
              // entry whose file is missing. It must drop the entry and read nothing, as a
              // deletion leaves no new content.
              library.reloadDatabase();
              EXPECT_NE (library.findPresetByName ("Doomed"), nullptr);
              EXPECT_TRUE (library.findPresetByName ("Doomed")->file.deleteFile());
              return juce::String ("Doomed");
          }, nullptr, 0, false },
    };

    for (const auto& c : cases)
    {
        ASSERT_TRUE (library.loadPreset (factory[0]));
        setPlainValue (ours.parameters, "sub_gain", -13.0f);
        const auto name = c.prepare();
        const auto chunk = chunkNaming (name);
        // Taken after prepare has run, so files read by its saving or reloading do not count as
        // reads of the restore.
        const auto read = scanCache->getNumFilesRead();

        restoreChunk (ours, chunk);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);

        // Cases marked -1 have no fixed number of reads and are judged by the lists alone.
        if (c.filesRead >= 0)
        {
            EXPECT_EQ (scanCache->getNumFilesRead() - read, c.filesRead) << c.what;
        }
        if (c.listedAfter != nullptr)
        {
            EXPECT_NE (library.findPresetByName (c.listedAfter), nullptr) << c.what;
        }
        EXPECT_FALSE (library.isDirty()) << c.what;
        const auto* current = library.getCurrentPreset();
        // Compares both ways: a preset that should be current is missing, or one is current that
        // should not be. It also guards the accesses below.
        ASSERT_EQ (current != nullptr, c.endsWithCurrent) << c.what;
        if (current != nullptr)
        {
            EXPECT_TRUE (current->name.equalsIgnoreCase (name)) << c.what;
            EXPECT_TRUE (current->file.existsAsFile()) << c.what;
        }
    }
}

namespace
{
// Changes the first match only. A missing pattern fails the test, since the case would otherwise
// run with unchanged, well-formed text and prove nothing.
std::string replacedOnce (std::string text, const std::string& from, const std::string& to)
{
    const auto at = text.find (from);
    EXPECT_NE (at, std::string::npos) << from;
    return at == std::string::npos ? text : text.replace (at, from.size(), to);
}
} // namespace

TEST (StateChunk, aChunkThatIsNotWellFormedXmlIsRefusedWhole)
{
    AudioPluginAudioProcessor processor;
    const auto before = chunkTree (processor);

    // Another state throughout: values, hidden values and UI properties all differ.
    AudioPluginAudioProcessor other;
    setPlainValue (other.parameters, "sub_gain", -11.0f);
    setPlainValue (other.parameters, "out_gain", -3.0f);
    setPlainValue (other.hiddenParameters, "pitch_lookahead", 9.0f);
    other.uiState.set (UIState::THEME, 1);
    other.uiState.set (UIState::EDITOR_WIDTH, 1111);
    juce::MemoryBlock otherChunk;
    other.getStateInformation (otherChunk);
    const auto good = textOfChunk (otherChunk);

    const auto themeAt = good.find ("theme=\"1\"");
    ASSERT_NE (themeAt, std::string::npos);
    // Inserts right before the closing quote of the theme: theme=" takes 7 characters and the
    // digit 1 the eighth, so offset 8 is the quote. The bytes land inside the attribute value and
    // leave the markup around it intact.
    const auto withInValue = [&] (const std::string& bytes) { return std::string (good).insert (themeAt + 8, bytes); };

    struct Case { const char* name; std::string text; };
    // Each text differs from the good chunk in one spot, in the structure, in a character or in
    // the byte encoding, so that spot alone must get the whole chunk refused. The good text itself
    // is shown to apply after the loop.
    const Case cases[] = {
        { "a closing tag of another element", replacedOnce (good, "</HPARAMS>", "</UIState>") },
        { "a misspelt closing root tag", replacedOnce (good, "</Vandrelith>", "</Vandrelit>") },
        { "an element after the root", good + "<Vandrelith/>" },
        { "text after the root", good + "tail" },
        { "a control character in a value", withInValue ("\x01") },
        { "a reference to a character XML never holds", withInValue ("&#xFFFF;") },
        { "a lone byte 0xFF", withInValue ("\xFF") },
        { "a sequence cut short", withInValue ("\xE2\x82") },
        { "an overlong encoding", withInValue ("\xC0\xB1") },
        { "an encoded surrogate", withInValue ("\xED\xB0\x80") },
        { "a repeated attribute", replacedOnce (good, "theme=\"1\"", "theme=\"1\" theme=\"1\"") },
        { "an unclosed root", replacedOnce (good, "</Vandrelith>", "") },
    };

    const auto beforeChunk = chunkOf (before);
    for (const auto& c : cases)
    {
        restoreChunk (processor, chunkOfText (c.text));
        EXPECT_TRUE (chunkTree (processor).isEquivalentTo (before)) << c.name;
        // Puts the first state back, so a case that was applied by mistake does not make the
        // following ones fail as well.
        restoreChunk (processor, beforeChunk);
    }

    // The same chunk well formed applies.
    restoreChunk (processor, chunkOfText (good));
    EXPECT_FLOAT_EQ (plainValue (processor.parameters, "sub_gain"), -11.0f);
    EXPECT_EQ ((int) processor.uiState.get (UIState::THEME), 1);

    // A control character escaped as the framework's writer escapes it is no fault: the chunk
    // applies, all but the value that no chunk could carry.
    restoreChunk (processor, beforeChunk);
    // The width becomes 11, an escape character, 11. The gain and the theme show that the rest of
    // the chunk was applied, while the width must keep what the processor held before.
    restoreChunk (processor, chunkOfText (replacedOnce (good, "editorWidth=\"1111\"", "editorWidth=\"11&#27;11\"")));
    EXPECT_FLOAT_EQ (plainValue (processor.parameters, "sub_gain"), -11.0f);
    EXPECT_EQ ((int) processor.uiState.get (UIState::THEME), 1);
    EXPECT_EQ ((int) processor.uiState.get (UIState::EDITOR_WIDTH), (int) uiChild (before).getProperty ("editorWidth"));
}

TEST (StateChunk, everyChunkTheProcessorWritesItReadsBackEvenAfterOversizedUiProperties)
{
    // Properties no descriptor names travel with the state, but not without limit: two restores
    // with a large stranger each once made a chunk beyond what a restore reads.
    AudioPluginAudioProcessor processor, fresh;
    // Each chunk comes from the fresh instance and carries one stranger of 5 MiB. The strangers
    // could add up only inside the restored processor, to 10 MiB if it kept them both.
    for (const auto* name : { "strangerOne", "strangerTwo" })
    {
        auto state = chunkTree (fresh);
        uiChild (state).setProperty (name, juce::String::repeatedString ("x", 5 * 1024 * 1024), nullptr);
        restoreChunk (processor, chunkOf (state));
    }

    juce::MemoryBlock chunk;
    processor.getStateInformation (chunk);
    EXPECT_LT (chunk.getSize(), (size_t) vandrelith::StateXml::maximumTextBytes);

    AudioPluginAudioProcessor reader;
    // The chunk holds the default theme 0. The reader starts with 1, so a 0 afterwards proves that
    // the chunk was read and not refused.
    reader.uiState.set (UIState::THEME, 1);
    restoreChunk (reader, chunk);
    EXPECT_EQ ((int) reader.uiState.get (UIState::THEME), 0) << "the chunk was read";
}

TEST (StateChunk, theLargestStateTheProcessorCanHoldMakesAChunkItReadsBack)
{
    // The longest value a UI property keeps, of the character that grows most when written as XML,
    // in every kept property and in as many unknown properties as are kept, with the longest names.
    const auto longest = juce::String::repeatedString ("\"", (int) UIState::maximumValueBytes);
    // Pads the number with zeros so that the name has exactly the greatest length allowed: the
    // letter u and maximumNameLength - 1 digits. The number keeps the names distinct.
    const auto unknownName = [] (int i) { return "u" + juce::String (i).paddedLeft ('0', UIState::maximumNameLength - 1); };

    AudioPluginAudioProcessor largest;
    auto state = chunkTree (largest);
    auto ui = uiChild (state);
    for (const auto* property : UIState::allProperties())
        ui.setProperty (property->key, longest, nullptr);
    // Offers five more strangers than are kept. Counting from 0, the last one kept is
    // maximumUnknownProperties - 1 and the first one dropped is maximumUnknownProperties, as
    // checked below.
    for (int i = 0; i < UIState::maximumUnknownProperties + 5; ++i)
        ui.setProperty (unknownName (i), longest, nullptr);

    restoreChunk (largest, chunkOf (state));

    juce::MemoryBlock chunk;
    largest.getStateInformation (chunk);
    const auto written = chunkTree (largest);
    const auto writtenUi = uiChild (written);
    // The longest text is kept even under a key that normally holds a number, so the limit on
    // length has to hold for all keys.
    EXPECT_EQ (writtenUi.getProperty ("theme").toString(), longest);
    EXPECT_EQ (writtenUi.getProperty (unknownName (UIState::maximumUnknownProperties - 1)).toString(), longest);
    EXPECT_FALSE (writtenUi.hasProperty (unknownName (UIState::maximumUnknownProperties))) << "only the first few strangers are kept";
    // The size that matters is the written one, in which each quote in an attribute grows to the
    // six characters of &quot;.
    EXPECT_LE (chunk.getSize(), (size_t) vandrelith::StateXml::maximumTextBytes);

    AudioPluginAudioProcessor reader;
    restoreChunk (reader, chunk);
    EXPECT_TRUE (chunkTree (reader).isEquivalentTo (written));

    // A value or a name beyond the limits is not kept: the property keeps what it held.
    auto oversized = written.createCopy();
    // Both go one step past their limit: the value by one more quote, the name by being u and
    // maximumNameLength digits. The reader already holds the written state, so an equal tree
    // afterwards means that both were ignored.
    uiChild (oversized).setProperty ("editorWidth", longest + "\"", nullptr);
    uiChild (oversized).setProperty ("u" + juce::String::repeatedString ("1", UIState::maximumNameLength), 1, nullptr);
    restoreChunk (reader, chunkOf (oversized));
    EXPECT_TRUE (chunkTree (reader).isEquivalentTo (written));
}
