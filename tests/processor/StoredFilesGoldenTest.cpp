#include "StateTestSupport.h"
#include "presets/PresetFileFormat.h"
#include "processor/UIState.h"

#include <gtest/gtest.h>

#include <cstdlib>

using vandrelith::UIState;

// What the plug-in writes to hosts and to disk must stay byte for byte what earlier builds wrote:
// projects, presets and settings outlive every build. The golden files under golden/ were written
// by an earlier build; a run with VANDRELITH_WRITE_GOLDEN set rewrites them instead of comparing
// (only for a change of format that is meant).

namespace
{
const auto goldenFolder = juce::File (VANDRELITH_SOURCE_DIR).getChildFile ("tests/processor/golden");

/** The golden files keep "\n" line ends, so that they are plain text in the repository; a file
    written with "\r\n" is compared with the golden text's line ends turned into those. */
enum class LineEnds { asWritten, crlf };

void expectMatchesGolden (const juce::String& name, const juce::String& written, LineEnds lineEnds)
{
    const auto golden = goldenFolder.getChildFile (name);
    if (std::getenv ("VANDRELITH_WRITE_GOLDEN") != nullptr)
    {
        golden.getParentDirectory().createDirectory();
        ASSERT_TRUE (golden.replaceWithText (lineEnds == LineEnds::crlf ? written.replace ("\r\n", "\n") : written, false, false, nullptr));
        return;
    }

    ASSERT_TRUE (golden.existsAsFile()) << name;
    auto expected = golden.loadFileAsString();
    if (lineEnds == LineEnds::crlf)
        expected = expected.replace ("\n", "\r\n");

    EXPECT_EQ (written.getNumBytesAsUTF8(), expected.getNumBytesAsUTF8()) << name;
    EXPECT_TRUE (written == expected) << name << " differs from the golden file; written:\n" << written;
}

/** The text of a host chunk: the framework wraps the XML text in a magic word and its length. */
juce::String chunkText (AudioPluginAudioProcessor& processor)
{
    juce::MemoryBlock chunk;
    processor.getStateInformation (chunk);
    if (chunk.getSize() <= 8)
        return {};

    EXPECT_EQ (juce::ByteOrder::littleEndianInt (chunk.getData()), 0x21324356u);
    const auto length = (size_t) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (chunk.getData(), 4));
    EXPECT_EQ (chunk.getSize(), 8 + length + 1) << "length word, the text and its terminating zero";
    return juce::String::fromUTF8 (static_cast<const char*> (chunk.getData()) + 8, (int) length);
}

/** Non-default values in both trees and in every kind of UI property: kept, preset, global and
    transient ones. */
void editEverythingKind (AudioPluginAudioProcessor& processor)
{
    const std::pair<const char*, float> mainValues[] = {
        { "sub_gain", -7.3f }, { "sat_model", 3.0f }, { "comp_style", 1.0f }, { "comp_ratio", 4.0f },
        { "sub_percussive", 1.0f }, { "pitch_midi_input", 1.0f }, { "pitch_scale_root", 5.0f },
        { "out_gain", -2.5f }, { "out_hpf", 45.5f }, { "out_mix", 0.37f },
    };
    for (const auto& [id, value] : mainValues)
        setPlainValue (processor.parameters, id, value);

    setPlainValue (processor.hiddenParameters, "pitch_lookahead", 7.5f);
    setPlainValue (processor.hiddenParameters, "out_limiter_lookahead", 2.2f);

    processor.uiState.set (UIState::THEME, 1);
    processor.uiState.set (UIState::SIGNATURE_COLOUR, "#12AB34");
    processor.uiState.set (UIState::EDITOR_WIDTH, 1200);
    processor.uiState.set (UIState::EDITOR_HEIGHT, 817);
    processor.uiState.set (UIState::SPECTRUM_ZOOM, true);
    processor.uiState.set (UIState::SUBLAYER_PITCH_FINE_TUNE, true);
    processor.uiState.set (UIState::FREQ_DISPLAY, 0);
    processor.uiState.set (UIState::CURRENT_PRESET_NAME, "Golden & <Edit>");
    processor.uiState.set (UIState::IN_OUT_LOCK, false);
    processor.uiState.set (UIState::TOOLTIP_TEXT, "transient text");
}

juce::String presetFileTextWithoutItsRandomId (const juce::File& file)
{
    const auto id = plain_preset_manager::presets::readStringProperty (
        plain_preset_manager::presets::parseFormattedVarFile (file), "preset_id", {});
    EXPECT_EQ (id.length(), 32) << "a new preset gets a random identifier";
    return file.loadFileAsString().replace (id, "RANDOM-PRESET-ID");
}
} // namespace

TEST (StoredFiles, chunksInitPresetSettingsAndSavedPresetsAreByteIdenticalToEarlierBuilds)
{
    const ScopedDataHome home;
    const auto settings = home.settingsFolder();

    AudioPluginAudioProcessor processor;
    expectMatchesGolden ("init-preset.zorv", settings.getChildFile ("INIT.zorv").loadFileAsString(), LineEnds::crlf);
    expectMatchesGolden ("settings-at-start.zorv", settings.getChildFile ("settings.zorv").loadFileAsString(), LineEnds::crlf);
    expectMatchesGolden ("chunk-at-start.xml", chunkText (processor), LineEnds::asWritten);

    editEverythingKind (processor);
    expectMatchesGolden ("chunk-edited.xml", chunkText (processor), LineEnds::asWritten);

    processor.uiState.set (UIState::SAVE_DEFAULT, (int) processor.uiState.get (UIState::SAVE_DEFAULT) + 1);
    expectMatchesGolden ("settings-saved.zorv", settings.getChildFile ("settings.zorv").loadFileAsString(), LineEnds::crlf);

    const auto presetFile = home.presetsFolder().getChildFile ("User/Golden Preset.zorv");
    presetFile.getParentDirectory().createDirectory();
    ASSERT_NE (processor.presetManager, nullptr);
    ASSERT_TRUE (processor.presetManager->savePresetAs ("Golden Preset", presetFile, true));
    expectMatchesGolden ("preset-saved.zorv", presetFileTextWithoutItsRandomId (presetFile), LineEnds::crlf);

    // A restore into another instance gives back the same chunk.
    juce::MemoryBlock chunk;
    processor.getStateInformation (chunk);
    AudioPluginAudioProcessor other;
    other.setStateInformation (chunk.getData(), (int) chunk.getSize());
    expectMatchesGolden ("chunk-edited.xml", chunkText (other), LineEnds::asWritten);
}
