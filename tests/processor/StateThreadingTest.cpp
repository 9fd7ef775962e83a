/*
 * Drives state saves and restores from a second thread that plays the host, while the test's own
 * thread plays the message thread. Parameter values have to follow a restore at once, whereas the
 * trees are brought up to date on the message thread, so tests run its loop before they check
 * those. Chunks come from short-lived source processors, built before the host thread starts.
 * Later tests add an audio thread, a message thread that blocks on a lock, and preset loads that
 * race with saves.
 */
#include "StateTestSupport.h"
#include "processor/StateXml.h"
#include "processor/UIState.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <mutex>
#include <thread>

using vandrelith::UIState;

namespace
{
void runMessageLoopFor (int milliseconds) { juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds); }

/** Counts every change of a tree that reaches it on a thread other than the message thread. */
struct OffMessageThreadRecorder : juce::ValueTree::Listener
{
    std::atomic<int> offMessageThread { 0 }, onMessageThread { 0 };

    void record()
    {
        const auto onMessage = juce::MessageManager::getInstance()->isThisTheMessageThread();
        // The conditional yields a reference to one of the two counters, so the increment lands on
        // the counter itself and not on a copy.
        ++(onMessage ? onMessageThread : offMessageThread);
    }

    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override { record(); }
    void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override { record(); }
    void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override { record(); }
    void valueTreeChildOrderChanged (juce::ValueTree&, int, int) override { record(); }
};

/** A chunk of another instance: the zero-latency mode (cheap audio), and the given sub gain, theme
    and editor width. */
juce::MemoryBlock chunkWith (float subGainDb, int theme, int editorWidth)
{
    AudioPluginAudioProcessor source;
    setPlainValue (source.hiddenParameters, "processing_mode", 0.0f);
    setPlainValue (source.parameters, "sub_gain", subGainDb);
    source.uiState.set (UIState::THEME, theme);
    source.uiState.set (UIState::EDITOR_WIDTH, editorWidth);
    juce::MemoryBlock chunk;
    source.getStateInformation (chunk);
    return chunk;
}

// Gives -1 when the chunk doesn't decode, has no UI state or has no theme, which matches neither
// theme 0 nor theme 1 used by the tests.
int themeIn (const juce::MemoryBlock& chunk)
{
    const auto xml = juce::AudioProcessor::getXmlFromBinary (chunk.getData(), (int) chunk.getSize());
    const auto* ui = xml != nullptr ? xml->getChildByName ("UIState") : nullptr;
    return ui != nullptr ? ui->getIntAttribute ("theme", -1) : -1;
}
} // namespace

TEST (StateThreading, aHostThreadRestoresAndSavesWithoutTouchingAnyTreeTheMessageThreadOwns)
{
    AudioPluginAudioProcessor processor;
    OffMessageThreadRecorder recorder;
    // A listener on a tree also hears changes in its children, so one registration at each root is
    // enough.
    processor.parameters.state.addListener (&recorder);
    processor.hiddenParameters.state.addListener (&recorder);

    const auto chunk = chunkWith (-11.0f, 1, 1234);
    juce::MemoryBlock savedAfterRestore, savedAfterAutomation;
    std::thread host ([&]
    {
        processor.setStateInformation (chunk.getData(), (int) chunk.getSize());
        processor.getStateInformation (savedAfterRestore);

        // Automation on the host's thread, then a save: the save holds the new value.
        setPlainValue (processor.parameters, "root_gain", 5.0f);
        processor.getStateInformation (savedAfterAutomation);
    });
    // The message thread is blocked here and delivers no messages, so the host's calls have to
    // finish without its help, and whatever they leave for it is still pending after the join.
    host.join();

    EXPECT_EQ (recorder.offMessageThread.load(), 0);
    EXPECT_EQ (themeIn (savedAfterRestore), 1) << "a save right after a restore holds it";
    EXPECT_FLOAT_EQ (plainValue (processor.parameters, "sub_gain"), -11.0f) << "parameters follow at once";
    const auto saved = juce::AudioProcessor::getXmlFromBinary (savedAfterAutomation.getData(), (int) savedAfterAutomation.getSize());
    ASSERT_NE (saved, nullptr);
    EXPECT_NEAR (saved->getChildByAttribute ("id", "root_gain")->getDoubleAttribute ("value"), 5.0, 1.0e-4);

    // The message thread then brings the trees up to date: stored values and UI properties.
    runMessageLoopFor (50);
    // Guards against an empty pass: a recorder that heard nothing at all would also report zero
    // changes off the message thread.
    EXPECT_GT (recorder.onMessageThread.load(), 0);
    // Reads the property stored in the tree, not the live parameter that was checked before the
    // loop ran.
    EXPECT_FLOAT_EQ ((float) processor.parameters.state.getChildWithProperty ("id", "sub_gain").getProperty ("value"), -11.0f);
    EXPECT_EQ ((int) processor.uiState.get (UIState::THEME), 1);
    EXPECT_EQ ((int) processor.uiState.get (UIState::EDITOR_WIDTH), 1234);

    // The recorder is declared after the processor and so destroyed before it; it has to be taken
    // off both trees first.
    processor.parameters.state.removeListener (&recorder);
    processor.hiddenParameters.state.removeListener (&recorder);
}

TEST (StateThreading, aHostThreadAlternatingChunksWhileAudioAndTheMessageThreadRunLeavesAnInstanceThatClosesCleanly)
{
    constexpr int restores = 2000, rounds = 2;
    // Each chunk's theme equals its index, so i % 2 names both the chunk restored and the theme a
    // save must hold. The last pass has i = 1999, which picks chunks[1]: -14 dB, theme 1, width
    // 1300.
    const juce::MemoryBlock chunks[] = { chunkWith (-6.0f, 0, 1100), chunkWith (-14.0f, 1, 1300) };

    for (int round = 0; round < rounds; ++round)
    {
        SCOPED_TRACE (round);
        auto processor = std::make_unique<AudioPluginAudioProcessor>();
        // Restored before prepareToPlay, so that the zero-latency mode is already set when the
        // processor prepares.
        restoreChunk (*processor, chunks[0]);
        processor->setRateAndBufferSizeDetails (48000.0, 256);
        processor->prepareToPlay (48000.0, 256);

        std::atomic<bool> hostDone { false }, audioStop { false };
        std::atomic<int> unsavedRestores { 0 };

        // Blocks as the host's wrapper calls them: under the callback lock, and not while suspended.
        std::thread audio ([&]
        {
            juce::AudioBuffer<float> buffer (2, 256);
            juce::MidiBuffer midi;
            while (! audioStop)
            {
                for (int c = 0; c < 2; ++c)
                    for (int i = 0; i < 256; ++i)
                        buffer.setSample (c, i, 0.1f * std::sin ((float) i * 0.05f));

                {
                    // suspendProcessing takes this same lock, so the flag can't change between the
                    // check and processBlock.
                    const juce::ScopedLock callback (processor->getCallbackLock());
                    if (! processor->isSuspended())
                        processor->processBlock (buffer, midi);
                }
                std::this_thread::sleep_for (std::chrono::milliseconds (1));
            }
        });

        std::thread host ([&]
        {
            for (int i = 0; i < restores; ++i)
            {
                const auto& chunk = chunks[i % 2];
                processor->setStateInformation (chunk.getData(), (int) chunk.getSize());

                if (i % 50 == 0)
                {
                    juce::MemoryBlock saved;
                    processor->getStateInformation (saved);
                    if (themeIn (saved) != i % 2)
                        ++unsavedRestores;
                }
            }
            hostDone = true;
        });

        // Runs the message loop in short slices, so that tree updates can happen on this thread
        // while the host thread is still restoring.
        while (! hostDone)
            runMessageLoopFor (1);
        host.join();
        // Audio stops only after the last restore, and both threads are joined before the
        // processor they refer to is released.
        audioStop = true;
        audio.join();
        runMessageLoopFor (50);

        EXPECT_EQ (unsavedRestores.load(), 0) << "a save right after a restore holds it";

        // The last restore stands, parameters and UI state alike.
        EXPECT_FLOAT_EQ (plainValue (processor->parameters, "sub_gain"), -14.0f);
        EXPECT_EQ ((int) processor->uiState.get (UIState::THEME), 1);
        EXPECT_EQ ((int) processor->uiState.get (UIState::EDITOR_WIDTH), 1300);
        EXPECT_FLOAT_EQ ((float) processor->parameters.state.getChildWithProperty ("id", "sub_gain").getProperty ("value"), -14.0f);

        processor->releaseResources();
        processor.reset();
    }
}

TEST (StateThreading, aHostThreadRestoresAndSavesWhileTheMessageThreadWaitsForIt)
{
    // A preset waits for its fade, so the host's save applies it on the host's thread.
    AudioPluginAudioProcessor processor, presetSource;
    processor.setRateAndBufferSizeDetails (48000.0, 256);
    processor.prepareToPlay (48000.0, 256);
    setPlainValue (presetSource.parameters, "root_gain", 4.0f);
    // No audio thread runs in this test, so no block moves the fade on.
    ASSERT_TRUE (processor.applyPresetState (vandrelith::StateXml::toPresetStateObject (presetSource.saveStateForPreset())));

    const auto chunk = chunkWith (-9.0f, 1, 1200);
    std::mutex hostLock; // the host's own lock, held by its thread while it calls in
    std::atomic<bool> holding { false };
    juce::MemoryBlock savedWithPreset, savedAfterRestore;

    std::thread host ([&]
    {
        const std::scoped_lock lock (hostLock);
        // Set with the lock already held. Without this flag the try_lock below could succeed
        // before the host thread had started, and the test would check no wait at all.
        holding = true;
        processor.getStateInformation (savedWithPreset);
        processor.setStateInformation (chunk.getData(), (int) chunk.getSize());
        processor.getStateInformation (savedAfterRestore);
    });

    while (! holding)
        std::this_thread::yield();

    // The message thread waits for the host's lock, as it would for its callback lock.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes (2); // a bound for a busy machine
    auto hostFinished = false;
    // Polls without running the message loop, so a host call that needs a message delivered would
    // hold the lock until the deadline. try_lock comes first in the condition, so a lock gained at
    // the deadline still counts as finished.
    while (! (hostFinished = hostLock.try_lock()) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    if (! hostFinished)
    {
        // Never to finish: the run fails here rather than hang.
        host.detach();
        FAIL() << "the host's thread waited for the message thread";
    }
    // try_lock left the mutex owned by this thread, and it must be free before it is destroyed.
    hostLock.unlock();
    host.join();

    const auto withPreset = juce::AudioProcessor::getXmlFromBinary (savedWithPreset.getData(), (int) savedWithPreset.getSize());
    ASSERT_NE (withPreset, nullptr);
    EXPECT_NEAR (withPreset->getChildByAttribute ("id", "root_gain")->getDoubleAttribute ("value"), 4.0, 1.0e-4);
    EXPECT_EQ (themeIn (savedAfterRestore), 1);
    processor.releaseResources();
}

TEST (StateThreading, aSaveOnAHostThreadSeesEveryPresetLoadOfTheMessageThreadWhole)
{
    // Two presets that differ in every value below; the message thread loads them in turn.
    const std::pair<const char*, std::pair<float, float>> values[] = {
        { "sub_gain", { -4.0f, -16.0f } }, { "root_gain", { 2.0f, 7.0f } }, { "sat_mix", { 0.2f, 0.8f } },
        { "comp_ratio", { 2.0f, 6.0f } }, { "reso_freq", { 80.0f, 160.0f } }, { "out_mix", { 0.3f, 0.9f } },
    };

    AudioPluginAudioProcessor processor;
    juce::ValueTree presets[2];
    for (int p = 0; p < 2; ++p)
    {
        AudioPluginAudioProcessor source;
        for (const auto& [id, pair] : values)
            setPlainValue (source.parameters, id, p == 0 ? pair.first : pair.second);
        presets[p] = source.saveStateForPreset();
    }
    // Loaded before the host starts, so the first save meets one of the two presets and not the
    // start-up values, which could pass for a mixture.
    processor.applyPresetTree (presets[0], true);

    std::atomic<bool> hostDone { false };
    std::atomic<int> mixed { 0 };
    std::thread host ([&]
    {
        for (int i = 0; i < 300; ++i)
        {
            juce::MemoryBlock saved;
            processor.getStateInformation (saved);
            const auto xml = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize());
            // Counts the values that match the first preset: 6 means all of that preset, 0 is
            // taken as the second, and 1 to 5 is a mixture. The smallest gap between paired values
            // is 0.6, far above the 0.001 tolerance.
            int fromFirst = 0;
            for (const auto& [id, pair] : values)
                if (std::abs (xml->getChildByAttribute ("id", id)->getDoubleAttribute ("value") - pair.first) < 1.0e-3)
                    ++fromFirst;
            if (fromFirst != 0 && fromFirst != (int) std::size (values))
                ++mixed;
        }
        hostDone = true;
    });

    // Starts at 1 because presets[0] is already loaded, so each load changes all six values.
    for (int i = 1; ! hostDone; ++i)
        processor.applyPresetTree (presets[i % 2], true);
    host.join();

    EXPECT_EQ (mixed.load(), 0) << "a save held half of one preset and half of the other";
}
