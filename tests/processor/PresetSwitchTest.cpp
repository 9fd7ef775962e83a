/*
 * Follows a preset from being queued to being heard. With audio running, the output fades to
 * silence, a timer tick applies the tree, and the output fades back in; without audio, a time-out
 * applies it. Further tests cover a second load, release, saving and a host restore while a tree
 * is still queued. Most calls to the timer's apply method are made by hand with a chosen time,
 * which fixes the moment of the switch between two blocks.
 */
#include "ProcessorInternals.h"
#include "ProcessorTestSupport.h"
#include "StateTestSupport.h"
#include "processor/StateXml.h"

#include <gtest/gtest.h>

namespace
{
constexpr double sampleRate = 48000.0;
// The fade is 7.5 blocks long, so it ends in the middle of a block and the tests also cover that
// boundary.
constexpr int switchBlockSize = 64;
constexpr int fadeLength = 480; // 10 ms at 48 kHz

/** A preset state that differs from the defaults where a listener can see it. */
juce::ValueTree presetTree (float subGain)
{
    // A separate processor produces the tree, so the parameters and listeners of the one under
    // test stay untouched.
    AudioPluginAudioProcessor source;
    setPlainValue (source.parameters, "sub_gain", subGain);
    setPlainValue (source.parameters, "sat_mix", 0.5f);
    setPlainValue (source.parameters, "reso_amount", 0.4f);
    return source.saveStateForPreset();
}

juce::var presetObjectOf (const juce::ValueTree& tree) { return vandrelith::StateXml::toPresetStateObject (tree); }

std::unique_ptr<AudioPluginAudioProcessor> preparedProcessor()
{
    // The factory hands back a raw pointer that the caller owns, so it goes straight into a
    // unique_ptr.
    std::unique_ptr<AudioPluginAudioProcessor> processor (static_cast<AudioPluginAudioProcessor*> (createPluginFilter()));
    // No pitch detection, so two instances given the same input produce the same output.
    setPlainValue (processor->hiddenParameters, "processing_mode", 0.0f);
    // As the wrapper does: the rate is known to the base class before prepareToPlay.
    processor->setRateAndBufferSizeDetails (sampleRate, switchBlockSize);
    processor->prepareToPlay (sampleRate, switchBlockSize);
    return processor;
}

/** The processor under test and a twin that gets every tree applied at once, without any fade: the
    switching output must equal the twin's output times the fade gain, sample by sample. */
struct SwitchFixture
{
    std::unique_ptr<AudioPluginAudioProcessor> switching = preparedProcessor();
    std::unique_ptr<AudioPluginAudioProcessor> twin = preparedProcessor();
    juce::MidiBuffer midi;
    // Advances with every block, so the noise keeps changing while both processors still receive
    // identical input.
    unsigned seed = 1;

    /** Runs one block through both; returns {switching, twin} of channel 0. */
    std::pair<std::vector<float>, std::vector<float>> block()
    {
        auto a = noiseBuffer (2, switchBlockSize, seed++);
        // A full copy, needed because processBlock overwrites its buffer and the twin must get the
        // unprocessed noise.
        auto b = a;
        switching->processBlock (a, midi);
        twin->processBlock (b, midi);
        return { std::vector<float> (a.getReadPointer (0), a.getReadPointer (0) + switchBlockSize),
                 std::vector<float> (b.getReadPointer (0), b.getReadPointer (0) + switchBlockSize) };
    }

    /** Runs blocks and checks switching == twin * gain (position), position counted in samples. */
    template <typename Gain>
    void expectBlocks (int blocks, Gain gain, const char* what)
    {
        // Positions restart at zero on each call, so a ramp has to begin with the first block of
        // the call that checks it. Block 1, sample 5 is position 69. A failed ASSERT leaves only
        // this helper; the calling test carries on.
        for (int b = 0; b < blocks; ++b)
        {
            const auto [out, reference] = block();
            for (int i = 0; i < switchBlockSize; ++i)
            {
                // The tolerance scales with the reference, and the small constant leaves room for
                // rounding where the expected value is zero.
                const auto expected = reference[(size_t) i] * gain (b * switchBlockSize + i);
                ASSERT_NEAR (out[(size_t) i], expected, 1.0e-4f * std::abs (reference[(size_t) i]) + 1.0e-7f)
                    << what << " block " << b << " sample " << i;
            }
        }
    }
};
} // namespace

TEST (PresetSwitch, withAudioRunningTheOutputFadesOutTheTreeAppliesInSilenceAndTheOutputFadesIn)
{
    SwitchFixture f;
    const auto tree = presetTree (-20.0f);
    // Shows that the two processors agree at unity gain before anything is queued, so later
    // differences come from the switch.
    f.expectBlocks (4, [] (int) { return 1.0f; }, "before");

    // This only queues the tree: sub_gain still reads its default of 0 afterwards.
    ASSERT_TRUE (f.switching->applyPresetState (presetObjectOf (tree)));
    EXPECT_TRUE (hasPendingPresetTree (*f.switching));
    EXPECT_FLOAT_EQ (plainValue (f.switching->parameters, "sub_gain"), 0.0f);

    // Rounds up: (480 + 63) / 64 gives 8 blocks, or 512 samples. The three extra blocks below
    // extend the check well into the silence.
    constexpr int fadeBlocks = (fadeLength + switchBlockSize - 1) / switchBlockSize;
    f.expectBlocks (fadeBlocks + 3, [] (int i) { return i < fadeLength ? (float) (fadeLength - 1 - i) / fadeLength : 0.0f; }, "fade-out");

    // Silence holds, with the old values, until the timer's next tick.
    EXPECT_TRUE (hasPendingPresetTree (*f.switching));
    EXPECT_FLOAT_EQ (plainValue (f.switching->parameters, "sub_gain"), 0.0f);

    f.switching->applyPendingPresetTreeIfReady (juce::Time::getMillisecondCounterHiRes());
    // The twin takes the tree between the same two blocks, so both processors run the new values
    // over the same input from here on.
    f.twin->applyPresetTree (tree, true);
    EXPECT_FALSE (hasPendingPresetTree (*f.switching));
    EXPECT_NEAR (plainValue (f.switching->parameters, "sub_gain"), -20.0f, 0.05f);

    // The new values are heard from the first fade-in sample.
    f.expectBlocks (fadeBlocks + 3, [] (int i) { return i < fadeLength - 1 ? (float) (i + 1) / fadeLength : 1.0f; }, "fade-in");
}

TEST (PresetSwitch, withoutAudioTheTreeAppliesSixtyMillisecondsAfterQueueing)
{
    auto processor = preparedProcessor();
    ASSERT_TRUE (processor->applyPresetState (presetObjectOf (presetTree (-20.0f))));
    // Offsets are taken from the recorded queue time rather than the clock, so a slow test run
    // cannot shift the boundary.
    const auto queuedAt = presetQueuedAtMs (*processor);

    // The limit is exclusive: at exactly 60 ms the tree is still waiting, and at 61 ms it is
    // applied.
    for (const auto elapsed : { 0.0, 20.0, 40.0, 59.0, 60.0 })
    {
        processor->applyPendingPresetTreeIfReady (queuedAt + elapsed);
        EXPECT_TRUE (hasPendingPresetTree (*processor)) << elapsed;
        EXPECT_FLOAT_EQ (plainValue (processor->parameters, "sub_gain"), 0.0f) << elapsed;
    }

    processor->applyPendingPresetTreeIfReady (queuedAt + 61.0);
    EXPECT_FALSE (hasPendingPresetTree (*processor));
    EXPECT_NEAR (plainValue (processor->parameters, "sub_gain"), -20.0f, 0.05f);

    // The same through the real 20 ms timer.
    ASSERT_TRUE (processor->applyPresetState (presetObjectOf (presetTree (-8.0f))));
    const auto start = juce::Time::getMillisecondCounterHiRes();
    // Pumps messages so the timer can fire, and gives up after two seconds so that a tree which is
    // not applied fails the test instead of hanging it.
    while (hasPendingPresetTree (*processor) && juce::Time::getMillisecondCounterHiRes() - start < 2000.0)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);

    EXPECT_GT (juce::Time::getMillisecondCounterHiRes() - presetQueuedAtMs (*processor), 60.0);
    EXPECT_NEAR (plainValue (processor->parameters, "sub_gain"), -8.0f, 0.05f);

    // Blocks that come afterwards are not faded: they are what a twin that took the tree at once gives.
    auto twin = preparedProcessor();
    twin->applyPresetTree (presetTree (-8.0f), true);
    juce::MidiBuffer midi;
    auto buffer = noiseBuffer (2, switchBlockSize, 5);
    auto reference = buffer;
    processor->processBlock (buffer, midi);
    twin->processBlock (reference, midi);
    // Guards the comparison below, which would prove little if the reference were almost silent.
    ASSERT_GT (reference.getMagnitude (0, 0, switchBlockSize), 0.1f);
    for (int i = 0; i < switchBlockSize; ++i)
        ASSERT_NEAR (buffer.getSample (0, i), reference.getSample (0, i), 1.0e-4f * std::abs (reference.getSample (0, i)) + 1.0e-7f);
}

// The second load replaces the queued tree even though the fade for the first has begun. The
// recorder would catch -20 being set even briefly, which the final value alone would not show.
TEST (PresetSwitch, ofTwoQuickLoadsOnlyTheSecondIsApplied)
{
    auto processor = preparedProcessor();

    struct SubGainRecorder : juce::AudioProcessorValueTreeState::Listener
    {
        std::vector<float> values;
        void parameterChanged (const juce::String&, float value) override { values.push_back (value); }
    } recorder;
    processor->parameters.addParameterListener ("sub_gain", &recorder);

    ASSERT_TRUE (processor->applyPresetState (presetObjectOf (presetTree (-20.0f))));
    juce::MidiBuffer midi;
    auto buffer = noiseBuffer (2, switchBlockSize, 1);
    processor->processBlock (buffer, midi); // the fade-out has begun
    ASSERT_TRUE (processor->applyPresetState (presetObjectOf (presetTree (-10.0f))));

    // Twelve blocks are 768 samples, more than the 480 of a fade-out, so silence is reached before
    // the apply call.
    for (int b = 0; b < 12; ++b)
    {
        auto next = noiseBuffer (2, switchBlockSize, 2u + (unsigned) b);
        processor->processBlock (next, midi);
    }
    processor->applyPendingPresetTreeIfReady (juce::Time::getMillisecondCounterHiRes());
    // A second call, one second ahead, would bring out a first tree that was still waiting behind
    // the second.
    processor->applyPendingPresetTreeIfReady (juce::Time::getMillisecondCounterHiRes() + 1000.0);

    EXPECT_NEAR (plainValue (processor->parameters, "sub_gain"), -10.0f, 0.05f);
    for (const auto value : recorder.values)
        EXPECT_NEAR (value, -10.0f, 0.05f);
    // The recorder is destroyed before the processor, being declared after it, so it must be
    // unregistered while it still exists.
    processor->parameters.removeParameterListener ("sub_gain", &recorder);
}

TEST (PresetSwitch, aTreeAppliedByTheTimeOutWhileSilenceWasHeldStillFadesBackIn)
{
    SwitchFixture f;
    const auto first = presetTree (-20.0f);
    const auto second = presetTree (-6.0f);

    ASSERT_TRUE (f.switching->applyPresetState (presetObjectOf (first)));
    // Ten blocks are 640 samples: the whole fade-out and then 160 samples of held silence.
    f.expectBlocks (10, [] (int i) { return i < fadeLength ? (float) (fadeLength - 1 - i) / fadeLength : 0.0f; }, "fade-out");

    // Blocks stop; a second preset arrives and the time-out applies it without the audio thread.
    ASSERT_TRUE (f.switching->applyPresetState (presetObjectOf (second)));
    // The first load's finished fade does not block this time-out; the new request is judged by
    // its own queue time.
    f.switching->applyPendingPresetTreeIfReady (presetQueuedAtMs (*f.switching) + 61.0);
    EXPECT_NEAR (plainValue (f.switching->parameters, "sub_gain"), -6.0f, 0.05f);
    // The twin skips the first tree because the switching processor did not apply it either.
    f.twin->applyPresetTree (second, true);

    // When blocks come back, so does the sound.
    f.expectBlocks (10, [] (int i) { return i < fadeLength - 1 ? (float) (i + 1) / fadeLength : 1.0f; }, "fade-in");
}

TEST (PresetSwitch, aTreeStillQueuedIsAppliedOnReleaseOrBeforeTheStateOrAPresetIsSaved)
{
    {
        SwitchFixture f;
        const auto tree = presetTree (-20.0f);
        ASSERT_TRUE (f.switching->applyPresetState (presetObjectOf (tree)));
        // Stops after 128 of 480 samples, with the fade started but silence not reached.
        f.expectBlocks (2, [] (int i) { return (float) (fadeLength - 1 - i) / fadeLength; }, "fade-out");

        // The fade has started, so no time-out applies it; the host stops the audio.
        f.switching->applyPendingPresetTreeIfReady (presetQueuedAtMs (*f.switching) + 1000.0);
        ASSERT_TRUE (hasPendingPresetTree (*f.switching));

        // Releasing applies the waiting tree, so the loaded preset is not lost when the host stops
        // the audio mid-fade.
        f.switching->releaseResources();
        EXPECT_FALSE (hasPendingPresetTree (*f.switching));
        EXPECT_NEAR (plainValue (f.switching->parameters, "sub_gain"), -20.0f, 0.05f);

        // The twin goes through the same release and prepare, which keeps the two comparable.
        // Unity from the first sample then shows that the interrupted fade was dropped.
        f.twin->applyPresetTree (tree, true);
        f.twin->releaseResources();
        f.switching->prepareToPlay (sampleRate, switchBlockSize);
        f.twin->prepareToPlay (sampleRate, switchBlockSize);
        f.expectBlocks (3, [] (int) { return 1.0f; }, "after release");
    }

    {
        auto processor = preparedProcessor();
        ASSERT_TRUE (processor->applyPresetState (presetObjectOf (presetTree (-20.0f))));

        // Saving applies the queued tree first, so the chunk holds -20 and not the 0 that was
        // current when the preset was loaded.
        const auto saved = chunkTree (*processor);
        EXPECT_NEAR ((float) saved.getChildWithProperty ("id", "sub_gain").getProperty ("value"), -20.0f, 0.05f);
        EXPECT_FALSE (hasPendingPresetTree (*processor));
    }

    {
        auto processor = preparedProcessor();
        ASSERT_TRUE (processor->applyPresetState (presetObjectOf (presetTree (-20.0f))));

        // Creating a preset object does the same; its state is converted back to a tree so the
        // stored value can be read.
        const auto stored = processor->presetManager->createPresetObject ("Saved at once");
        const auto state = vandrelith::StateXml::fromPresetStateObject (stored["state"], "Vandrelith");
        EXPECT_NEAR ((float) state.getChildWithProperty ("id", "sub_gain").getProperty ("value"), -20.0f, 0.05f);
        EXPECT_FALSE (hasPendingPresetTree (*processor));
    }
}

TEST (PresetSwitch, aHostRestoreWinsOverAQueuedPreset)
{
    auto processor = preparedProcessor();
    // Three distinct values tell the outcomes apart: -5 from the host's chunk, 0 as the current
    // value and -20 from the queued preset.
    setPlainValue (processor->parameters, "sub_gain", -5.0f);
    juce::MemoryBlock chunk;
    processor->getStateInformation (chunk);
    setPlainValue (processor->parameters, "sub_gain", 0.0f);

    ASSERT_TRUE (processor->applyPresetState (presetObjectOf (presetTree (-20.0f))));
    restoreChunk (*processor, chunk);
    EXPECT_FALSE (hasPendingPresetTree (*processor));

    // A call far beyond the time-out shows that the restore discarded the queued tree and did not
    // merely postpone it.
    processor->applyPendingPresetTreeIfReady (juce::Time::getMillisecondCounterHiRes() + 1000.0);
    EXPECT_NEAR (plainValue (processor->parameters, "sub_gain"), -5.0f, 0.05f);

    // And no fade is left hanging over the output.
    juce::MidiBuffer midi;
    for (int b = 0; b < 12; ++b)
    {
        auto buffer = noiseBuffer (2, switchBlockSize, 30u + (unsigned) b);
        processor->processBlock (buffer, midi);
        // Block 9 starts at sample 576, past the 480 of a fade-out, so a leftover fade would have
        // reached silence by now.
        if (b >= 9)
        {
            EXPECT_GT (buffer.getMagnitude (0, switchBlockSize), 0.1f);
        }
    }
}
