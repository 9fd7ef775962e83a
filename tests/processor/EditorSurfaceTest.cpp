/*
 * Drives a whole processor through the calls an editor makes and watches what they do to the
 * preset library's dirty mark and to the loading predicate. Edits go in as plain parameter values,
 * so they take the same listener path as a user's change. Suppression is an object whose lifetime
 * is the scope: edits made while one lives leave the library unmarked, and tracking resumes when
 * the last one is gone. Loading a host state is a separate condition, which suppression must not
 * switch on.
 */
#include "ProcessorInternals.h"
#include "StateTestSupport.h"
#include "processor/ParameterHelpers.h"
#include "processor/PluginParameters.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

// What the editor uses of the processor beyond its public trees and records: the tree lookup, the
// dirty suppression of its reset and the loading predicate of its compression-style link.

TEST (EditorSurface, everyParameterIdIsFoundInTheTreeThatHoldsIt)
{
    AudioPluginAudioProcessor processor;
    auto& main = processor.parameters;
    auto& hidden = processor.hiddenParameters;

    for (const auto& id : PluginParameters::parameterList)
        EXPECT_EQ (ParameterHelpers::treeHolding (id, main, hidden), &main) << id;
    for (const auto& id : PluginParameters::hiddenParameterList)
        EXPECT_EQ (ParameterHelpers::treeHolding (id, main, hidden), &hidden) << id;

    // Ids match as a whole and by exact case: a capital letter or a trailing space finds nothing,
    // and the answer is then null, not one of the trees as a default.
    for (const auto* unknown : { "", "HPARAMS", "Sub_Gain", "sub_gain " })
        EXPECT_EQ (ParameterHelpers::treeHolding (unknown, main, hidden), nullptr) << unknown;
}

TEST (EditorSurface, changesInsideADirtySuppressionMarkNothingAndScopesNest)
{
    AudioPluginAudioProcessor processor;
    auto& library = *processor.presetManager;
    ASSERT_FALSE (library.isDirty());

    {
        const auto outer = processor.suppressDirty();
        setPlainValue (processor.parameters, "sub_gain", -9.0f);
        {
            const auto inner = processor.suppressDirty();
            setPlainValue (processor.hiddenParameters, "pitch_lookahead", 9.0f);
        }
        // The inner scope has just ended. If its end simply switched suppression off, instead of
        // giving back its own share, this edit would mark the library.
        setPlainValue (processor.parameters, "reso_amount", 30.0f);
        EXPECT_FALSE (library.isDirty()) << "still inside the outer scope";
        EXPECT_FALSE (processor.isLoadingState()) << "a reset is no state load: the style link follows it";
    }

    setPlainValue (processor.parameters, "sub_gain", -3.0f);
    EXPECT_TRUE (library.isDirty());
}

TEST (EditorSurface, scopesOnSeveralThreadsAtOnceLeaveNoMarkBehind)
{
    AudioPluginAudioProcessor processor;

    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back ([&processor, t]
        {
            for (int i = 0; i < 500; ++i)
            {
                const auto suppression = processor.suppressDirty();
                // The values keep the threads apart: thread 0 writes 0 to -9, thread 3 writes -30
                // to -39. Neighbouring writes thus differ and keep the listeners busy while scopes
                // open and close on the other threads.
                setPlainValue (processor.parameters, "sub_gain", (float) -(t * 10 + i % 10));
            }
        });
    for (auto& thread : threads)
        thread.join();

    // Checked after the joins, when all 2000 scopes have closed. An entry or exit lost between
    // threads would show here as a state that is still being applied.
    EXPECT_FALSE (ProcessorInternals::isApplyingState (processor));
    // Clears the mark first, so the last expectation can only be met by the edit that follows.
    // That edit is a real change, since the threads wrote nothing above 0.
    processor.presetManager->setDirty (false);
    setPlainValue (processor.parameters, "sub_gain", 1.0f);
    EXPECT_TRUE (processor.presetManager->isDirty());
}

TEST (EditorSurface, theLoadingPredicateHoldsWhileAHostStateIsWritten)
{
    AudioPluginAudioProcessor source;
    // Moves the value away from its default, so that loading the chunk into a fresh processor
    // changes it and calls the listener.
    setPlainValue (source.parameters, "comp_ratio", 6.0f);
    juce::MemoryBlock chunk;
    source.getStateInformation (chunk);

    AudioPluginAudioProcessor processor;
    struct Observer : juce::AudioProcessorValueTreeState::Listener
    {
        explicit Observer (AudioPluginAudioProcessor& p) : processor (p) {}
        // Samples the predicate during the callback, the moment at which a linked control has to
        // decide whether to follow.
        void parameterChanged (const juce::String&, float) override { seen.push_back (processor.isLoadingState()); }

        AudioPluginAudioProcessor& processor;
        std::vector<bool> seen;
    } observer (processor);

    processor.parameters.addParameterListener ("comp_ratio", &observer);
    EXPECT_FALSE (processor.isLoadingState());
    processor.setStateInformation (chunk.getData(), (int) chunk.getSize());
    EXPECT_FALSE (processor.isLoadingState());
    setPlainValue (processor.parameters, "comp_ratio", 3.0f);
    // The observer is declared after the processor and so dies first; it has to be off the list by
    // then.
    processor.parameters.removeParameterListener ("comp_ratio", &observer);

    // One call from the load, at 6, and one from the ordinary edit to 3. A further entry would
    // mean a repeated notification, a missing one a write that passed the listener by.
    EXPECT_EQ (observer.seen, (std::vector<bool> { true, false }));
}
