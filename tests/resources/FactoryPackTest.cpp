/*
 * Holds the factory presets as one table and checks that the preset files in the repository still
 * carry the same sounds. A disabled writer test turns the table into .zorv files; the enabled
 * tests load those files through the preset library, read their XML directly, and look at the
 * state a new processor starts in. Where a test needs the pack, it installs it before building the
 * processor, because the starting preset is already in place when the constructor returns. After a
 * change to the table the writer has to run again, or the files and the expectations drift apart.
 */
#include "../processor/StateTestSupport.h"
#include "presets/PresetFileFormat.h"
#include "processor/UIState.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// One row of the table, listing just the parameters it moves. The writer applies a row to a new
// processor, so an id that is left out goes into the file at that parameter's default.
struct FactoryPreset
{
    // Also the base of the file name, once sanitised. A rename can change the sort position, and
    // the rows are compared with the library's list by index, so the row may have to move too.
    const char* name;
    // Fixed here and written over the document's preset_id, so rewriting the pack keeps the same
    // ids. The load test compares it with what the library reads back.
    const char* presetId;
    std::vector<std::pair<const char*, float>> values; // plain values; everything else at its default
    // Has to contain the words "on target", which the file format test looks for in all the files;
    // the kick's note has them although it gives no such figure.
    const char* notes;                                  // what it is for, and what it reaches there
};

// What the pack is for: bass guitar, synth bass, cello and low strings, kick, organ, 808 sub and
// vocals, each tuned on its instruments by vandrelith_instruments (the figures in the notes are that
// tool's, pitch-tracked as a preset loads). Listed in the order the library sorts them (by name), so
// the first entry is the one a new instance starts with: the all-round bass-guitar setting.
const std::vector<FactoryPreset> factoryPack {
    { "Bass Guitar - Round Sub", "3f1c9a7e52d84b06a1e7c4d2b9f05a61",
      { { "pitch_max", 400.0f }, { "pitch_confidence", 0.4f }, { "pitch_smoothing", 3.0f }, { "sub_tracking_offset", -12.0f },
        { "sub_gain", -6.0f }, { "sub_slope", 0.0f }, { "sub_width_low", 50.0f }, { "sub_width_high", 50.0f }, { "sub_env_depth", 0.5f },
        { "sub_env_attack", 4.0f }, { "reso_amount", 0.15f }, { "root_gain", 2.0f }, { "root_q", 1.2f }, { "sat_model", 0.0f },
        { "sat_drive", 25.0f }, { "sat_mix", 0.2f }, { "sat_target", 1.0f }, { "comp_style", 0.0f }, { "comp_threshold", -18.0f },
        { "comp_ratio", 3.0f }, { "out_hpf", 25.0f }, { "out_mono_freq", 120.0f } },
      "All-round bass guitar: a round sub an octave down on a wide 24 dB/Oct capture that follows new notes quickly. On the instrument evaluation (fingered and picked bass, E1 to G3, legato and staccato), pitch-tracked: 82.7 % of frames on target from 60 ms into a note, arrival 75 ms (median), octave errors 1.6 %, no clicks; synth bass 88.2 %." },
    { "Bass Guitar - Warm Growl", "9b27e4d1c06f4a3b8e5d21f7a4c9b360",
      { { "pitch_max", 400.0f }, { "pitch_smoothing", 3.0f }, { "sub_gain", -9.0f }, { "sub_slope", 0.0f }, { "sub_width_low", 50.0f },
        { "sub_width_high", 50.0f }, { "reso_amount", 0.3f }, { "reso_drive", 0.25f }, { "reso_slope", 1.0f }, { "sat_model", 3.0f },
        { "sat_drive", 55.0f }, { "sat_mix", 0.45f }, { "sat_target", 2.0f }, { "sat_even", 0.4f }, { "sat_odd", 0.2f },
        { "sat_band_low", 1.5f }, { "comp_style", 1.0f }, { "comp_threshold", -20.0f }, { "comp_ratio", 4.0f }, { "out_hpf", 30.0f },
        { "out_mono_freq", 100.0f } },
      "Bass guitar with a driven, growling top: same tracking and capture as Round Sub, more saturation and resonance. On the instrument evaluation (fingered and picked bass, E1 to G3), pitch-tracked: 82.9 % of frames on target from 60 ms into a note, arrival 75 ms, octave errors 1.7 %, no clicks." },
    { "Cello - Bowed Floor", "2edc43ed46ff4b4e81eb26d7668bb8c6",
      { { "pitch_max", 600.0f }, { "pitch_confidence", 0.4f }, { "pitch_smoothing", 3.0f }, { "sub_tracking_offset", -12.0f },
        { "sub_gain", -8.0f }, { "sub_slope", 0.0f }, { "sub_width_low", 40.0f }, { "sub_width_high", 40.0f },
        { "sub_env_depth", 0.3f }, { "sub_env_attack", 12.0f }, { "reso_amount", 0.1f }, { "root_gain", 1.5f }, { "root_q", 0.9f },
        { "sat_model", 1.0f }, { "sat_drive", 20.0f }, { "sat_mix", 0.15f }, { "sat_target", 1.0f }, { "comp_style", 2.0f },
        { "comp_threshold", -24.0f }, { "comp_ratio", 2.0f }, { "out_hpf", 25.0f }, { "out_mono_freq", 120.0f } },
      "Cello and double bass: a gentle sub under bowed notes, slower envelope, tape warmth. On the instrument evaluation (cello C2 to C4, contrabass E1 to D3), pitch-tracked: 53.4 % of frames on target from 60 ms into a note, arrival 110 ms, octave errors 11.1 %, no clicks (bowed attacks are slow to settle)." },
    { "Kick - Deep Thump", "c4e81f0a7d2b4596b3a0e9d85f17c2e4",
      { { "pitch_max", 200.0f }, { "sub_percussive", 1.0f }, { "sub_tracking_offset", -12.0f }, { "sub_gain", -3.0f },
        { "sub_env_depth", 1.0f }, { "sub_env_attack", 1.0f }, { "sub_env_gate", -50.0f }, { "root_gain", 3.0f },
        { "root_q", 1.5f }, { "sat_model", 2.0f }, { "sat_drive", 40.0f }, { "sat_mix", 0.3f }, { "sat_target", 1.0f },
        { "sat_band_sub", 2.0f }, { "comp_style", 1.0f }, { "comp_attack", 0.01f }, { "comp_release", 0.15f },
        { "out_hpf", 20.0f }, { "out_mono_freq", 150.0f } },
      "Kicks: percussive sub timing, a fast gate and envelope that follow each hit. On the instrument evaluation (standard and 808 kits) the sub stays clear of clicks at -7.2 dB against the kick; kicks glide, so their share of frames on target is not what this preset is for." },
    { "Organ - Pedal Floor", "863cda42448d407fa96f0182d235ac77",
      { { "pitch_max", 600.0f }, { "pitch_confidence", 0.45f }, { "pitch_smoothing", 5.0f }, { "sub_tracking_offset", -12.0f },
        { "sub_gain", -9.0f }, { "sub_slope", 0.0f }, { "sub_width_low", 40.0f }, { "sub_width_high", 40.0f }, { "sub_env_attack", 8.0f },
        { "root_gain", 1.0f }, { "sat_model", 0.0f }, { "sat_drive", 15.0f }, { "sat_mix", 0.1f }, { "sat_target", 1.0f },
        { "comp_style", 0.0f }, { "comp_threshold", -20.0f }, { "comp_ratio", 2.0f }, { "out_hpf", 25.0f }, { "out_mono_freq", 120.0f } },
      "Organ: a steady sub under held chords and pedal lines, no envelope movement, light tube colour. On the instrument evaluation (reed and rock organ, C2 to C4), pitch-tracked: 61.1 % of frames on target from 60 ms into a note (75.8 % with MIDI), arrival 95 ms, octave errors 8.9 %, no clicks." },
    { "Sub 808 - Long Boom", "e2cb10b856584119a5229ab6e3dbec7b",
      { { "pitch_max", 300.0f }, { "pitch_smoothing", 3.0f }, { "sub_tracking_offset", -12.0f }, { "sub_gain", -4.0f },
        { "sub_slope", 0.0f }, { "sub_width_low", 50.0f }, { "sub_width_high", 50.0f }, { "sub_env_depth", 0.8f }, { "sub_env_attack", 2.0f },
        { "root_gain", 2.0f }, { "root_q", 1.0f }, { "sat_model", 2.0f }, { "sat_drive", 45.0f }, { "sat_mix", 0.3f },
        { "sat_target", 1.0f }, { "comp_style", 1.0f }, { "comp_threshold", -16.0f }, { "comp_ratio", 3.0f }, { "out_hpf", 20.0f },
        { "out_mono_freq", 150.0f } },
      "808 and sine basses: a long, driven sub that follows each note's decay. On the instrument evaluation (sine and 808 tom, E1 to C3), pitch-tracked: 78.3 % of frames on target from 60 ms into a note, arrival 70 ms, octave errors 0.5 %, no clicks; 89.5 % in the zero-latency mode." },
    { "Synth Bass - Wide Floor", "5a0d3e8c21b74f69a8c6e2d04b91f7a3",
      { { "pitch_max", 800.0f }, { "pitch_smoothing", 3.0f }, { "sub_gain", -5.0f }, { "sub_slope", 0.0f }, { "sub_width_low", 50.0f },
        { "sub_width_high", 50.0f }, { "reso_tracking_offset", 0.0f }, { "reso_amount", 0.35f }, { "reso_drive", 0.3f },
        { "reso_slope", 1.0f }, { "sat_model", 1.0f }, { "sat_drive", 35.0f }, { "sat_mix", 0.35f }, { "sat_target", 2.0f },
        { "comp_style", 2.0f }, { "comp_threshold", -15.0f }, { "out_hpf", 20.0f }, { "out_mono_freq", 150.0f } },
      "Synth bass: a wide, full floor with resonance and tape drive. On the instrument evaluation (synth bass 1 and 2, E1 to G3, legato and staccato), pitch-tracked: 88.1 % of frames on target from 60 ms into a note, arrival 50 ms, octave errors 0.5 %, no clicks; 95.8 % in the zero-latency mode." },
    { "Vocals - Chest Weight", "e7b2940c5f1a4d8e9c3b06a2d5f8e1b7",
      { { "pitch_min", 70.0f }, { "pitch_max", 1000.0f }, { "pitch_confidence", 0.5f }, { "pitch_smoothing", 3.0f },
        { "sub_tracking_offset", -12.0f }, { "sub_gain", -14.0f }, { "sub_slope", 0.0f }, { "sub_width_low", 40.0f },
        { "sub_width_high", 40.0f }, { "sub_env_depth", 0.8f }, { "sub_env_attack", 8.0f }, { "reso_amount", 0.1f },
        { "root_tracking_offset", 0.0f }, { "root_gain", 2.5f }, { "root_q", 0.8f }, { "sat_model", 3.0f }, { "sat_drive", 20.0f },
        { "sat_mix", 0.12f }, { "sat_target", 0.0f }, { "comp_style", 2.0f }, { "comp_threshold", -22.0f }, { "comp_ratio", 2.5f },
        { "out_mix", 0.7f }, { "out_hpf", 40.0f } },
      "Vocals: chest weight under a voice, mixed in parallel. On the instrument evaluation (sung oohs and a solo voice, G2 to G4), pitch-tracked: 79.6 % of frames on target from 60 ms into a note, arrival 80 ms, octave errors 1.7 %, no clicks." },
};

// Built from a compile-time source path, so it does not depend on the directory the tests are
// started from. The writer and the format test work on this folder directly.
juce::File repositoryPackFolder() { return juce::File (VANDRELITH_SOURCE_DIR).getChildFile ("resources/presets/Factory"); }

// Returns the first pack whose name matches exactly, or null when there is none, so callers check
// before use. The pointer leads into the manager's own list: copy what is needed before a call
// that may rebuild that list.
const plain_preset_manager::presets::PackInfo* findPack (const AudioPluginAudioProcessor& processor, const juce::String& name)
{
    for (const auto& pack : processor.presetManager->getPacks())
        if (pack.name == name)
            return &pack;
    return nullptr;
}

// Compares just the ids listed in the row, so parameters left at their defaults need a check of
// their own. The ASSERT inside leaves this helper, not the test that called it, and the caller
// carries on with its next line.
void expectPresetValues (AudioPluginAudioProcessor& processor, const FactoryPreset& preset)
{
    for (const auto& [id, value] : preset.values)
    {
        auto* parameter = processor.parameters.getParameter (id);
        // A misspelt id in the table gives null here. Stopping now names the id and avoids the
        // dereference on the next line.
        ASSERT_NE (parameter, nullptr) << id;
        // A stepped parameter can land up to half a step from the value in the table, so half the
        // interval is allowed: a step of 0.1 gives 0.05. A continuous range has interval 0 and
        // falls back to 0.0001, enough for rounding in the conversion to and from the normalised
        // value.
        const auto tolerance = juce::jmax (1.0e-4f, parameter->getNormalisableRange().interval * 0.5f);
        EXPECT_NEAR (plainValue (processor.parameters, id), value, tolerance) << preset.name << " " << id;
    }
}
} // namespace

// Rewrites resources/presets/Factory through the real processor and preset library. Run it after
// changing the table (or the parameter set):
//   vandrelith_tests --gtest_also_run_disabled_tests --gtest_filter=FactoryPackWriter.*
TEST (FactoryPackWriter, DISABLED_writesThePackIntoTheRepository)
{
    // No pack is installed in this home, so the processors below start from plain defaults and not
    // from the first factory preset. Declared first, it also outlives them.
    ScopedDataHome home;
    const auto folder = repositoryPackFolder();
    folder.createDirectory();
    // Clears the old files first, so a renamed or removed preset leaves nothing behind; the format
    // test expects as many files as the table has rows. Subfolders are not searched.
    for (const auto& old : folder.findChildFiles (juce::File::findFiles, false, "*.zorv"))
        old.deleteFile();

    for (const auto& preset : factoryPack)
    {
        // A new processor for each row keeps one preset's values out of the next. With a shared
        // one, the 0.4 that Round Sub sets for pitch_confidence would end up in Warm Growl, which
        // does not list that id.
        AudioPluginAudioProcessor processor;
        for (const auto& [id, value] : preset.values)
            setPlainValue (processor.parameters, id, value);

        // Taken after the values are set, since the document is made from the processor's current
        // state. It holds a reference to its dynamic object, so the properties set below change
        // this same document before it is written.
        auto document = processor.presetManager->createPresetObject (preset.name);
        document.getDynamicObject()->setProperty ("preset_id", preset.presetId);
        // Read by people, not by the library: older instances load the file as before.
        document.getDynamicObject()->setProperty ("notes", preset.notes);
        const auto file = folder.getChildFile (plain_preset_manager::presets::sanitiseFileName (preset.name) + ".zorv");
        EXPECT_TRUE (processor.presetManager->writePresetFile (file, document, true)) << preset.name;
    }
}

TEST (FactoryPack, everyPresetInTheRepositoryLoadsThroughTheLibraryAndSetsItsValues)
{
    ScopedDataHome home;
    home.installFactoryPack();
    AudioPluginAudioProcessor processor;

    const auto* pack = findPack (processor, "Factory");
    ASSERT_NE (pack, nullptr);
    EXPECT_FALSE (pack->isUserPack);
    // Has to stop the test on a mismatch: the loop below indexes the records by the table's size
    // and would run past the end of a shorter list.
    ASSERT_EQ (pack->presets.size(), factoryPack.size());

    // Copies: a load may rebuild the pack list.
    const auto records = pack->presets;
    for (size_t i = 0; i < factoryPack.size(); ++i)
    {
        // Pairs row and record by position, which holds while the table is in the library's name
        // order. A row in the wrong place fails on both name and id.
        const auto& expected = factoryPack[i];
        EXPECT_EQ (records[i].name, expected.name);
        EXPECT_EQ (records[i].presetId, expected.presetId);

        // All the presets are loaded into the same processor, one after another, so each load also
        // has to replace what the one before it left.
        ASSERT_TRUE (processor.presetManager->loadPreset (records[i])) << expected.name;
        expectPresetValues (processor, expected);
        EXPECT_FALSE (processor.presetManager->isDirty()) << expected.name;

        // Presets are the whole sound: anything the table leaves out is at its default.
        if (std::none_of (expected.values.begin(), expected.values.end(), [] (const auto& v) { return juce::String (v.first) == "sub_percussive"; }))
        {
            // Kick is the one row that sets this, to 1, and Organ loads straight after it. A load
            // that left unlisted parameters alone would still read 1 at Organ.
            EXPECT_EQ (plainValue (processor.parameters, "sub_percussive"), 0.0f) << expected.name;
        }
    }
}

TEST (FactoryPack, filesAreThisPluginsTypedXmlWithoutTheMidiSwitch)
{
    // No processor is built in this test, so the format is chosen here, before
    // parseFormattedVarFile is called directly. The variable is shared and keeps this value after
    // the test.
    plain_preset_manager::presets::presetsFormat.store (1);

    const auto files = repositoryPackFolder().findChildFiles (juce::File::findFiles, false, "*.zorv");
    // Catches missing and leftover files, and keeps an empty folder from passing because the loop
    // had nothing to check.
    ASSERT_EQ ((size_t) files.size(), factoryPack.size());

    for (const auto& file : files)
    {
        const auto text = file.loadFileAsString();
        // Checked on the raw text, since parsing would hide it. The line ending is part of the
        // match, so a file saved again with bare line feeds fails.
        EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n")) << file.getFileName();
        EXPECT_TRUE (text.contains ("<plainPresetManager type=\"object\">")) << file.getFileName();

        const auto document = plain_preset_manager::presets::parseFormattedVarFile (file);
        EXPECT_EQ (document["plugin"].toString(), "Vandrelith");
        EXPECT_EQ (document["vendor"].toString(), "ZORV Audio");
        // Tests the type and not just the value: a version stored as text would not pass.
        EXPECT_TRUE (document["format_version"].isInt());
        EXPECT_TRUE (document["notes"].toString().contains ("on target")) << file.getFileName();

        const auto state = juce::ValueTree::fromXml (document["state"]["valueTreeXml"].toString());
        ASSERT_TRUE (state.hasType ("Vandrelith")) << file.getFileName();
        // An invalid tree means that no direct child carries this id, so the MIDI switch is not
        // part of the saved preset.
        EXPECT_FALSE (state.getChildWithProperty ("id", "pitch_midi_input").isValid());
        // An exact count: storing one more or one fewer UI property in presets fails here. A
        // missing UIState child counts as 0 and fails too.
        EXPECT_EQ (state.getChildWithName ("UIState").getNumProperties(), 4);
    }
}

TEST (FactoryPack, aFreshInstanceStartsWithTheFirstPresetAtMinusFiveDecibelsAndClean)
{
    ScopedDataHome home;
    home.installFactoryPack();
    AudioPluginAudioProcessor processor;

    EXPECT_EQ (processor.uiState.get (vandrelith::UIState::CURRENT_PRESET_NAME).toString(), factoryPack.front().name);
    expectPresetValues (processor, factoryPack.front());
    // No row lists out_gain, so expectPresetValues does not cover it. With no pack the same
    // parameter reads 0, as the next test shows.
    EXPECT_NEAR (plainValue (processor.parameters, "out_gain"), -5.0f, 1.0e-4f);
    // Starting up, the output gain included, must not count as an edit to the preset.
    EXPECT_FALSE (processor.presetManager->isDirty());
    ASSERT_NE (processor.presetManager->getCurrentPreset(), nullptr);
    EXPECT_EQ (processor.presetManager->getCurrentPreset()->name, factoryPack.front().name);
}

TEST (FactoryPack, withoutThePackTheDefaultsStand)
{
    ScopedDataHome home;
    AudioPluginAudioProcessor processor;

    EXPECT_EQ (processor.uiState.get (vandrelith::UIState::CURRENT_PRESET_NAME).toString(), "");
    EXPECT_EQ (plainValue (processor.parameters, "out_gain"), 0.0f);
    // Compares normalised values exactly, with no tolerance, because nothing should have moved a
    // parameter away from its default.
    for (auto* parameter : processor.getParameters())
        EXPECT_EQ (parameter->getValue(), parameter->getDefaultValue()) << parameter->getName (100);
    EXPECT_EQ (processor.presetManager->getCurrentPreset(), nullptr);
    EXPECT_FALSE (processor.presetManager->isDirty());

    // An empty pack is no different.
    home.presetsFolder().getChildFile ("Factory").createDirectory();
    // Needs a second processor, built once the empty folder exists, because the starting preset is
    // chosen during construction.
    AudioPluginAudioProcessor second;
    EXPECT_EQ (plainValue (second.parameters, "out_gain"), 0.0f);
    EXPECT_EQ (second.uiState.get (vandrelith::UIState::CURRENT_PRESET_NAME).toString(), "");
}
