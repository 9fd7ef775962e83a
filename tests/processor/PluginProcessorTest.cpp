#include "ProcessorTestSupport.h"
#include "processor/PluginParameters.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <deque>

namespace
{
using Layout = juce::AudioProcessor::BusesLayout;

Layout layout (const juce::AudioChannelSet& in, const juce::AudioChannelSet& out)
{
    Layout l;
    l.inputBuses.add (in);
    l.outputBuses.add (out);
    return l;
}

/** Runs blocks through the processor and checks the output against the input delayed by the latency. */
struct DelayedInputChecker
{
    std::deque<float> history;

    void push (const juce::AudioBuffer<float>& input)
    {
        for (int i = 0; i < input.getNumSamples(); ++i)
            history.push_back (input.getSample (0, i));
    }

    float delayed (int latency, int indexFromEnd) const
    {
        const auto position = (long) history.size() - 1 - indexFromEnd - latency;
        return position >= 0 ? history[(size_t) position] : 0.0f;
    }
};
} // namespace

TEST (PluginProcessor, acceptsMatchingMonoAndStereoLayoutsOnly)
{
    AudioPluginAudioProcessor processor;
    using S = juce::AudioChannelSet;
    struct Case { S in, out; bool accepted; };
    const Case cases[] = {
        { S::stereo(), S::stereo(), true },
        { S::mono(), S::mono(), true },
        { S::mono(), S::stereo(), false },
        { S::stereo(), S::mono(), false },
        { S::disabled(), S::stereo(), false },
        { S::create5point1(), S::create5point1(), false },
        { S::quadraphonic(), S::stereo(), false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (processor.checkBusesLayoutSupported (layout (c.in, c.out)), c.accepted)
            << c.in.getDescription() << " -> " << c.out.getDescription();
}

TEST (PluginProcessor, aSecondInstanceAddsNoIds)
{
    AudioPluginAudioProcessor first;
    const auto ids = PluginParameters::parameterList;
    const auto hidden = PluginParameters::hiddenParameterList;
    AudioPluginAudioProcessor second;
    EXPECT_EQ (PluginParameters::parameterList, ids);
    EXPECT_EQ (PluginParameters::hiddenParameterList, hidden);
    EXPECT_EQ (ids.size(), 80);
    EXPECT_EQ (hidden.size(), 3);
    EXPECT_EQ (first.getParameters().size(), 80);
}

TEST (PluginProcessor, outputBypassSettlesOnTheDelayedInputAtAnyLatency)
{
    // The neural pitch source's 1766 samples at 44.1 kHz exceed half the 80 ms shifter window (1764);
    // 1 ms of limiter lookahead adds 44.
    struct Case { LatencySetup setup; int latency; };
    const Case cases[] = {
        { LatencySetup::none(), 0 },
        { LatencySetup::pitchTracked (0.0f, 1.0f), 1766 + 44 },
    };

    for (const auto& [setup, latency] : cases)
    {
        PreparedProcessor prepared (44100.0, 512, setup);
        auto& processor = *prepared.processor;
        ASSERT_EQ (processor.getLatencySamples(), latency);

        prepared.setParameter ("out_bypass", 1.0f);
        juce::MidiBuffer midi;
        DelayedInputChecker checker;

        for (int block = 0; block < 40; ++block)
        {
            auto buffer = noiseBuffer (2, 512, (unsigned) block);
            checker.push (buffer);
            processor.processBlock (buffer, midi);

            if (block < 20) // 100 ms crossfade and the mixer's own 50 ms smoothing
                continue;
            for (int i = 0; i < 512; ++i)
                ASSERT_EQ (buffer.getSample (0, i), checker.delayed (latency, 511 - i)) << "latency " << latency << " block " << block;
        }
    }
}

TEST (PluginProcessor, outputBypassAlreadyOnAtPrepareStartsFullyDry)
{
    auto processor = std::unique_ptr<AudioPluginAudioProcessor> (static_cast<AudioPluginAudioProcessor*> (createPluginFilter()));
    auto* bypass = processor->parameters.getParameter ("out_bypass");
    bypass->setValueNotifyingHost (1.0f);
    applyLatencySetup (*processor, LatencySetup::limiterOnly (3.0f));
    processor->prepareToPlay (48000.0, 256);
    const auto latency = 144; // 3 ms of limiter lookahead at 48 kHz
    ASSERT_EQ (processor->getLatencySamples(), latency);

    juce::MidiBuffer midi;
    DelayedInputChecker checker;
    for (int block = 0; block < 4; ++block)
    {
        auto buffer = noiseBuffer (2, 256, 40u + (unsigned) block);
        checker.push (buffer);
        processor->processBlock (buffer, midi);
        for (int i = 0; i < 256; ++i)
            ASSERT_EQ (buffer.getSample (0, i), checker.delayed (latency, 255 - i));
    }
}

TEST (PluginProcessor, hostBypassDelaysByTheLatencyAndStartsSilentAfterReset)
{
    PreparedProcessor prepared (44100.0, 128, LatencySetup::pitchTracked (0.0f, 1.0f));
    auto& processor = *prepared.processor;
    const auto latency = processor.getLatencySamples();
    ASSERT_EQ (latency, 1766 + 44);
    processor.reset();

    juce::MidiBuffer midi;
    DelayedInputChecker checker;
    for (int block = 0; block < 20; ++block)
    {
        auto buffer = noiseBuffer (2, 128, 70u + (unsigned) block);
        checker.push (buffer);
        processor.processBlockBypassed (buffer, midi);
        for (int i = 0; i < 128; ++i)
            ASSERT_EQ (buffer.getSample (0, i), checker.delayed (latency, 127 - i));
    }
}

TEST (PluginProcessor, switchingToHostBypassContinuesWithoutAGap)
{
    PreparedProcessor prepared (44100.0, 64, LatencySetup::limiterOnly (3.0f));
    auto& processor = *prepared.processor;
    const auto latency = processor.getLatencySamples();
    ASSERT_EQ (latency, 132); // 3 ms of limiter lookahead at 44.1 kHz
    juce::MidiBuffer midi;
    DelayedInputChecker checker;

    for (int block = 0; block < 10; ++block)
    {
        auto buffer = noiseBuffer (2, 64, 90u + (unsigned) block);
        checker.push (buffer);
        processor.processBlock (buffer, midi);
    }

    auto buffer = noiseBuffer (2, 64, 200);
    checker.push (buffer);
    processor.processBlockBypassed (buffer, midi);
    for (int i = 0; i < 64; ++i)
        ASSERT_EQ (buffer.getSample (0, i), checker.delayed (latency, 63 - i));
}

TEST (PluginProcessor, aNonFiniteBlockLeavesNoNaNInTheMeters)
{
    PreparedProcessor prepared;
    auto& processor = *prepared.processor;
    juce::MidiBuffer midi;

    auto poisoned = noiseBuffer (2, 512, 1);
    poisoned.setSample (1, 10, std::numeric_limits<float>::quiet_NaN());
    processor.processBlock (poisoned, midi);

    EXPECT_EQ (poisoned.getMagnitude (0, 512), 0.0f);
    for (auto* meter : { &processor.inputLevel, &processor.outputLevel })
        for (int c = 0; c < 2; ++c)
        {
            EXPECT_TRUE (std::isfinite (meter->getPeak (c)));
            EXPECT_TRUE (std::isfinite (meter->getRms (c)));
        }

    auto next = noiseBuffer (2, 512, 2);
    processor.processBlock (next, midi);
    EXPECT_GT (next.getMagnitude (0, 512), 0.0f);
}

TEST (PluginProcessor, anEmptyBlockLeavesTheLoadFigureFinite)
{
    PreparedProcessor prepared;
    auto& processor = *prepared.processor;
    juce::MidiBuffer midi;

    juce::AudioBuffer<float> empty (2, 0);
    auto block = noiseBuffer (2, 512, 5);
    for (int i = 0; i < 4; ++i)
    {
        processor.processBlock (empty, midi);
        processor.processBlock (block, midi);
    }
    const auto load = processor.audioData.loadPercent.load();
    EXPECT_TRUE (std::isfinite (load));
    EXPECT_GE (load, 0.0f);
    EXPECT_LE (load, 100.0f);
}

TEST (PluginProcessor, theBlockPathAllocatesNothing)
{
    PreparedProcessor prepared (44100.0, 512, LatencySetup::pitchTracked (5.0f, 1.0f));
    auto& processor = *prepared.processor;
    juce::MidiBuffer midi;
    midi.ensureSize (1024);
    auto buffer = noiseBuffer (2, 512, 3);
    auto large = noiseBuffer (2, 1500, 4);

    processor.processBlock (buffer, midi); // first block outside the count: lazily-built host info

    ScopedAllocationCounter allocations;
    for (int block = 0; block < 50; ++block)
    {
        if (block == 10)
            prepared.processor->parameters.getRawParameterValue ("out_bypass")->store (1.0f);
        processor.processBlock (buffer, midi);
        processor.processBlockBypassed (buffer, midi);
    }
    processor.processBlock (large, midi);
    EXPECT_EQ (allocations.count(), 0u);
    EXPECT_EQ (allocations.lockCount(), 0u);
}

TEST (PluginProcessor, stateChunkRefusesBrokenDataAndKeepsValues)
{
    AudioPluginAudioProcessor processor;
    processor.parameters.getParameter ("sub_gain")->setValueNotifyingHost (0.3f);
    const auto before = processor.parameters.getParameter ("sub_gain")->getValue();

    juce::MemoryBlock good;
    processor.getStateInformation (good);

    juce::MemoryBlock foreign;
    juce::AudioProcessor::copyXmlToBinary (juce::XmlElement ("Other"), foreign);

    struct Case { const char* name; juce::MemoryBlock data; };
    const Case cases[] = {
        { "empty", {} },
        { "truncated", juce::MemoryBlock (good.getData(), good.getSize() / 2) },
        { "garbage", juce::MemoryBlock ("\x01\x02\x03garbage", 10) },
        { "foreign root", foreign },
    };

    processor.parameters.getParameter ("sub_gain")->setValueNotifyingHost (0.6f);
    const auto changed = processor.parameters.getParameter ("sub_gain")->getValue();
    for (const auto& c : cases)
    {
        processor.setStateInformation (c.data.getData(), (int) c.data.getSize());
        EXPECT_EQ (processor.parameters.getParameter ("sub_gain")->getValue(), changed) << c.name;
    }

    processor.setStateInformation (good.getData(), (int) good.getSize());
    EXPECT_EQ (processor.parameters.getParameter ("sub_gain")->getValue(), before);
}

TEST (PluginProcessor, stateChunkCarriesTheHiddenParametersAndVersion)
{
    AudioPluginAudioProcessor source;
    source.hiddenParameters.getParameter ("pitch_lookahead")->setValueNotifyingHost (0.7f);

    juce::MemoryBlock chunk;
    source.getStateInformation (chunk);
    const auto xml = juce::AudioProcessor::getXmlFromBinary (chunk.getData(), (int) chunk.getSize());
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "Vandrelith");
    EXPECT_EQ (xml->getStringAttribute ("pluginVersion"), "1.0.2");
    EXPECT_NE (xml->getChildByName ("HPARAMS"), nullptr);

    AudioPluginAudioProcessor target;
    target.setStateInformation (chunk.getData(), (int) chunk.getSize());
    EXPECT_EQ (target.hiddenParameters.getParameter ("pitch_lookahead")->getValue(),
               source.hiddenParameters.getParameter ("pitch_lookahead")->getValue());
}

TEST (PluginProcessor, identityAnswers)
{
    AudioPluginAudioProcessor processor;
    EXPECT_EQ (processor.getName(), "Vandrelith");
    EXPECT_TRUE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_FALSE (processor.isMidiEffect());
    EXPECT_EQ (processor.getTailLengthSeconds(), 0.0);
    EXPECT_EQ (processor.getBypassParameter(), nullptr);
    EXPECT_TRUE (processor.hasEditor());
    EXPECT_EQ (processor.getNumPrograms(), 1);
    EXPECT_EQ (processor.getProgramName (0), "Default");
    EXPECT_EQ (processor.audioData.lastBlockMillis.load(), 0u);
    EXPECT_FALSE (processor.audioData.hostPlaying.load());
    EXPECT_TRUE (processor.audioData.pitchLive.load());
    EXPECT_EQ (processor.audioData.sampleRate.load(), 44100.0);
}

TEST (PluginProcessor, editorOpensAndClosesRepeatedly)
{
    AudioPluginAudioProcessor processor;
    for (int i = 0; i < 3; ++i)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
        ASSERT_NE (editor, nullptr);
        EXPECT_TRUE (editor->isResizable());
    }
}
