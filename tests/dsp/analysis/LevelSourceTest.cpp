/*
 * Checks a level meter that keeps peak and RMS per channel and counts the samples measured since
 * it was last prepared. Single-threaded tests feed constant blocks, whose peak and RMS both equal
 * the fill value. The last test prepares and measures on one thread while another reads the
 * results.
 */
#include "dsp/analysis/LevelSource.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using vandrelith::LevelSource;

namespace
{
juce::AudioBuffer<float> filled (int channels, int samples, float value)
{
    juce::AudioBuffer<float> buffer (channels, samples);
    for (int c = 0; c < channels; ++c)
        juce::FloatVectorOperations::fill (buffer.getWritePointer (c), value, samples);
    return buffer;
}
} // namespace

TEST (LevelSourceCount, advancesByEveryBlockAndStartsAgainAtPrepare)
{
    LevelSource meter;
    meter.prepare (2, 48000.0, 0.1);
    EXPECT_EQ (meter.getMeasuredSamples(), 0);

    const auto block = filled (2, 480, 0.5f);
    meter.measureBlock (block);
    meter.measureBlock (block);
    // Samples are counted once per block, not once per channel: two blocks of 480 make 960.
    EXPECT_EQ (meter.getMeasuredSamples(), 960);

    meter.measureBlock (juce::AudioBuffer<float> (2, 0)); // an empty block measures nothing
    EXPECT_EQ (meter.getMeasuredSamples(), 960);

    meter.prepare (2, 48000.0, 0.1);
    EXPECT_EQ (meter.getMeasuredSamples(), 0);
    EXPECT_EQ (meter.getPeak (0), 0.0f);
    EXPECT_EQ (meter.getRms (1), 0.0f);
}

TEST (LevelSourceChannels, aPrepareForMoreChannelsThanItHoldsMeasuresTheFirstOnes)
{
    LevelSource meter;
    meter.prepare (LevelSource::maxChannels + 4, 48000.0, 0.1);
    EXPECT_EQ (meter.getNumChannels(), LevelSource::maxChannels);

    meter.measureBlock (filled (LevelSource::maxChannels + 4, 64, 0.25f));
    EXPECT_EQ (meter.getPeak (LevelSource::maxChannels - 1), 0.25f);
    // An index just past the last held channel reads as zero.
    EXPECT_EQ (meter.getPeak (LevelSource::maxChannels), 0.0f);

    meter.prepare (-1, 48000.0, 0.1);
    EXPECT_EQ (meter.getNumChannels(), 0);
}

// A host may prepare again on its own thread while the editor reads the meter: the reader must never
// touch freed records (the sanitizer builds catch it if it did).
TEST (LevelSourceConcurrency, aReaderKeepsReadingWhileTheMeterIsPreparedAgainAndAgain)
{
    LevelSource meter;
    meter.prepare (2, 48000.0, 0.1);
    std::atomic<bool> stop { false };
    std::atomic<int> reads { 0 };

    std::thread reader ([&]
                        {
                            float sum = 0.0f;
                            while (! stop.load())
                            {
                                // The channel count switches between 1 and 2 during this loop, so
                                // a channel may vanish between the check and the read; such a read
                                // must still give a finite number.
                                for (int c = 0; c < meter.getNumChannels(); ++c)
                                    sum += meter.getPeak (c) + meter.getRms (c);
                                sum += static_cast<float> (meter.getMeasuredSamples() & 1);
                                reads.fetch_add (1);
                            }
                            EXPECT_TRUE (std::isfinite (sum));
                        });

    const auto block = filled (2, 64, 0.5f);
    // Runs at least 2000 rounds, and longer if the reader starts late, until it has made 100
    // passes.
    for (int round = 0; round < 2000 || reads.load() < 100; ++round)
    {
        meter.prepare (1 + round % 2, 48000.0, 0.1);
        meter.measureBlock (block);
    }
    // Has to come before join(), which would otherwise wait forever for the reader's loop to end.
    stop = true;
    reader.join();
}
