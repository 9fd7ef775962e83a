/*
 * Drives SpectrumProcessor from the audio side with synthetic blocks and checks what its
 * background analyser leaves in the resonator bank. Samples go in through processBlock, wait in a
 * ring as pending samples, and come out as frames once the analyser thread has worked through
 * them. A test that reads frames therefore waits with waitUntilAnalysed first, while a test that
 * counts pending samples stops the thread so nothing drains the ring. Other tests cover starting,
 * stopping and re-preparing the thread, and reading frames while audio runs.
 */
#include "dsp/analysis/SpectrumProcessor.h"

#include "tests/support/AllocationCounter.h"
#include "tests/support/AnalyserWait.h"
#include "tests/support/TestSignals.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <thread>

namespace ts = test_signals;
using Bank = ResonatorBank<float>;

namespace
{
// Cuts a mono signal into host-sized blocks and sends the same samples to each channel. The last
// block is shorter when the length does not divide evenly: 53 samples in blocks of 16 give three
// blocks of 16 and one of 5.
void pushSignal (SpectrumProcessor& feed, const std::vector<float>& signal, int numChannels, int samplesPerBlock)
{
    juce::AudioBuffer<float> buffer (numChannels, samplesPerBlock);
    for (size_t start = 0; start < signal.size(); start += (size_t) samplesPerBlock)
    {
        const auto n = std::min ((int) (signal.size() - start), samplesPerBlock);
        // This buffer refers to the memory of the outer one, so a short last block reports its
        // true length n and no stale samples behind it are pushed.
        juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), numChannels, n);
        for (int c = 0; c < numChannels; ++c)
            block.copyFrom (c, 0, signal.data() + start, n);
        feed.processBlock (block);
    }
}

// Copies out the latest finished frame. Call it after waitUntilAnalysed, or the frame may predate
// the samples just pushed.
std::array<float, Bank::numBands> newestFrame (const SpectrumProcessor& feed)
{
    std::array<float, Bank::numBands> frame {};
    const auto& bank = feed.getAnalyser();
    bank.copyFrame (bank.getNewestFrameIndex(), frame.data());
    return frame;
}
} // namespace

TEST (SpectrumProcessor, BandsSitOnSemitonesFromA0)
{
    // Nothing is prepared here, so the sample period checked at the end is the one a new processor
    // starts with.
    SpectrumProcessor feed (0);
    const auto& bank = feed.getAnalyser();
    EXPECT_FLOAT_EQ (bank.getBandFrequency (0), 27.5f);
    EXPECT_FLOAT_EQ (bank.getBandFrequency (Bank::referenceBand), 440.0f);
    // Band 0 is 27.5 Hz and each band is a semitone up, so the top frequency is 27.5 * 2^(111/12)
    // = 16744.04 Hz, 111 semitones above the first.
    EXPECT_NEAR (bank.getBandFrequency (Bank::numBands - 1), 16744.04f, 0.01f);
    EXPECT_FLOAT_EQ (bank.getSamplePeriod(), 1.0f / 44100.0f);
}

TEST (SpectrumProcessor, ToneShowsInItsOwnBand)
{
    struct Case
    {
        double rate, frequency;
        int band;
    };

    // The expected band is 12 per octave above 27.5 Hz: 55 Hz is one octave up (12), 440 Hz four
    // (48), 3520 Hz seven (84). The same tone at two sample rates must land in the same band, so
    // prepare has to retune the bank.
    for (const auto c : { Case { 48000.0, 440.0, 48 }, Case { 44100.0, 440.0, 48 }, Case { 44100.0, 55.0, 12 }, Case { 96000.0, 3520.0, 84 } })
    {
        SCOPED_TRACE (::testing::Message() << c.frequency << " Hz at " << c.rate);
        SpectrumProcessor feed (0);
        feed.prepare (c.rate, 512);
        pushSignal (feed, ts::sine (c.frequency, c.rate, (int) (0.5 * c.rate), 0.5f), 2, 512);
        ASSERT_TRUE (waitUntilAnalysed (feed));

        const auto frame = newestFrame (feed);
        // The distance from the start of the frame to its largest value is the index of the
        // loudest band.
        EXPECT_EQ (std::max_element (frame.begin(), frame.end()) - frame.begin(), c.band);
    }
}

TEST (SpectrumProcessor, BandsAtOrAboveNyquistStaySilent)
{
    SpectrumProcessor feed (1);
    feed.prepare (22050.0, 256);
    // Noise puts energy at all frequencies, so a silent band below Nyquist would be a real failure
    // rather than a gap in the signal.
    pushSignal (feed, ts::noise (22050, 0.8f, 3), 2, 256);
    ASSERT_TRUE (waitUntilAnalysed (feed));

    const auto frame = newestFrame (feed);
    for (int band = 0; band < Bank::numBands; ++band)
    {
        // Nyquist is 11025 Hz here. Band 103 lies at about 10548 Hz and band 104 at about 11175
        // Hz, so 104 is the first that must stay at exactly zero.
        if (band >= 104)
        {
            EXPECT_EQ (frame[(size_t) band], 0.0f) << band;
        }
        else
        {
            EXPECT_GT (frame[(size_t) band], 0.0f) << band;
        }
    }
}

TEST (SpectrumProcessor, PrepareRestartsAStoppedAnalyser)
{
    SpectrumProcessor feed (0);
    EXPECT_FALSE (feed.isThreadRunning());

    feed.prepare (44100.0, 512);
    EXPECT_TRUE (feed.isThreadRunning());

    feed.stopThread (500);
    EXPECT_FALSE (feed.isThreadRunning());

    // While stopped, pushed samples wait in the ring.
    pushSignal (feed, ts::sine (440.0, 44100.0, 4096, 0.5f), 2, 512);
    EXPECT_EQ (feed.getAnalyser().getNumPendingSamples(), 4096);
    // Taken while the analyser is stopped, so the index cannot move between this read and the
    // restart.
    const auto framesBefore = feed.getAnalyser().getFrameWriteIndex();

    feed.prepare (44100.0, 512);
    EXPECT_TRUE (feed.isThreadRunning());
    ASSERT_TRUE (waitUntilAnalysed (feed));
    // The backlog has to survive prepare: all 4096 waiting samples become frames, counted on from
    // the old index. The modulo follows the index as it wraps round the frame ring.
    EXPECT_EQ (feed.getAnalyser().getFrameWriteIndex(), (framesBefore + 4096 / Bank::samplesPerFrame) % Bank::numFrames);

    // Preparing a running feed restarts it too.
    feed.prepare (48000.0, 256);
    EXPECT_TRUE (feed.isThreadRunning());
    EXPECT_FLOAT_EQ (feed.getAnalyser().getSamplePeriod(), 1.0f / 48000.0f);
}

// Whoever stops several threads asks them all before waiting for any, so a request alone must end
// the analyser, asleep or in the middle of a backlog; the wait afterwards then finds it gone.
TEST (SpectrumProcessor, AStopRequestAloneEndsTheAnalyser)
{
    struct Case
    {
        const char* name;
        int backlogSamples;
    };
    // The backlog of 32768 samples goes in as 64 blocks without a pause, so the request can arrive
    // while the analyser still has work queued.
    for (const auto& [name, backlog] : { Case { "asleep", 0 }, Case { "with a backlog", 1 << 15 } })
    {
        SpectrumProcessor feed (0);
        feed.prepare (44100.0, 512);
        ASSERT_TRUE (feed.isThreadRunning()) << name;
        if (backlog > 0)
            pushSignal (feed, ts::sine (110.0, 44100.0, backlog, 0.5f), 2, 512);

        // The loop below just polls. Calling stopThread here instead would hide an analyser that
        // ignores the request until someone waits for it.
        feed.requestStop();
        // The deadline merely keeps a hung analyser from blocking the test run; a normal stop
        // leaves the loop as soon as the thread is gone.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes (2);
        while (feed.isThreadRunning() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        EXPECT_FALSE (feed.isThreadRunning()) << name << ": still running 2 minutes after the request";

        // Stopping a thread that has already ended must be harmless.
        feed.stopThread (500);
        EXPECT_FALSE (feed.isThreadRunning()) << name;

        // A stopped analyser starts again, and its next stop waits for that run to end.
        feed.prepare (44100.0, 512);
        EXPECT_TRUE (feed.isThreadRunning()) << name;
        feed.stopThread (500);
        EXPECT_FALSE (feed.isThreadRunning()) << name;
    }
}

TEST (SpectrumProcessor, PushesExactlyTheBlocksSamplesAndNothingWithoutChannels)
{
    SpectrumProcessor feed (0);
    feed.prepare (44100.0, 512);
    // With the analyser stopped nothing takes samples out of the ring, so the pending counts below
    // are exact.
    feed.stopThread (500);
    const auto& bank = feed.getAnalyser();

    struct Case
    {
        int numChannels, numSamples, expectedPending;
    };

    int pending = 0;
    // The count accumulates over the cases: 100, 137, 137, 137, 1437. A block without channels
    // adds nothing even with 512 samples, and the last case is longer than the prepared block
    // size.
    for (const auto c : { Case { 2, 100, 100 }, Case { 1, 37, 37 }, Case { 0, 512, 0 }, Case { 2, 0, 0 }, Case { 2, 1300, 1300 } })
    {
        SCOPED_TRACE (::testing::Message() << c.numChannels << " channels, " << c.numSamples << " samples");
        juce::AudioBuffer<float> buffer (c.numChannels, c.numSamples);
        buffer.clear();
        // Created after the buffer, whose own allocation would otherwise be counted against
        // processBlock.
        ScopedAllocationCounter allocations;
        feed.processBlock (buffer);
        EXPECT_EQ (allocations.count(), 0u);
        EXPECT_EQ (allocations.lockCount(), 0u);
        pending += c.expectedPending;
        EXPECT_EQ (bank.getNumPendingSamples(), pending);
    }

    // A buffer larger than the block pushes only the samples it is told to.
    juce::AudioBuffer<float> large (2, 512);
    large.clear();
    feed.processBlock (large, 64);
    EXPECT_EQ (bank.getNumPendingSamples(), pending + 64);
}

TEST (SpectrumProcessor, EditorReadsFramesWhileAudioRuns)
{
    // Audio pushes as fast as it can while a reader takes the newest frame over and over and the
    // feed is re-prepared between runs: the thread sanitizer build checks every access here.
    SpectrumProcessor feed (0);
    const auto block = ts::noise (512, 0.5f, 17);
    juce::AudioBuffer<float> buffer (2, 512);
    for (int c = 0; c < 2; ++c)
        buffer.copyFrom (c, 0, block.data(), 512);

    for (int run = 0; run < 3; ++run)
    {
        // From the second run on, prepare meets an analyser left running by the run before, and
        // the rate changes each time.
        feed.prepare (run == 1 ? 48000.0 : 44100.0, 512);

        std::atomic<bool> audioDone { false };
        std::atomic<int> framesRead { 0 };
        // The reader thread records failures in this flag, and the assertions run on the test's
        // own thread after both joins.
        std::atomic<bool> allFinite { true };

        std::thread editor ([&]
        {
            std::array<float, Bank::numBands> frame {};
            const auto& bank = feed.getAnalyser();
            while (! audioDone.load())
            {
                bank.copyFrame (bank.getNewestFrameIndex(), frame.data());
                for (const auto v : frame)
                    if (! std::isfinite (v) || v < 0.0f)
                        allFinite = false;
                if (bank.getSamplePeriod() <= 0.0f || bank.getAverageLoadPercent() < 0.0f)
                    allFinite = false;
                ++framesRead;
                std::this_thread::yield();
            }
        });

        std::thread audio ([&]
        {
            // A loaded machine may not run the reader before this loop ends: it waits for a first read.
            while (framesRead.load() == 0)
                std::this_thread::yield();

            for (int i = 0; i < 400; ++i)
            {
                feed.processBlock (buffer);
                // Without these short pauses all 204800 samples would arrive in one burst.
                if (i % 8 == 0)
                    std::this_thread::sleep_for (std::chrono::microseconds (200));
            }
            // Ends the reader's loop; without it the second join would wait for ever.
            audioDone = true;
        });

        audio.join();
        editor.join();
        ASSERT_TRUE (waitUntilAnalysed (feed));
        EXPECT_TRUE (allFinite.load());
        EXPECT_GT (framesRead.load(), 0);
    }

    feed.stopThread (500);
    EXPECT_FALSE (feed.isThreadRunning());
}

TEST (SpectrumProcessor, SmallBlocksAreAnalysedEvenWhenTheyNeverMakeUpAWakeUp)
{
    // Small host blocks wake the analyser only once enough has arrived; what never makes up a
    // wake-up's worth (the last blocks before the host stops calling) is still analysed.
    for (const auto blockSize : { 16, 64, 255 })
    {
        SCOPED_TRACE (::testing::Message() << blockSize << "-sample blocks");
        SpectrumProcessor feed (0);
        feed.prepare (44100.0, blockSize);
        // Starts from an empty ring, so the frame count below comes from this test's samples
        // alone.
        ASSERT_TRUE (waitUntilAnalysed (feed));
        std::this_thread::sleep_for (std::chrono::milliseconds (30)); // the analyser is asleep by now
        const auto before = feed.getAnalyser().getFrameWriteIndex();

        pushSignal (feed, ts::noise (blockSize * 3 + 5, 0.5f, 5), 2, blockSize);
        pushSignal (feed, ts::noise (blockSize, 0.5f, 6), 1, blockSize);

        ASSERT_TRUE (waitUntilAnalysed (feed));
        // Whole frames of 16 samples from both pushes together: 69 samples give 4 frames, 261 give
        // 16 and 1025 give 64. The remainder is too short for a frame and must not be counted.
        const auto frames = (blockSize * 4 + 5) / 16;
        EXPECT_EQ (feed.getAnalyser().getFrameWriteIndex(), (before + frames) % Bank::numFrames);
    }
}
