#include "ProcessorTestSupport.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <vector>

namespace
{
/** A processor with the output bypass on from the start, so its output is exactly the input
    delayed by the reported latency whatever the engine does. */
std::unique_ptr<AudioPluginAudioProcessor> bypassedProcessor (const LatencySetup& setup, double sampleRate = 44100.0)
{
    auto processor = std::unique_ptr<AudioPluginAudioProcessor> (static_cast<AudioPluginAudioProcessor*> (createPluginFilter()));
    auto* bypass = processor->parameters.getParameter ("out_bypass");
    bypass->setValueNotifyingHost (1.0f);
    applyLatencySetup (*processor, setup);
    processor->prepareToPlay (sampleRate, 512);
    return processor;
}

/** Noise whose level doubles every second: a dry read at the wrong time shows as a level error. */
juce::AudioBuffer<float> risingNoise (int block, int blockSize)
{
    auto buffer = noiseBuffer (2, blockSize, 500u + (unsigned) block);
    const auto seconds = (double) block * blockSize / 44100.0;
    buffer.applyGain ((float) (0.05 * std::pow (2.0, seconds)));
    return buffer;
}
} // namespace

TEST (AutoGainWiring, theMatcherComparesTheOutputWithTheInputDelayedByTheLatency)
{
    // No latency; the limiter's lookahead alone (132 samples); and the longest pitch path with
    // "Ultra" oversampling on top (well over 2000 samples).
    const LatencySetup setups[] = { LatencySetup::none(), LatencySetup::limiterOnly (3.0f), { 1, 10.0f, 3.0f, 2, false } };
    for (const auto& setup : setups)
    {
        auto processor = bypassedProcessor (setup);
        const auto latency = processor->getLatencySamples();
        SCOPED_TRACE (latency);
        EXPECT_EQ (processor->autoGain.getDryDelay(), latency);

        // The input gain comes after the dry feed: a quieter processed path would show as a
        // positive offset, but the bypass hands back the untouched input.
        ASSERT_TRUE (processor->autoGain.requestStart (0.0f));
        juce::MidiBuffer midi;
        std::optional<vandrelith::AutoGainMatcher::Result> result;

        for (int block = 0; block < 1000 && ! result; ++block)
        {
            auto buffer = risingNoise (block, 512);
            processor->processBlock (buffer, midi);
            result = processor->autoGain.takeResult();
        }

        ASSERT_TRUE (result.has_value());
        EXPECT_TRUE (result->valid);
        EXPECT_NEAR (result->gainOffsetDb, 0.0f, 1.0e-3f);
    }
}

TEST (AutoGainWiring, aLatencyBeyondTheRingIsCappedAtAQuarterSecond)
{
    // No setting of the engine comes near a quarter second (its largest at 48 kHz is about 2600
    // samples), so the processor's hand-over is driven directly with a larger value.
    auto processor = bypassedProcessor ({ 1, 10.0f, 3.0f, 2, false }, 48000.0);
    const auto latency = processor->getLatencySamples();
    EXPECT_LT (latency, 12000);
    EXPECT_EQ (processor->autoGain.getDryDelay(), latency);
    processor->autoGain.setDryDelay (20000);
    EXPECT_EQ (processor->autoGain.getDryDelay(), 12000);
}

TEST (AutoGainWiring, idleUntilRequestedAndAllocationFreeWhileMeasuring)
{
    PreparedProcessor prepared (44100.0, 512, LatencySetup::pitchTracked (5.0f, 1.0f));
    auto& processor = *prepared.processor;
    juce::MidiBuffer midi;
    auto buffer = noiseBuffer (2, 512, 9);

    processor.processBlock (buffer, midi);
    EXPECT_FALSE (processor.autoGain.running.load());

    std::vector<juce::AudioBuffer<float>> blocks;
    for (int block = 0; block < 200; ++block)
        blocks.push_back (noiseBuffer (2, 512, (unsigned) block));

    processor.autoGain.requestStart (2.0f);
    ScopedAllocationCounter allocations;
    for (int block = 0; block < 200; ++block)
    {
        processor.processBlock (blocks[(size_t) block], midi);
        if (block == 0)
        {
            EXPECT_TRUE (processor.autoGain.running.load());
        }
    }
    EXPECT_EQ (allocations.count(), 0u);
    EXPECT_EQ (allocations.lockCount(), 0u);
    EXPECT_FALSE (processor.autoGain.running.load());
    EXPECT_TRUE (processor.autoGain.resultReady.load());
}
