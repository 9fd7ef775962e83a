#include "dsp/dynamics/TransientShaper.h"
#include "pitch/CrepeAccel.h"
#include "pitch/CrepeBlasModel.h"
#include "pitch/CrepePrePostProcessor.h"
#include "pitch/PitchTracker.h"
#include "pitch/Resampler.h"
#include "resources/CrepeBlasModelData.h"
#include "tests/pitch/CrepeSourceRig.h"
#include "tests/pitch/NpyArray.h"
#include "tests/pitch/PitchTestParameters.h"
#include "tests/support/SanitizerBuild.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

using namespace crepe_test;
using vandrelith::dsp::analysis::PitchTracker;

namespace
{
constexpr int neuralBlockSize = 512;

/** The pitch layer on the plug-in's own parameters with the neural source, rendering offline as a
    host does when it bounces: every model frame is waited for. */
struct NeuralRig
{
    explicit NeuralRig (double rate) : sampleRate (rate)
    {
        tracker.setNonRealtime (true);
        tracker.prepare (sampleRate, neuralBlockSize);
        shaper.prepare ({ sampleRate, (juce::uint32) neuralBlockSize, 1 });
    }

    struct Run
    {
        std::vector<float> detectedHz, confidence, subLayerHz;
        float bridgePitch = 0.0f;
    };

    /** The engine's two halves of each block on one signal, then the sub layer's per-sample query. */
    Run run (const std::vector<float>& signal)
    {
        Run out;
        std::vector<float> detection (neuralBlockSize), mono (neuralBlockSize);

        for (size_t start = 0; start < signal.size(); start += neuralBlockSize)
        {
            const auto n = (int) std::min ((size_t) neuralBlockSize, signal.size() - start);
            std::copy_n (signal.begin() + (std::ptrdiff_t) start, n, detection.begin());
            if (hearOnsets)
                std::copy_n (signal.begin() + (std::ptrdiff_t) start, n, mono.begin());
            else
                std::fill (mono.begin(), mono.end(), 0.0f);
            float* detectionChannels[] { detection.data() };
            float* monoChannels[] { mono.data() };

            // As the engine conditions the detection signal before the source hears it.
            if (shapeDetection)
            {
                juce::AudioBuffer<float> shaped (detectionChannels, 1, n);
                shaper.process (shaped, n);
            }

            tracker.setInputSilence (0.1f, false);
            tracker.beginBlock ({}, detectionChannels, n);
            tracker.finishBlock (monoChannels, n);

            const auto& output = tracker.getModelSource().getOutput();
            out.detectedHz.insert (out.detectedHz.end(), output.getReadPointer (0), output.getReadPointer (0) + n);
            out.confidence.insert (out.confidence.end(), output.getReadPointer (1), output.getReadPointer (1) + n);
            for (int i = 0; i < n; ++i)
                out.subLayerHz.push_back (tracker.getPitchAtSample (PitchConsumer::SubLayer, i));
        }

        out.bridgePitch = bridge.detectedPitchHz.load();
        return out;
    }

    double sampleRate;
    PitchTestParameters parameters;
    vandrelith::AudioDataBridge bridge;
    PitchTracker tracker { parameters.tree, bridge };
    vandrelith::dsp::transient::TransientShaper shaper { parameters.tree };
    bool shapeDetection = false;
    /** Off: the mono signal, where the source looks for note starts, is silent, so the model's
        window never restarts (the pitch is still read from the detection signal). */
    bool hearOnsets = true;
};

/** The largest error in cents of a track from `from` on. */
double neuralWorstCents (const std::vector<float>& track, size_t from, double expectedHz)
{
    double worst = 0.0;
    for (size_t i = from; i < track.size(); ++i)
        worst = std::max (worst, track[i] > 0.0f ? std::abs (cents (track[i], expectedHz)) : 1.0e9);
    return worst;
}

/** The pitch the original network's activations stand for: the weighted mean of the bins around the peak. */
double referencePitch (const float* activations, float& peak)
{
    const auto top = (int) (std::max_element (activations, activations + 360) - activations);
    peak = activations[top];
    double weighted = 0.0, total = 0.0;
    for (int k = std::max (0, top - 4); k <= std::min (359, top + 4); ++k)
    {
        weighted += activations[k] * (20.0 * k + 1997.379408437619);
        total += activations[k];
    }
    return 10.0 * std::exp2 (weighted / total / 1200.0);
}
} // namespace

TEST (NeuralPitchTracking, EqualTemperedNotesAreTrackedAndTheSubLayerFollowsAnOctaveBelow)
{
    // Plug-in defaults: chromatic scale, sub layer 12 semitones down. Every note from A1 to A5.
    for (int note = 33; note <= 81; note += 4)
    {
        for (const auto sawtooth : { false, true })
        {
            const auto hz = 440.0 * std::exp2 ((note - 69) / 12.0);
            NeuralRig rig (44100.0);
            const auto run = rig.run (tone (hz, 44100.0, 1.0, sawtooth));
            const auto settled = (size_t) (0.5 * 44100.0);

            EXPECT_LT (neuralWorstCents (run.detectedHz, settled, hz), 10.0) << hz << (sawtooth ? " sawtooth" : " sine");
            EXPECT_LT (neuralWorstCents (run.subLayerHz, settled, hz / 2.0), 10.0) << hz << (sawtooth ? " sawtooth" : " sine");
            EXPECT_LT (std::abs (cents (run.bridgePitch, hz)), 10.0) << hz;
        }
    }
}

TEST (NeuralPitchTracking, WithoutAScaleAnyFrequencyIsTracked)
{
    struct Case
    {
        double hz;
        bool sawtooth;
        double toleranceCents;
    };
    // A pure sine below about 75 Hz leaves the network itself up to about 22 cents off (the same
    // at a 20 kHz host rate, where nothing is resampled); with harmonics it is exact.
    const Case cases[] = {
        { 57.3, true, 10 }, { 71.9, true, 10 }, { 104.2, true, 10 }, { 163.7, true, 10 }, { 250.9, true, 10 },
        { 389.4, true, 10 }, { 517.0, true, 10 }, { 733.3, true, 10 }, { 861.5, true, 10 },
        { 57.3, false, 25 }, { 71.9, false, 25 }, { 104.2, false, 10 }, { 163.7, false, 10 }, { 250.9, false, 10 },
        { 389.4, false, 10 }, { 517.0, false, 10 }, { 733.3, false, 10 }, { 861.5, false, 10 },
    };

    for (const auto& c : cases)
    {
        NeuralRig rig (48000.0);
        rig.parameters.set ("pitch_scale_type", 0.0f);
        const auto run = rig.run (tone (c.hz, 48000.0, 1.0, c.sawtooth));
        const auto settled = (size_t) (0.5 * 48000.0);

        EXPECT_LT (neuralWorstCents (run.detectedHz, settled, c.hz), c.toleranceCents) << c.hz << (c.sawtooth ? " sawtooth" : " sine");
        EXPECT_LT (std::abs (cents (run.bridgePitch, c.hz)), c.toleranceCents) << c.hz;
    }
}

TEST (NeuralPitchTracking, TheSweepRisesMonotonicallyWithHighConfidence)
{
    const auto sweep = readTestFile ("sweep.wav");
    ASSERT_FALSE (sweep.samples.empty());

    NeuralRig rig (sweep.sampleRate);
    rig.parameters.set ("pitch_scale_type", 0.0f);
    const auto run = rig.run (sweep.samples);

    // Frame by frame (every 8 ms), leaving out the first and last half second.
    const auto step = (size_t) (0.008 * sweep.sampleRate);
    const auto edge = (size_t) (0.5 * sweep.sampleRate);
    double confidenceSum = 0.0;
    int frames = 0, falls = 0;

    for (size_t i = edge + step; i + edge < run.detectedHz.size(); i += step)
    {
        falls += run.detectedHz[i] < run.detectedHz[i - step] ? 1 : 0;
        confidenceSum += run.confidence[i];
        ++frames;
    }

    EXPECT_EQ (falls, 0);
    EXPECT_GT (confidenceSum / frames, 0.8);
    EXPECT_GT (run.detectedHz[run.detectedHz.size() - edge], 2.0f * run.detectedHz[edge]);
}

TEST (NeuralPitchTracking, TheRecordingAgreesWithTheOriginalNetworkOnVoicedFrames)
{
    const auto recording = readTestFile ("test.wav");
    const auto activations = NpyArray::load (std::string (VANDRELITH_SHARED_DIR) + "/testdata/activation-tiny.npy");
    ASSERT_FALSE (recording.samples.empty());
    ASSERT_EQ (activations.shape.size(), 2u);

    /** The share of the frames the original network calls voiced (peak at least 0.5) on which the
        detected pitch lies within 50 cents of the original's, frame time by frame time. */
    const auto agreement = [&] (NeuralRig& rig) {
        const auto latency = rig.tracker.getLatency();
        auto padded = recording.samples;
        padded.resize (padded.size() + latency, 0.0f);
        const auto run = rig.run (padded);

        // The original frames are 10 ms apart and centred on their times; ours come latency samples late.
        int voiced = 0, agreeing = 0;
        for (size_t frame = 0; frame < activations.shape[0]; ++frame)
        {
            float peak = 0.0f;
            const auto reference = referencePitch (activations.row (frame), peak);
            const auto at = (size_t) std::llround ((double) frame * 0.01 * recording.sampleRate) + latency;
            if (peak < 0.5f || at >= run.detectedHz.size())
                continue;

            ++voiced;
            agreeing += run.detectedHz[at] > 0.0f && std::abs (cents (run.detectedHz[at], reference)) <= 50.0 ? 1 : 0;
        }

        EXPECT_GT (voiced, 300);
        return (double) agreeing / std::max (1, voiced);
    };

    // The network path alone: no path, average, guard or confirmation, no noise gate and an unshaped
    // detection signal; then each stage of the plug-in's defaults on its own, then all of them. The
    // floors sit a little under what each reaches, so that a stage that gets worse shows here.
    // Behind the network path's own figure (measured on this recording):
    // - every strike restarts the model's window, and the track reads 0 Hz until the first window of
    //   the new note comes out three frames later: 28 strikes in these 10 s cost about ten points
    //   (the stage without restarts); the restarts after silence cost about one;
    // - the model hears a 51 ms window at 20 kHz, not the original's 64 ms at 16 kHz, with its bins
    //   read at 0.8 times the pitch: even windows centred exactly on the frame times reach only
    //   about 96 % (TheModelRateCapsTheAgreementWithTheOriginal);
    // - each frame is held until the next, 8 ms later, and the window's centre lies 1.6 ms before
    //   the latency's three internal frames say: read 6 ms later, the track agrees about 3 points more.
    // What the decoding stages cost is their design: the 10-frame (80 ms) average trails this
    // voice's glides and vibrato (14 cents per 10 ms on average) by 36 ms and flattens them, and
    // carries a stray frame (an octave slip, a reading in a breath, the last note before a gap) for
    // ten frames; read 36 ms later it still agrees on only 58 %. The path moves at most 12 bins a
    // frame, its observations are broad (4 to 8 bins) against the pull to stay, so it trails glides
    // by 12 to 18 ms (74 % read that much later) and climbs back slowly from a stray high reading.
    // The gate silences the windows of the quiet note ends.
    struct Stage
    {
        const char* name;
        float viterbi, smoothing, octaveGuard, noiseGate;
        bool shapedDetection, onsetRestarts;
        double floor;
    };
    const Stage stages[] = {
        { "network path", 0.0f, 0.0f, 0.0f, -80.0f, false, true, 0.80 },
        { "network path without onset restarts", 0.0f, 0.0f, 0.0f, -80.0f, false, false, 0.91 },
        { "noise gate -32 dB", 0.0f, 0.0f, 0.0f, -32.0f, false, true, 0.79 },
        { "detection shaper (low-pass 3400 Hz)", 0.0f, 0.0f, 0.0f, -80.0f, true, true, 0.80 },
        { "Viterbi path", 1.0f, 0.0f, 0.0f, -80.0f, false, true, 0.58 },
        { "moving average of 10 frames", 0.0f, 10.0f, 0.0f, -80.0f, false, true, 0.37 },
        { "octave guard", 0.0f, 0.0f, 1.0f, -80.0f, false, true, 0.80 },
        { "all decoding defaults", 1.0f, 10.0f, 1.0f, -32.0f, false, true, 0.32 },
        { "all defaults with the engine's detection shaper", 1.0f, 10.0f, 1.0f, -32.0f, true, true, 0.29 },
    };

    std::printf ("voiced frames within 50 cents of the original network:\n");
    for (const auto& stage : stages)
    {
        if (test_support::sanitizerBuild && &stage != &stages[std::size (stages) - 1])
            continue; // the last stage runs every other stage's code

        NeuralRig rig (recording.sampleRate);
        rig.shapeDetection = stage.shapedDetection;
        rig.hearOnsets = stage.onsetRestarts;
        for (const auto& [id, value] : { std::pair { "pitch_scale_type", 0.0f }, std::pair { "pitch_viterbi", stage.viterbi },
                                         std::pair { "pitch_smoothing", stage.smoothing },
                                         std::pair { "pitch_octave_guard", stage.octaveGuard },
                                         std::pair { "pitch_confirm_count", 0.0f }, std::pair { "pitch_noise_gate", stage.noiseGate } })
            rig.parameters.set (id, value);

        const auto share = agreement (rig);
        std::printf ("  %5.1f %%  %s\n", 100.0 * share, stage.name);
        EXPECT_GE (share, stage.floor) << stage.name;
    }
}

TEST (NeuralPitchTracking, TheModelRateCapsTheAgreementWithTheOriginal)
{
    // The network on the recording resampled to its 20 kHz, each window centred exactly on the
    // original's frame time and decoded the same way: what no streaming of these windows can beat.
    // Our resampler's output stands for input time i * step - kLatencyInSourceSamples.
    const auto recording = readTestFile ("test.wav");
    const auto activations = NpyArray::load (std::string (VANDRELITH_SHARED_DIR) + "/testdata/activation-tiny.npy");
    ASSERT_FALSE (recording.samples.empty());
    ASSERT_EQ (activations.shape.size(), 2u);

    Resampler resampler;
    resampler.prepare (recording.sampleRate, neuralBlockSize);
    std::vector<float> modelRate, block (2 * neuralBlockSize);
    for (size_t start = 0; start < recording.samples.size(); start += neuralBlockSize)
    {
        const float* input[] { recording.samples.data() + start };
        const auto produced = resampler.processBlock (input, block.data(), (int) std::min ((size_t) neuralBlockSize, recording.samples.size() - start));
        modelRate.insert (modelRate.end(), block.begin(), block.begin() + produced);
    }

    int size = 0;
    const auto* weights = CrepeBlasModelData::getNamedResource ("crepetiny_bin", size);
    crepe_blas::Model model;
    ASSERT_TRUE (model.load (weights, (size_t) size));
    crepe_blas::CrepeAccel network (model);

    constexpr int window = crepe_blas::Model::kInputLength;
    std::vector<float> samples (window), bins (crepe_blas::Model::kOutputBins);
    int voiced = 0, agreeing = 0;
    for (size_t frame = 0; frame < activations.shape[0]; ++frame)
    {
        float peak = 0.0f;
        const auto reference = referencePitch (activations.row (frame), peak);
        if (peak < 0.5f)
            continue;

        const auto centre = std::llround (((double) frame * 0.01 * recording.sampleRate + Resampler::kLatencyInSourceSamples)
                                          / resampler.getStep());
        for (int i = 0; i < window; ++i)
        {
            const auto at = centre - window / 2 + i;
            samples[(size_t) i] = at >= 0 && at < (long long) modelRate.size() ? modelRate[(size_t) at] : 0.0f;
        }
        CrepePrePostProcessor::normaliseWindow (samples.data(), samples.size(), 1.0e-4f);
        network.process (samples.data(), bins.data());

        const auto ours = CrepePrePostProcessor::decode (bins.data(), bins.size()).frequencyHz * CrepeFrameDecoder::modelRateCorrection;
        ++voiced;
        agreeing += ours > 0.0f && std::abs (cents (ours, reference)) <= 50.0 ? 1 : 0;
    }

    const auto share = (double) agreeing / std::max (1, voiced);
    std::printf ("voiced frames within 50 cents of the original network, centred 20 kHz windows: %5.1f %%\n", 100.0 * share);
    EXPECT_GE (share, 0.95);
}
