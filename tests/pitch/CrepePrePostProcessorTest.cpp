/*
 * Checks the code on either side of the pitch network, first step by step and then end to end.
 * Audio pushed into a send ring is turned by pre_process into one normalised 1024-sample tensor;
 * post_process turns 360 activations into one frequency and one confidence, pushed to a
 * two-channel receive ring. The static normaliseWindow and decode are also called directly, so
 * gate and confidence arithmetic can be checked without rings. The last test puts the real backend
 * between the two halves and checks the pitch of pure tones.
 */
#include "pitch/CrepeConfig.h"
#include "pitch/CrepePrePostProcessor.h"
#include "pitch/CustomBlasInferenceBackend.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace
{
constexpr std::size_t kWindow = 1024;
constexpr std::size_t kHop = 160;
constexpr std::size_t kBins = 360;

float binFrequency (double cents) { return 10.0f * std::exp2 ((float) cents / 1200.0f); }
// Centre of a bin in cents above 10 Hz, with 20 cents between bins: bin 0 is about 31.7 Hz, bin
// 100 is 3997.38 cents or about 100.64 Hz, and bin 359 is about 2005.5 Hz.
double binCents (int bin) { return 20.0 * bin + 1997.379408437619; }

// Bins not listed stay at zero, so the listed values are all the energy there is and the expected
// confidence can be worked out by hand.
std::vector<float> activationsWith (std::initializer_list<std::pair<int, float>> bins)
{
    std::vector<float> s (kBins, 0.0f);
    for (const auto& [bin, value] : bins)
        s[(std::size_t) bin] = value;
    return s;
}
} // namespace

// Each inference brings 160 new samples but needs 1024, so 864 must come from samples consumed by
// earlier calls. Nine hops make 1440 samples: the first six windows still begin with zeros, the
// seventh (1120 samples in) is the first made of signal alone.
TEST (CrepePrePostProcessor, WindowsAreTheLast1024SamplesNormalised)
{
    const auto config = makeCrepeConfig (1);
    CrepePrePostProcessor processor (config);

    std::vector<rtinfer::RingBuffer> send (1);
    send[0].initialize_with_positions (1, 2048);
    std::vector<rtinfer::BufferF> tensors { rtinfer::BufferF (1, kWindow) };

    constexpr int kInferences = 9;
    std::vector<float> signal (kHop * kInferences);
    for (std::size_t k = 0; k < signal.size(); ++k)
        signal[k] = 0.3f * std::sin (0.05f * (float) k) + 0.001f * (float) (k % 7);

    for (int j = 0; j < kInferences; ++j)
    {
        for (std::size_t k = 0; k < kHop; ++k)
            send[0].push_sample (0, signal[(std::size_t) j * kHop + k]);

        {
            // The counter covers the pre_process call but not the vectors built for the comparison
            // below, which do allocate.
            ScopedAllocationCounter allocations;
            processor.pre_process (send, tensors, rtinfer::InferenceBackend::CUSTOM);
            EXPECT_EQ (allocations.count(), 0u);
            EXPECT_EQ (allocations.lockCount(), 0u);
        }

        // Samples before the stream began read as zeros.
        std::vector<float> expected (kWindow, 0.0f);
        const auto end = (std::ptrdiff_t) ((std::size_t) (j + 1) * kHop);
        for (std::ptrdiff_t i = 0; i < (std::ptrdiff_t) kWindow; ++i)
            if (const auto k = end - (std::ptrdiff_t) kWindow + i; k >= 0)
                expected[(std::size_t) i] = signal[(std::size_t) k];
        // The expectation goes through the same normalisation as the code under test, which allows
        // an exact float comparison. It therefore proves which samples are in the window and in
        // what order; the scaling itself is checked in the next test.
        CrepePrePostProcessor::normaliseWindow (expected.data(), kWindow, processor.silenceGate);

        const std::vector<float> window (tensors[0].data(), tensors[0].data() + kWindow);
        ASSERT_EQ (window, expected) << "inference " << j;
        // The new hop must be used up completely. A leftover would put the next window's end
        // behind the newest sample.
        EXPECT_EQ (send[0].get_available_samples (0), 0u);
    }
}

// The gate applies to the deviation from the mean, not to the level, so a constant -3000 counts as
// silence. The comparison is strict: a deviation of 0.5e-4 is silenced, while one equal to the
// 1e-4 gate is scaled.
TEST (CrepePrePostProcessor, NormalisationGatesSilenceAndScalesTheRest)
{
    constexpr float gate = 1.0e-4f;
    struct Case
    {
        const char* name;
        float (*sample) (std::size_t);
        bool silent;
    };

    const Case cases[] = {
        { "zeros", [] (std::size_t) { return 0.0f; }, true },
        { "DC", [] (std::size_t) { return 0.5f; }, true },
        { "loud DC", [] (std::size_t) { return -3000.0f; }, true },
        { "deviation below the gate", [] (std::size_t i) { return i % 2 ? 0.5e-4f : -0.5e-4f; }, true },
        { "deviation equal to the gate", [] (std::size_t i) { return i % 2 ? 1.0e-4f : -1.0e-4f; }, false },
        { "sine on DC", [] (std::size_t i) { return 2.0f + 0.25f * std::sin (0.1f * (float) i); }, false },
    };

    for (const auto& c : cases)
    {
        std::vector<float> x (kWindow);
        for (std::size_t i = 0; i < kWindow; ++i)
            x[i] = c.sample (i);

        // Measured beforehand because normaliseWindow overwrites the samples in place.
        double deviationBefore = 0.0, meanBefore = 0.0;
        for (float v : x)
            meanBefore += v;
        meanBefore /= (double) kWindow;
        for (float v : x)
            deviationBefore += (v - meanBefore) * (v - meanBefore);
        deviationBefore = std::sqrt (deviationBefore / (double) kWindow);

        CrepePrePostProcessor::normaliseWindow (x.data(), kWindow, gate);

        double mean = 0.0, power = 0.0;
        for (float v : x)
        {
            mean += v;
            power += (double) v * v;
        }
        mean /= (double) kWindow;
        // At the gate the expected value is 1e-4 / (1e-4 + 1e-5), about 0.909, clearly short of
        // one; for the sine, with a deviation near 0.177, it is about 0.9999.
        const double rms = std::sqrt (power / (double) kWindow);

        if (c.silent)
        {
            // A sum of squares is exactly zero only if every sample is, so this rules out even a
            // tiny residue from removing the mean.
            EXPECT_EQ (power, 0.0) << c.name;
            continue;
        }
        EXPECT_NEAR (mean, 0.0, 1e-4) << c.name;
        // Unit deviation, but for the small constant that keeps quiet windows finite.
        EXPECT_NEAR (rms, deviationBefore / (deviationBefore + 1.0e-5), 1e-4) << c.name;
    }
}

// The expected confidences equal the activation sum near the peak, capped at 1, times that sum's
// share of the total. For bins 200 and 201 at 0.6 with 210 at 0.5, that is 1 * 1.2 / 1.7, about
// 0.71. The neighbourhood for confidence is wider than the one for frequency: in the edge cases a
// bin five away leaves the frequency alone yet does not lower the confidence.
TEST (CrepePrePostProcessor, DecodingFollowsThePeakBin)
{
    struct Case
    {
        const char* name;
        std::vector<float> activations;
        float frequency;
        float confidence;
    };

    // At either end the average uses just the bins that exist. Weights of 0.9 and 0.3 move the
    // result a quarter bin inwards: 5 cents above bin 0, and 5 cents below bin 359.
    const double edgeLowCents = (0.9 * binCents (0) + 0.3 * binCents (1)) / 1.2;
    const double edgeHighCents = (0.9 * binCents (359) + 0.3 * binCents (358)) / 1.2;

    const Case cases[] = {
        { "single bin", activationsWith ({ { 100, 0.8f } }), 100.64123f, 0.8f },
        { "weighted neighbours", activationsWith ({ { 200, 0.6f }, { 201, 0.6f }, { 210, 0.5f } }),
          binFrequency ((binCents (200) + binCents (201)) / 2.0), 1.2f / 1.7f },
        { "peak at the lowest bin", activationsWith ({ { 0, 0.9f }, { 1, 0.3f }, { 5, 0.3f } }), binFrequency (edgeLowCents), 1.0f },
        { "peak at the highest bin", activationsWith ({ { 359, 0.9f }, { 358, 0.3f }, { 354, 0.3f } }),
          binFrequency (edgeHighCents), 1.0f },
        { "two equal maxima: the lower wins", activationsWith ({ { 50, 0.5f }, { 200, 0.5f } }), binFrequency (binCents (50)), 0.25f },
        { "energy far from the peak lowers confidence", activationsWith ({ { 100, 0.8f }, { 300, 0.4f } }), 100.64123f, 0.8f * (0.8f / 1.2f) },
        { "maximum of exactly 0.099 is unvoiced", activationsWith ({ { 100, 0.099f } }), 0.0f, 0.0f },
        { "maximum just above 0.099 is voiced", activationsWith ({ { 100, 0.0991f } }), 100.64123f, 0.0991f },
        { "all zeros", activationsWith ({}), 0.0f, 0.0f },
        { "all NaN", std::vector<float> (kBins, std::numeric_limits<float>::quiet_NaN()), 0.0f, 0.0f },
    };

    for (const auto& c : cases)
    {
        const auto pitch = CrepePrePostProcessor::decode (c.activations.data(), c.activations.size());
        // The absolute part of the tolerance serves the unvoiced cases, where the relative part is
        // zero. A NaN result would fail here, so NaN activations have to come out as a plain 0 Hz.
        EXPECT_NEAR (pitch.frequencyHz, c.frequency, c.frequency * 1e-5f + 1e-4f) << c.name;
        EXPECT_NEAR (pitch.confidence, c.confidence, 1e-5f) << c.name;
    }
}

TEST (CrepePrePostProcessor, PostProcessingPushesFrequencyAndConfidence)
{
    const auto config = makeCrepeConfig (1);
    CrepePrePostProcessor processor (config);

    std::vector<rtinfer::BufferF> tensors { rtinfer::BufferF (1, kBins) };
    tensors[0].clear();
    tensors[0].set_sample (0, 100, 0.8f);

    std::vector<rtinfer::RingBuffer> receive (1);
    receive[0].initialize_with_positions (2, 8);
    processor.post_process (tensors, receive, rtinfer::InferenceBackend::CUSTOM);

    // One inference yields one sample per channel, frequency on channel 0 and confidence on
    // channel 1; readers rely on that order and on the channels staying in step.
    ASSERT_EQ (receive[0].get_available_samples (0), 1u);
    ASSERT_EQ (receive[0].get_available_samples (1), 1u);
    EXPECT_NEAR (receive[0].pop_sample (0), 100.64123f, 1e-3f);
    EXPECT_FLOAT_EQ (receive[0].pop_sample (1), 0.8f);
}

TEST (CrepePrePostProcessor, SinesAt20kHzReadAsEightTenthsOfTheirPitch)
{
    // The bin map belongs to 16 kHz audio; the model is fed 20 kHz, so it reads 0.8 times the pitch.
    const auto config = makeCrepeConfig (1);
    CrepePrePostProcessor processor (config);
    CustomBlasInferenceBackend backend (config);
    backend.prepare();

    for (const double pitch : { 82.41, 110.0, 220.0, 440.0, 880.0 })
    {
        // New rings for each pitch, since windows reach back into consumed samples and would
        // otherwise mix in the previous tone.
        std::vector<rtinfer::RingBuffer> send (1), receive (1);
        send[0].initialize_with_positions (1, 2048);
        receive[0].initialize_with_positions (2, 8);
        std::vector<rtinfer::BufferF> inputs { rtinfer::BufferF (1, kWindow) };
        std::vector<rtinfer::BufferF> outputs { rtinfer::BufferF (1, kBins) };

        for (std::size_t k = 0; k < kWindow; ++k)
            send[0].push_sample (0, 0.5f * (float) std::sin (6.283185307179586 * pitch * (double) k / 20000.0));

        // The first full window is the one after all 1024 samples arrived.
        for (std::size_t hop = 0; hop + kHop <= kWindow; hop += kHop)
            processor.pre_process (send, inputs, rtinfer::InferenceBackend::CUSTOM);
        backend.process (inputs, outputs, nullptr);
        processor.post_process (outputs, receive, rtinfer::InferenceBackend::CUSTOM);

        const float frequency = receive[0].pop_sample (0);
        const float confidence = receive[0].pop_sample (1);
        // The error is taken against the scaled pitch, so 440 Hz should read as 352 Hz. The
        // 25-cent limit is little more than one bin. An unvoiced result of 0 Hz gives an infinite
        // error and fails too.
        const double cents = 1200.0 * std::log2 (frequency / (0.8 * pitch));
        EXPECT_LT (std::fabs (cents), 25.0) << pitch << " Hz read as " << frequency << " Hz";
        EXPECT_GT (confidence, 0.5f) << pitch;
    }
}
