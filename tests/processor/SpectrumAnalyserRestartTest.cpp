/*
 * Plays a 440 Hz tone through a prepared processor and checks that the output and sub layer
 * spectrum feeds analyse it, over three rounds of play, release and prepare. The test thread
 * pushes audio through processBlock while the feeds work on their own threads, so it waits for
 * them before it reads a ring index or a frame. A round ends with the prepare that the next one
 * relies on.
 */
#include "ProcessorTestSupport.h"
#include "tests/support/AnalyserWait.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <thread>

namespace
{
using Bank = ResonatorBank<float>;
constexpr double restartFs = 44100.0;
constexpr int restartBlockSize = 512;

int strongestBand (const SpectrumProcessor& feed)
{
    std::array<float, Bank::numBands> frame {};
    const auto& bank = feed.getAnalyser();
    bank.copyFrame (bank.getNewestFrameIndex(), frame.data());
    return (int) std::distance (frame.begin(), std::max_element (frame.begin(), frame.end()));
}

/** 4096 samples of a 440 Hz tone in host blocks: 256 frames, half the ring, so an advance shows. */
void playATone (AudioPluginAudioProcessor& processor)
{
    juce::AudioBuffer<float> buffer (2, restartBlockSize);
    juce::MidiBuffer midi;
    for (int block = 0; block < 8; ++block)
    {
        // Filled anew for each block because processBlock works in place. The sample position runs
        // on across blocks, block 1 starting at 512, so the sine has no jump that would spread
        // energy into other bands.
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < restartBlockSize; ++i)
                buffer.setSample (c, i, 0.5f * (float) std::sin (2.0 * 3.141592653589793 * 440.0 * (block * restartBlockSize + i) / restartFs));
        processor.processBlock (buffer, midi);
    }
}
} // namespace

TEST (SpectrumAnalyserRestart, prepareAfterReleaseRestartsTheOutputAndTheSubLayerAnalysers)
{
    PreparedProcessor prepared (restartFs, restartBlockSize);
    auto& processor = *prepared.processor;

    struct Feed { const char* name; SpectrumProcessor& feed; };
    const Feed feeds[] = { { "output", processor.getOutputSpectrum() }, { "sub layer", processor.getSubSpectrum() } };
    constexpr int framesPerTone = 4096 / Bank::samplesPerFrame;

    for (int cycle = 0; cycle < 3; ++cycle)
    {
        // The write index wraps, so the expected end is taken modulo the ring: from 300 in a ring
        // of 512, 256 new frames end at 44.
        std::array<int, 2> before {};
        for (size_t f = 0; f < 2; ++f)
        {
            ASSERT_TRUE (feeds[f].feed.isThreadRunning()) << feeds[f].name << ", cycle " << cycle;
            before[f] = feeds[f].feed.getAnalyser().getFrameWriteIndex();
        }

        playATone (processor);
        for (size_t f = 0; f < 2; ++f)
        {
            const auto& feed = feeds[f].feed;
            ASSERT_TRUE (waitUntilAnalysed (feed)) << feeds[f].name << ", cycle " << cycle;
            EXPECT_EQ (feed.getAnalyser().getFrameWriteIndex(), (before[f] + framesPerTone) % Bank::numFrames)
                << feeds[f].name << ", cycle " << cycle;
        }
        // The output feed hears the engine's output: the tone, in its band.
        EXPECT_EQ (strongestBand (feeds[0].feed), Bank::referenceBand) << "cycle " << cycle;

        // Both threads must have ended when this returns, as the check below does not wait.
        processor.releaseResources();
        for (const auto& feed : feeds)
            EXPECT_FALSE (feed.feed.isThreadRunning()) << feed.name << ", cycle " << cycle;

        processor.prepareToPlay (restartFs, restartBlockSize);
    }
}
