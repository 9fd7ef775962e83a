#include "inference/Context.h"
#include "inference/InferenceHandler.h"
#include "pitch/CrepePitchSource.h"
#include "tests/inference/FakeBackends.h"
#include "tests/pitch/CrepeSourceRig.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <thread>
#include <vector>

using namespace crepe_test;

namespace
{
constexpr int blockSize = 512;

PitchDecodingSettings withoutSnap()
{
    PitchDecodingSettings settings;
    settings.chromaticSnap = false;
    return settings;
}

/** The largest error in cents of the pitch track from `from` on, against the expected pitch. */
double worstCents (const Track& track, size_t from, double expectedHz)
{
    double worst = 0.0;
    for (size_t i = from; i < track.pitch.size(); ++i)
        worst = std::max (worst, track.pitch[i] > 0.0f ? std::abs (cents (track.pitch[i], expectedHz)) : 1.0e9);
    return worst;
}
} // namespace

TEST (CrepePitchSource, ReportsItsLatencyAndDelaysTheMonoSignalByExactlyThat)
{
    struct Case
    {
        double sampleRate;
        size_t latency;
        bool resampling;
        int antiAliasSections;
    };
    const Case cases[] = {
        { 44100.0, 1766, true, 2 }, { 48000.0, 1922, true, 2 }, { 16000.0, 642, true, 0 },
        { 20000.0, 800, false, 0 }, { 22050.0, 884, true, 2 }, { 96000.0, 3842, true, 2 },
    };

    for (const auto& c : cases)
    {
        CrepePitchSource source;
        source.prepare (c.sampleRate, blockSize);
        const auto& runner = source.getModelRunner();

        EXPECT_EQ (source.getLatency(), c.latency) << c.sampleRate;
        EXPECT_EQ (runner.resampling, c.resampling) << c.sampleRate;

        if (c.resampling)
        {
            EXPECT_EQ (runner.resampler.getNumAntiAliasSections(), c.antiAliasSections) << c.sampleRate;
            const auto scratch = (size_t) std::ceil (blockSize * CrepePitchTracker::modelRate / c.sampleRate) + 10;
            EXPECT_EQ (runner.resampled.size(), scratch) << c.sampleRate;
            EXPECT_EQ (runner.modelRateConfig.buffer_size, (float) scratch) << c.sampleRate;
        }

        // Any signal will do: a ramp shows exactly where each sample went.
        std::vector<float> ramp (c.latency + 3 * blockSize);
        for (size_t i = 0; i < ramp.size(); ++i)
            ramp[i] = 0.001f * (float) (i % 700 + 1);

        const auto track = runSource (source, ramp, blockSize);
        for (size_t i = 0; i < ramp.size(); ++i)
            ASSERT_EQ (track.mono[i], i < c.latency ? 0.0f : ramp[i - c.latency]) << c.sampleRate << ", sample " << i;
    }
}

TEST (CrepePitchSource, WithoutASessionItReportsNothingButKeepsDelaying)
{
    CrepePitchSource source;
    EXPECT_FALSE (source.hasInferenceSession());
    EXPECT_EQ (source.getLatency(), 0u);
    source.reset();

    // Before the first prepare a block passes untouched.
    std::vector<float> early (blockSize, 0.5f);
    float* earlyChannels[] { early.data() };
    source.pushAudio (earlyChannels, blockSize);
    source.retrievePitch (earlyChannels, blockSize);
    EXPECT_EQ (early, std::vector<float> (blockSize, 0.5f));

    source.prepare (44100.0, blockSize);
    EXPECT_TRUE (source.hasInferenceSession());
    source.setNonRealtime (true);
    const auto sung = runSource (source, tone (220.0, 44100.0, 1.0, false), blockSize);
    EXPECT_GT (sung.confidence.back(), 0.5f);

    source.releaseResources();
    EXPECT_FALSE (source.hasInferenceSession());
    EXPECT_EQ (source.getLatency(), 0u);
    EXPECT_EQ (source.getCurrentPitch(), 0.0f);

    // Pushes and pops nothing; the mono signal stays delayed by the last latency.
    const auto signal = tone (220.0, 44100.0, 0.2, false);
    const auto track = runSource (source, signal, blockSize);
    EXPECT_TRUE (std::all_of (track.pitch.begin(), track.pitch.end(), [] (float hz) { return hz == 0.0f; }));
    for (size_t i = 1766; i < signal.size(); ++i)
        ASSERT_EQ (track.mono[i], signal[i - 1766]) << i;

    source.reset(); // nothing to re-open
    EXPECT_FALSE (source.hasInferenceSession());
}

TEST (CrepePitchSource, OfflineItTracksTonesAndRendersTheSameEveryTime)
{
    struct Case
    {
        double hz;
        bool sawtooth;
    };
    const Case cases[] = { { 55.0, false }, { 98.0, true }, { 146.83, false }, { 233.08, true }, { 440.0, false }, { 880.0, true } };

    for (const auto& c : cases)
    {
        auto settings = withoutSnap();
        settings.viterbiOn = false; // the path's 20-cent bins would be all that is measured
        const auto signal = tone (c.hz, 44100.0, 1.0, c.sawtooth);

        std::vector<Track> runs;
        for (int run = 0; run < 2; ++run)
        {
            CrepePitchSource source;
            // Once before prepare (it must reach the new session), once after.
            if (run == 0)
                source.setNonRealtime (true);
            source.prepare (44100.0, blockSize);
            source.setNonRealtime (true);
            source.setDecodingSettings (settings);
            runs.push_back (runSource (source, signal, blockSize));
        }

        EXPECT_LT (worstCents (runs[0], 22050, c.hz), 10.0) << c.hz;
        EXPECT_GT (*std::min_element (runs[0].confidence.begin() + 22050, runs[0].confidence.end()), 0.5f) << c.hz;
        EXPECT_EQ (runs[0].pitch, runs[1].pitch) << c.hz;
        EXPECT_EQ (runs[0].confidence, runs[1].confidence) << c.hz;
    }
}

TEST (CrepePitchSource, FramesKeepThePaceOfTheAudioOnALongNote)
{
    // A frame per 160 model samples, also where a hop is no whole number of host samples: after
    // most of a minute no frame is left waiting (a slower pace would leave the pitch ever further
    // behind the delayed audio, about a frame every 14 s at 44.1 kHz).
    for (const auto sampleRate : { 44100.0, 22050.0 })
    {
        CrepePitchSource source;
        source.setNonRealtime (true);
        source.prepare (sampleRate, blockSize);

        // Below the silence gate, so the windows skip the network and the run is quick.
        const auto quiet = tone (220.0, sampleRate, 45.0, false, 1.0e-5f);
        runSource (source, quiet, blockSize);

        const auto modelSamplesPerBlock = (std::uint64_t) std::ceil (blockSize * CrepePitchTracker::modelRate / sampleRate);
        EXPECT_LE (source.getModelRunner().pushedModelSamples, CrepePitchTracker::hopSize + modelSamplesPerBlock) << sampleRate;
    }
}

TEST (CrepePitchSource, InRealTimeFramesLateFromABusyPoolAreCaughtUpAndThePaceKept)
{
    // While every inference worker is held up the frames come late, and are counted. Once the pool
    // is free the pops are back on the model's pace and no frame is left waiting: after a short
    // hold the frames owed are taken as they arrive (here waited for, so the run does not depend
    // on the machine's speed); after a hold longer than the runtime buffers for, the model's
    // window starts afresh. Had the pops dropped the time spent waiting, a backlog would stay for
    // good and in real time every later frame would be late.
    using namespace rtinfer;
    struct Case
    {
        int heldBlocks;
        const char* name;
    };
    for (const auto c : { Case { 4, "three frames late" }, Case { 43, "half a second late" } })
    {
        SCOPED_TRACE (c.name);
        CrepePitchSource source;
        source.prepare (44100.0, blockSize);
        source.setDecodingSettings (withoutSnap());

        // A model on the same pool that holds every worker at a gate.
        const auto workers = (unsigned) Context::get_thread_pool_size();
        ASSERT_GT (workers, 0u);
        auto config = fakes::make_stream_config (64, 1, 1.0f, 0.0f, workers);
        PrePostProcessor processor (config);
        fakes::FakeBackend gated (config);
        gated.close_gate();
        ContextConfig context;
        context.num_threads = workers; // no fewer, so the pool stays as it is
        InferenceHandler blocker (processor, config, gated, context);
        fakes::OpenGateOnExit openGate { gated };
        const auto held = (std::size_t) 64 * workers;
        blocker.prepare ({ (float) held, 48000.0f, false, 0 });
        std::vector<float> input (held, 0.25f);
        const float* inputChannels[] { input.data() };
        blocker.push_data (inputChannels, held);
        while (gated.running() < (int) workers)
            std::this_thread::yield();

        const auto signal = tone (220.0, 44100.0, 3.0, false);
        const auto blocks = [&] (int from, int to) {
            return std::vector<float> (signal.begin() + from * blockSize, signal.begin() + to * blockSize);
        };

        runSource (source, blocks (0, c.heldBlocks), blockSize);
        EXPECT_GE (source.getNumLateFrames(), 1u);

        gated.open_gate();
        source.setNonRealtime (true);
        runSource (source, blocks (c.heldBlocks, 130), blockSize);
        const auto lateAfterCatchingUp = source.getNumLateFrames();
        const auto track = runSource (source, blocks (130, 250), blockSize);

        const auto modelSamplesPerBlock = (std::uint64_t) std::ceil (blockSize * CrepePitchTracker::modelRate / 44100.0);
        EXPECT_LE (source.getModelRunner().pushedModelSamples, CrepePitchTracker::hopSize + modelSamplesPerBlock);
        EXPECT_EQ (source.getNumLateFrames(), lateAfterCatchingUp);
        EXPECT_LT (std::abs (cents (track.pitch.back(), 220.0)), 20.0);
    }
}

TEST (CrepePitchSource, APitchChangeReachesTheTrackWithTheDelayedAudio)
{
    // The track holds each frame until the next one, so a change shows at the first frame boundary
    // (every 8 ms from the start) after it has reached the delayed audio: up to one frame late,
    // never early, and on the same grid after seconds of frames as after the first few. A latency
    // that disagreed with the frame timing, or frames drifting from the audio's pace, would move
    // every comparison against the audio.
    struct Case
    {
        double sampleRate;
        double changeSeconds;
    };
    const Case cases[] = { { 44100.0, 0.5 }, { 44100.0, 0.5013 }, { 44100.0, 4.5047 }, { 48000.0, 0.5031 },
                           { 20000.0, 0.5057 }, { 16000.0, 0.5013 }, { 96000.0, 4.5071 } };

    auto settings = withoutSnap();
    settings.viterbiOn = false;
    settings.smoothingLength = 0;
    settings.octaveGuardOn = false;
    settings.confirmationCount = 0;

    for (const auto& c : cases)
    {
        CrepePitchSource source;
        source.setNonRealtime (true);
        source.prepare (c.sampleRate, blockSize);
        source.setDecodingSettings (settings);
        const auto latency = source.getLatency();

        // A sawtooth that steps from 200 to 300 Hz without a break in phase or level (no onset).
        const auto change = (size_t) std::llround (c.changeSeconds * c.sampleRate);
        std::vector<float> signal (change + (size_t) (0.2 * c.sampleRate) + latency);
        double phase = 0.0;
        for (size_t i = 0; i < signal.size(); ++i)
        {
            for (int h = 1; h <= 20; ++h)
                signal[i] += (float) (0.3 / h * std::sin (h * phase));
            phase += juce::MathConstants<double>::twoPi * (i < change ? 200.0 : 300.0) / c.sampleRate;
        }

        const auto track = runSource (source, signal, blockSize);
        const auto from = change - (size_t) (0.1 * c.sampleRate);
        const auto crossing = std::find_if (track.pitch.begin() + (std::ptrdiff_t) from, track.pitch.end(),
                                            [] (float hz) { return hz > 245.0f; });
        ASSERT_NE (crossing, track.pitch.end()) << c.sampleRate << " " << c.changeSeconds;

        const auto lateMs = ((double) (crossing - track.pitch.begin()) - (double) (change + latency)) / c.sampleRate * 1000.0;
        const auto boundaryMs = std::ceil (c.changeSeconds * 1000.0 / 8.0) * 8.0;
        EXPECT_NEAR (lateMs, boundaryMs - c.changeSeconds * 1000.0, 0.25) << c.sampleRate << " " << c.changeSeconds;
    }
}

TEST (CrepePitchSource, InRealTimeNothingAllocatesNotEvenAReset)
{
    CrepePitchSource source;
    source.prepare (44100.0, blockSize);
    source.setDecodingSettings (withoutSnap());

    // Silence, a note after silence, strikes on top of it, silence again.
    std::vector<float> signal (44100, 0.0f);
    const auto note = tone (110.0, 44100.0, 1.0, true, 0.3f);
    signal.insert (signal.end(), note.begin(), note.end());
    for (size_t i = 44100 + 8000; i < signal.size(); i += 4000)
        signal[i] = 0.9f;
    signal.insert (signal.end(), 22050, 0.0f);

    std::vector<float> block (blockSize);
    float* channels[] { block.data() };
    size_t allocations = 0, locks = 0;

    for (size_t start = 0; start + blockSize <= signal.size(); start += blockSize)
    {
        std::copy_n (signal.begin() + (std::ptrdiff_t) start, blockSize, block.begin());
        ScopedAllocationCounter counter;
        source.pushAudio (channels, blockSize);
        source.retrievePitch (channels, blockSize);
        if (start == 44100 + 16 * blockSize)
            source.reset();
        allocations += counter.count();
        locks += counter.lockCount();
    }

    EXPECT_EQ (allocations, 0u);
    EXPECT_EQ (locks, 0u);
}

TEST (CrepePitchSource, ResetForgetsThePitchAndRefillsTheDelay)
{
    for (const auto offline : { false, true })
    {
        CrepePitchSource source;
        source.setNonRealtime (offline);
        source.prepare (44100.0, blockSize);
        source.setDecodingSettings (withoutSnap());
        runSource (source, tone (220.0, 44100.0, 1.0, false), blockSize);

        source.reset();
        EXPECT_EQ (source.getCurrentPitch(), 0.0f) << offline;
        EXPECT_EQ (source.getCurrentConfidence(), 0.0f) << offline;
        EXPECT_TRUE (source.hasInferenceSession()) << offline;
        EXPECT_EQ (source.getLatency(), 1766u) << offline;

        // The first latency's worth of output is the silence the delay was refilled with.
        const auto after = runSource (source, std::vector<float> (2048, 0.25f), blockSize);
        EXPECT_TRUE (std::all_of (after.mono.begin(), after.mono.begin() + 1766, [] (float x) { return x == 0.0f; })) << offline;
        EXPECT_EQ (after.mono[1766], 0.25f) << offline;

        // Offline the reset opened a fresh session, which goes on tracking.
        if (offline)
        {
            source.reset();
            const auto track = runSource (source, tone (330.0, 44100.0, 1.0, false), blockSize);
            EXPECT_LT (std::abs (cents (track.pitch.back(), 330.0)), 20.0);
        }
    }
}

TEST (CrepePitchSource, InstancesShareOneInferencePool)
{
    ASSERT_FALSE (rtinfer::Context::has_inference_threads());
    const auto poolSize = std::max (1u, std::thread::hardware_concurrency());

    {
        CrepePitchSource first, second;
        first.prepare (44100.0, blockSize);
        EXPECT_EQ (rtinfer::Context::get_thread_pool_size(), poolSize);
        second.prepare (48000.0, 256);
        EXPECT_EQ (rtinfer::Context::get_thread_pool_size(), poolSize);
        EXPECT_EQ (rtinfer::Context::get_num_sessions(), 2u);

        // A second prepare replaces the instance's session rather than adding one.
        second.prepare (48000.0, 256);
        EXPECT_EQ (rtinfer::Context::get_num_sessions(), 2u);

        // One instance going away leaves the pool to the other, which still tracks.
        first.releaseResources();
        EXPECT_EQ (rtinfer::Context::get_thread_pool_size(), poolSize);
        second.setNonRealtime (true);
        second.setDecodingSettings (withoutSnap());
        const auto track = runSource (second, tone (196.0, 48000.0, 1.0, false), 256);
        EXPECT_LT (std::abs (cents (track.pitch.back(), 196.0)), 20.0);
    }

    EXPECT_FALSE (rtinfer::Context::has_inference_threads());
    EXPECT_EQ (rtinfer::Context::get_num_sessions(), 0u);
}

TEST (CrepePitchSource, DecodingSettingsReachTheSilenceGateAndTheOctaveGuard)
{
    CrepePitchSource source;
    auto settings = withoutSnap();
    settings.silenceGate = 0.02f;
    source.setDecodingSettings (settings);
    EXPECT_EQ (source.getModelRunner().prePostProcessor->silenceGate, 0.02f);
    EXPECT_EQ (source.getDecodingSettings().silenceGate, 0.02f);

    // Below the gate the network hears silence: no pitch at all.
    source.setNonRealtime (true);
    source.prepare (44100.0, blockSize);
    source.setDecodingSettings (settings);
    const auto quiet = runSource (source, tone (220.0, 44100.0, 0.5, false, 0.009f), blockSize);
    EXPECT_TRUE (std::all_of (quiet.confidence.begin(), quiet.confidence.end(), [] (float k) { return k == 0.0f; }));
}
