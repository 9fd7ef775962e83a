#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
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

void letTheMessageThreadRun() { juce::MessageManager::getInstance()->runDispatchLoopUntil (20); }

struct Compressor { float ratio, attack, release, detection, autoMakeup; };

Compressor compressorOf (AudioPluginAudioProcessor& processor)
{
    return { plain (processor, "comp_ratio"), plain (processor, "comp_attack"), plain (processor, "comp_release"),
             plain (processor, "comp_detection"), plain (processor, "comp_auto_makeup") };
}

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
    const auto ownSettings = compressorOf (processor);

    // No editor: the style choice alone changes.
    setPlain (processor, "comp_style", 2.0f);
    letTheMessageThreadRun();
    expectCompressor (processor, ownSettings, "without an editor");

    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
    ASSERT_NE (editor, nullptr);

    setPlain (processor, "comp_style", 1.0f);
    letTheMessageThreadRun();
    expectCompressor (processor, { 4.0f, 0.02f, 0.15f, 1.0f, 1.0f }, "Punch chosen");

    setPlain (processor, "comp_style", 3.0f);
    letTheMessageThreadRun();
    expectCompressor (processor, ownSettings, "Custom brings the own settings back");

    editor.reset();
    setPlain (processor, "comp_style", 0.0f);
    letTheMessageThreadRun();
    expectCompressor (processor, ownSettings, "after the editor closed");
}

TEST (PluginEditor, aRestoredStateKeepsItsCompressorSettingsWhileTheEditorIsOpen)
{
    // A state whose style and compressor values disagree: the values were the user's own.
    AudioPluginAudioProcessor source;
    setPlain (source, "comp_style", 2.0f);
    setPlain (source, "comp_ratio", 5.5f);
    juce::MemoryBlock chunk;
    source.getStateInformation (chunk);
    const auto stored = compressorOf (source);

    AudioPluginAudioProcessor processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
    processor.setStateInformation (chunk.getData(), (int) chunk.getSize());
    letTheMessageThreadRun();

    EXPECT_EQ (plain (processor, "comp_style"), 2.0f);
    expectCompressor (processor, stored, "after the restore");
}
