#include "AudioThreadStandIn.h"
#include "ProcessorInternals.h"
#include "ProcessorTestSupport.h"
#include "StateTestSupport.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
constexpr double realtimeSampleRate = 48000.0;
constexpr int realtimeBlockSize = 64;
constexpr int fadeBlocks = (480 + realtimeBlockSize - 1) / realtimeBlockSize; // 10 ms at 48 kHz

/** What one call on the audio thread did. */
struct AudioThreadCost
{
    std::size_t allocations = 0, locks = 0;
};

/** Runs a call on the audio thread and counts what it allocated and locked there. */
template <typename Call>
AudioThreadCost measuredOn (AudioThreadStandIn& audio, Call&& call)
{
    AudioThreadCost cost;
    audio.run ([&]
    {
        const ScopedAllocationCounter counter;
        call();
        cost = { counter.count(), counter.lockCount() };
    });
    return cost;
}

/** 0 Zero-Latency, where the output is heard from the first block; 1 Pitch-Tracked, where blocks
    also hand frames to the pitch thread. */
std::unique_ptr<AudioPluginAudioProcessor> processorAt48k (int processingMode = 0)
{
    std::unique_ptr<AudioPluginAudioProcessor> processor (static_cast<AudioPluginAudioProcessor*> (createPluginFilter()));
    setPlainValue (processor->hiddenParameters, "processing_mode", (float) processingMode);
    processor->setRateAndBufferSizeDetails (realtimeSampleRate, realtimeBlockSize);
    processor->prepareToPlay (realtimeSampleRate, realtimeBlockSize);
    return processor;
}
} // namespace

TEST (PresetSwitchRealtime, theAudioThreadNeitherAllocatesNorLocksThroughAWholeSwitchLoadedFromTheLibrary)
{
    struct Case { const char* name; int processingMode; bool audible; };
    const Case cases[] = { { "zero-latency", 0, true }, { "pitch-tracked", 1, false } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ScopedDataHome home;
        home.presetsFolder().getChildFile ("User").createDirectory();
        auto processor = processorAt48k (c.processingMode);
        auto& library = *processor->presetManager;

        const plain_preset_manager::presets::PackInfo* user = nullptr;
        for (const auto& pack : library.getPacks())
            if (pack.name == "User")
                user = &pack;
        ASSERT_NE (user, nullptr);

        setPlainValue (processor->parameters, "sub_gain", -20.0f);
        setPlainValue (processor->parameters, "sat_mix", 0.5f);
        const auto presetFile = user->folder.getChildFile ("Deep.zorv"); // the save rebuilds the pack list
        ASSERT_TRUE (library.savePreset ("Deep", *user, true));
        ASSERT_TRUE (presetFile.existsAsFile());
        setPlainValue (processor->parameters, "sub_gain", 0.0f);
        setPlainValue (processor->parameters, "sat_mix", 0.0f);

        AudioThreadStandIn audio;
        juce::MidiBuffer midi;
        midi.ensureSize (1024);
        auto buffer = noiseBuffer (2, realtimeBlockSize, 1);
        audio.run ([&] { processor->processBlock (buffer, midi); }); // first block: lazily-built host info

        unsigned seed = 2;
        std::vector<std::string> faults;
        const auto block = [&] (const std::string& where)
        {
            buffer = noiseBuffer (2, realtimeBlockSize, seed++);
            const auto cost = measuredOn (audio, [&] { processor->processBlock (buffer, midi); });
            if (cost.allocations != 0 || cost.locks != 0)
                faults.push_back (where + ": " + std::to_string (cost.allocations) + " allocations, "
                                  + std::to_string (cost.locks) + " locks");
            return buffer.getMagnitude (0, realtimeBlockSize);
        };
        const auto timerTick = [&] { processor->applyPendingPresetTreeIfReady (juce::Time::getMillisecondCounterHiRes()); };

        ASSERT_TRUE (library.loadPresetFromFile (presetFile));
        ASSERT_TRUE (hasPendingPresetTree (*processor));

        // Fade-out, with the timer looking in after every block as it would: nothing applies before silence.
        for (int b = 0; b < fadeBlocks; ++b)
        {
            block ("fade-out block " + std::to_string (b));
            if (b + 1 < fadeBlocks)
            {
                timerTick();
                ASSERT_TRUE (hasPendingPresetTree (*processor)) << "applied before silence, block " << b;
            }
        }

        // Silence holds until the next tick.
        for (int b = 0; b < 4; ++b)
            EXPECT_EQ (block ("wait block " + std::to_string (b)), 0.0f);
        ASSERT_TRUE (hasPendingPresetTree (*processor));

        timerTick();
        ASSERT_FALSE (hasPendingPresetTree (*processor));
        EXPECT_NEAR (plainValue (processor->parameters, "sub_gain"), -20.0f, 0.05f);

        auto lastMagnitude = 0.0f;
        for (int b = 0; b < fadeBlocks + 4; ++b)
            lastMagnitude = block ("fade-in block " + std::to_string (b));
        if (c.audible)
        {
            EXPECT_GT (lastMagnitude, 0.05f) << "the output never came back";
        }

        EXPECT_TRUE (faults.empty()) << ::testing::PrintToString (faults);
    }
}

// Host automation reaches the processor's listener on the audio thread, and the first change after a
// load marks the preset dirty. The listener and the dirty flag are ours and must cost a block nothing:
// the flip only changes the library's flag, and the processor's timer tells the library's listeners.
// The framework around our listener is another matter: in the version built here (7.0.5) every
// automated change takes two locks on the calling thread, flip or no flip: the parameter's listener
// lock and the parameter-tree adapter's listener lock. Both are held only briefly elsewhere, by
// listener registration and by calls made on other threads; the test pins that the flip adds none.
TEST (PresetSwitchRealtime, automationOnTheAudioThreadMarksThePresetDirtyWithoutPostingOrLocking)
{
    auto processor = processorAt48k();
    auto& library = *processor->presetManager;
    auto* parameter = processor->parameters.getParameter ("sub_gain");
    ASSERT_NE (parameter, nullptr);

    AudioThreadStandIn audio;
    const auto automate = [&] (float plain)
    {
        return measuredOn (audio, [&] { parameter->setValueNotifyingHost (parameter->convertTo0to1 (plain)); });
    };

    // First change on this thread outside the figures; then a clean preset again.
    automate (-3.0f);
    library.setDirty (false);

    struct Recorder : plain_preset_manager::presets::PresetManager::Listener
    {
        std::vector<bool> changes, onMessageThread;
        void presetDirtyStateChanged (bool dirty) override
        {
            changes.push_back (dirty);
            onMessageThread.push_back (juce::MessageManager::getInstance()->isThisTheMessageThread());
        }
    } recorder;
    library.addListener (&recorder);

    // Our own listener, called as the framework calls it, with the flip.
    const juce::String id ("sub_gain"); // made here: the framework passes its own string
    const auto ours = measuredOn (audio, [&] { processor->parameterChanged (id, -6.0f); });
    EXPECT_TRUE (library.isDirty());
    EXPECT_EQ (ours.allocations, 0u);
    EXPECT_EQ (ours.locks, 0u);

    // The whole automation path: the flip costs nothing on top of a change to an already dirty preset.
    library.setDirty (false);
    const auto flip = automate (-9.0f);
    EXPECT_TRUE (library.isDirty());
    const auto steady = automate (-12.0f);
    EXPECT_EQ (flip.allocations, 0u);
    EXPECT_EQ (steady.allocations, 0u);
    EXPECT_EQ (flip.locks, steady.locks) << "the dirty flip locked on the audio thread";

    // The processor's timer tells the library's listeners, on the message thread.
    library.setDirty (false);
    recorder.changes.clear();
    recorder.onMessageThread.clear();
    automate (-15.0f);
    EXPECT_TRUE (recorder.changes.empty());
    const auto start = juce::Time::getMillisecondCounterHiRes();
    while (recorder.changes.empty() && juce::Time::getMillisecondCounterHiRes() - start < 2000.0)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    EXPECT_EQ (recorder.changes, std::vector<bool> { true });
    EXPECT_EQ (recorder.onMessageThread, std::vector<bool> { true });
    library.removeListener (&recorder);
}

// A latency-affecting change (here the saturation quality, whose oversampling sets part of the
// delay) is applied by the message thread with processing suspended. From the audio thread the
// processor's listener only raises a flag that its timer picks up, so the automated change costs
// no more than any other automated change: the framework's own two locks, no allocation.
TEST (PresetSwitchRealtime, aLatencyAffectingChangeOnTheAudioThreadWaitsForTheTimer)
{
    auto processor = processorAt48k();
    auto* quality = processor->parameters.getParameter ("sat_quality");
    auto* gain = processor->parameters.getParameter ("sub_gain");
    ASSERT_NE (quality, nullptr);
    ASSERT_NE (gain, nullptr);

    AudioThreadStandIn audio;
    const auto automate = [&] (juce::RangedAudioParameter& parameter, float plain)
    {
        return measuredOn (audio, [&] { parameter.setValueNotifyingHost (parameter.convertTo0to1 (plain)); });
    };

    // First change on this thread outside the figures, and nothing left pending from the start-up
    // (an update already pending would hide a post).
    automate (*gain, -3.0f);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    const auto plainChange = automate (*gain, -6.0f);

    const auto before = processor->getLatencySamples();
    const auto next = juce::approximatelyEqual (quality->convertFrom0to1 (quality->getValue()), 2.0f) ? 0.0f : 2.0f;
    const auto latencyChange = automate (*quality, next);
    EXPECT_EQ (latencyChange.allocations, 0u);
    EXPECT_EQ (latencyChange.locks, plainChange.locks) << "the latency-affecting change locked on the audio thread";
    EXPECT_EQ (processor->getLatencySamples(), before) << "applied on the audio thread";

    const auto start = juce::Time::getMillisecondCounterHiRes();
    while (processor->getLatencySamples() == before && juce::Time::getMillisecondCounterHiRes() - start < 2000.0)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    EXPECT_NE (processor->getLatencySamples(), before) << "the timer never applied the change";
}
