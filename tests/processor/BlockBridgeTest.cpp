/*
 * Checks the values that the processor hands over in audioData after each block: whether the host
 * is playing, when the last block ran and how heavy the load is. A scripted play head feeds the
 * first test through the normal, the empty and the bypassed block path. The second runs real noise
 * blocks and watches the load figure.
 */
#include "ProcessorTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

namespace
{
/** A play head the test steers: playing, stopped, or with no position to give. */
struct ScriptedPlayHead final : juce::AudioPlayHead
{
    // No value means that the play head exists but can't give a position, which is a different
    // case from having no play head set.
    std::optional<bool> playing;

    juce::Optional<PositionInfo> getPosition() const override
    {
        if (! playing)
            return {};
        PositionInfo info;
        info.setIsPlaying (*playing);
        return info;
    }
};
} // namespace

TEST (BlockBridge, hostPlayingAndTheBlockTimeFollowThePlayHeadInEveryBlockPath)
{
    // A play head without a position and a missing play head must both read as not playing.
    enum class Head { none, noPosition, playing, stopped };
    enum class Path { processed, emptyProcessed, hostBypassed };

    // Each step changes the answer, so a value left over from the block before shows.
    const Head heads[] = { Head::playing, Head::stopped, Head::playing, Head::noPosition, Head::playing, Head::none };
    const Path paths[] = { Path::processed, Path::emptyProcessed, Path::hostBypassed };

    for (const auto path : paths)
    {
        SCOPED_TRACE (testing::Message() << "path " << (int) path);
        // Each path gets a processor of its own, so nothing written on one path can satisfy the
        // checks of the next.
        PreparedProcessor prepared (44100.0, 256, LatencySetup::limiterOnly (1.0f));
        auto& processor = *prepared.processor;
        ScriptedPlayHead head;
        juce::MidiBuffer midi;

        for (const auto state : heads)
        {
            SCOPED_TRACE (testing::Message() << "play head " << (int) state);
            head.playing = state == Head::playing ? std::optional (true)
                         : state == Head::stopped ? std::optional (false)
                                                  : std::nullopt;
            processor.setPlayHead (state == Head::none ? nullptr : &head);

            const auto expectPlaying = state == Head::playing;
            // Both values are first set to something wrong: the flag to the opposite of the
            // expected answer and the time to 0. A block path that forgets to write them then
            // fails, even where the previous block had the same answer.
            processor.audioData.hostPlaying.store (! expectPlaying);
            processor.audioData.lastBlockMillis.store (0);

            auto buffer = noiseBuffer (2, path == Path::emptyProcessed ? 0 : 256, 7);
            // The clock is read on both sides of the call, so the stored time must fall between
            // the two readings and no fixed duration is assumed.
            const auto before = juce::Time::getMillisecondCounter();
            if (path == Path::hostBypassed)
                processor.processBlockBypassed (buffer, midi);
            else
                processor.processBlock (buffer, midi);
            const auto after = juce::Time::getMillisecondCounter();

            EXPECT_EQ (processor.audioData.hostPlaying.load(), expectPlaying);
            EXPECT_GE (processor.audioData.lastBlockMillis.load(), before);
            EXPECT_LE (processor.audioData.lastBlockMillis.load(), after);
        }

        // The play head is declared after the processor and so destroyed before it. The processor
        // must not be left with a pointer to it, whatever state the list above ends with.
        processor.setPlayHead (nullptr);
    }
}

TEST (BlockBridge, realBlocksGiveAMeasuredLoadFigure)
{
    PreparedProcessor prepared (44100.0, 512, LatencySetup::pitchTracked());
    auto& processor = *prepared.processor;
    juce::MidiBuffer midi;

    // An unwired measurer would leave the figure at its initial 0.
    ASSERT_EQ (processor.audioData.loadPercent.load(), 0.0f);
    // The figure has to be in range after every block, the first included, and not just once an
    // average has settled. The assertions stop at the first bad block and name it.
    for (int block = 0; block < 20; ++block)
    {
        auto buffer = noiseBuffer (2, 512, 300u + (unsigned) block);
        processor.processBlock (buffer, midi);

        const auto load = processor.audioData.loadPercent.load();
        ASSERT_TRUE (std::isfinite (load)) << block;
        ASSERT_GT (load, 0.0f) << block;
        ASSERT_LE (load, 100.0f) << block;
    }
}
