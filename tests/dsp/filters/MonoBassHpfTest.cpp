/*
 * Checks a stage that joins a high-pass of selectable slope with a section that sums the low
 * frequencies to mono. The fixture owns the parameters and the stage built on them; a test sets
 * parameters, calls prepare and runs signals through in blocks of 256 samples. A parameter changed
 * after prepare exercises the transitions of the running stage. Levels are compared with
 * closed-form responses, while sections that are switched off must return the input bit for bit.
 */
#include "dsp/filters/MonoBassHpf.h"

#include "tests/support/AllocationCounter.h"
#include "tests/support/StageParameters.h"
#include "tests/support/TestSignals.h"

#include <gtest/gtest.h>

#include <complex>
#include <cstring>

using vandrelith::dsp::monobass::MonoBassHpf;
namespace ts = test_signals;

namespace
{
constexpr double fs = 44100.0;
constexpr int blockSize = 256;

struct MonoBassHpfFixture : ::testing::Test
{
    // Must stay above stage: members are constructed in order of declaration, and stage is built
    // from parameters.tree().
    StageParameters parameters { "out_mono_freq", "out_hpf", "out_hpf_slope" };
    MonoBassHpf stage { parameters.tree() };

    void prepare (int numChannels = 2)
    {
        stage.prepare ({ fs, (juce::uint32) blockSize, (juce::uint32) numChannels });
    }

    // The stage keeps its state from one call to the next, so a second run continues where the
    // first ended. Call prepare or stage.reset() between runs that must not influence each other.
    std::vector<std::vector<float>> run (const std::vector<std::vector<float>>& input)
    {
        return ts::runInBlocks (input, blockSize, [this] (juce::AudioBuffer<float>& b, int n) { stage.process (b, n); });
    }

    /** Steady-state gain in dB of the high-pass at a frequency (mono bass off). */
    double steadyStateGainDb (double frequency)
    {
        // Two seconds let the start-up transient, and a crossfade that is still running, die away
        // before one second is measured. One second holds a whole number of cycles of the 15, 25,
        // 30 and 50 Hz tones used here, so no partial cycle biases the RMS.
        const auto settle = (int) (2.0 * fs);
        const auto measure = (int) fs;
        const auto in = ts::sine (frequency, fs, settle + measure);
        const auto out = run ({ in })[0];
        return ts::decibels (ts::rms (out.data() + settle, measure) / ts::rms (in.data() + settle, measure));
    }
};

TEST_F (MonoBassHpfFixture, HighPassIsThreeDecibelsDownAtTheCutoffAndFallsWithItsOrder)
{
    struct Case
    {
        int slope;
        float cutoff;
    };

    for (const auto c : { Case { 0, 30.0f }, Case { 1, 30.0f }, Case { 2, 50.0f }, Case { 3, 30.0f } })
    {
        SCOPED_TRACE (c.slope);
        parameters.set ("out_hpf", c.cutoff);
        parameters.set ("out_hpf_slope", (float) c.slope);
        prepare (1);

        // A Butterworth filter of any order has half its power at the cutoff: 10·log10(0.5) =
        // -3.0103 dB.
        EXPECT_NEAR (steadyStateGainDb (c.cutoff), -3.0103, 0.02);

        // An octave below, a Butterworth of order N is down by 10·log10(1 + 4^N).
        stage.reset();
        // For order 4 the formula gives 10·log10(257), about 24.1 dB down.
        const auto order = MonoBassHpf::orderForSlope (c.slope);
        EXPECT_NEAR (steadyStateGainDb (c.cutoff * 0.5), -10.0 * std::log10 (1.0 + std::pow (4.0, order)), 0.3);
    }
}

TEST_F (MonoBassHpfFixture, CutoffsBelowFiveHertzPassTheInputBitForBit)
{
    const auto noise = ts::noise (4096, 0.8f, 7);

    for (const auto cutoff : { 0.0f, 3.0f, 4.9f })
    {
        SCOPED_TRACE (cutoff);
        parameters.set ("out_hpf", cutoff);
        parameters.set ("out_hpf_slope", 3.0f);
        prepare();
        const auto out = run ({ noise, noise });
        // Compares bytes instead of using a tolerance: a filter that still ran with a gain close
        // to 1 would change the lowest bits and fail here.
        EXPECT_EQ (std::memcmp (out[0].data(), noise.data(), noise.size() * sizeof (float)), 0);
        EXPECT_EQ (std::memcmp (out[1].data(), noise.data(), noise.size() * sizeof (float)), 0);
    }

    // Fading out from an active filter ends bit-exact too, once the 20 ms fade is over.
    parameters.set ("out_hpf", 40.0f);
    prepare();
    run ({ noise, noise });
    // No prepare follows this change, so the running stage has to fade the filter out by itself.
    parameters.set ("out_hpf", 0.0f);
    const auto out = run ({ noise, noise });
    // 0.03 · 44100 = 1323 samples, against 882 for the 20 ms fade. The 2773 samples left of the
    // 4096 must match exactly.
    const auto fadeEnd = (size_t) (0.03 * fs);
    EXPECT_EQ (std::memcmp (out[0].data() + fadeEnd, noise.data() + fadeEnd, (noise.size() - fadeEnd) * sizeof (float)), 0);
}

TEST_F (MonoBassHpfFixture, SlopeChangeCrossfadesWithoutSteps)
{
    // A 200 Hz sine above a 50 Hz cutoff: both slopes pass it, with different phase, so a hard
    // switch would jump while a crossfade stays within the sine's own slew plus the fade's share.
    constexpr float amplitude = 0.5f;
    constexpr double frequency = 200.0;
    parameters.set ("out_hpf", 50.0f);
    parameters.set ("out_hpf_slope", 0.0f);
    prepare (1);

    const auto total = (int) (0.6 * fs);
    const auto in = ts::sine (frequency, fs, total, amplitude);
    std::vector<float> out;

    juce::AudioBuffer<float> buffer (1, blockSize);
    for (int start = 0; start < total; start += blockSize)
    {
        // The first block starting at or after sample 13230 starts at 13312. Later blocks set the
        // same value again, so the stage sees one change.
        if (start >= (int) (0.3 * fs))
            parameters.set ("out_hpf_slope", 3.0f);

        const auto n = std::min (blockSize, total - start);
        std::copy_n (in.data() + start, n, buffer.getWritePointer (0));
        stage.process (buffer, n);
        out.insert (out.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + n);
    }

    // The steepest step of the sine itself is 2π · 200 / 44100 · 0.5, about 0.0142 per sample; the
    // factor 1.1 adds a margin.
    const auto slew = 2.0 * std::numbers::pi * frequency / fs * amplitude * 1.1;
    // Two signals of this amplitude differ by at most 2 · 0.5. Spread over the roughly 1764
    // samples of the 40 ms crossfade, that adds about 0.0006 per sample.
    const auto fadeShare = 2.0 * amplitude * 1.1 / std::floor (0.04 * fs);
    double largestStep = 0.0;
    // Starts at 0.2 s to leave out the filter's start-up transient, yet well before the slope
    // changes at about 0.3 s.
    for (size_t i = (size_t) (0.2 * fs); i < out.size(); ++i)
        largestStep = std::max (largestStep, (double) std::abs (out[i] - out[i - 1]));

    EXPECT_LE (largestStep, slew + fadeShare);
}

TEST_F (MonoBassHpfFixture, SlopeRequestedDuringACrossfadeIsTakenAfterIt)
{
    parameters.set ("out_hpf", 30.0f);
    parameters.set ("out_hpf_slope", 0.0f);
    prepare (1);

    juce::AudioBuffer<float> silence (1, blockSize);
    silence.clear();
    parameters.set ("out_hpf_slope", 3.0f);
    stage.process (silence, blockSize); // starts the 40 ms crossfade to 96 dB/oct
    // Arrives 256 samples into a crossfade of about 1764, so the stage has to keep this request
    // until the running fade is over.
    parameters.set ("out_hpf_slope", 1.0f);

    // An octave below the cutoff the final response must be the 24 dB/oct one.
    EXPECT_NEAR (steadyStateGainDb (15.0), -10.0 * std::log10 (1.0 + std::pow (4.0, 4)), 0.3);
}

TEST_F (MonoBassHpfFixture, MonoBassSumsOnlyTheLowsAndOffLeavesStereoUntouched)
{
    constexpr float monoHz = 100.0f;

    // Right is left inverted, so the input is pure side signal with no mid. The side level of the
    // output relative to left is then the gain of the side path, and whatever appears in the mid
    // is an error.
    const auto sideGainDb = [&] (double frequency)
    {
        const auto n = (int) (2.0 * fs);
        auto left = ts::sine (frequency, fs, n, 0.5f);
        auto right = left;
        for (auto& v : right)
            v = -v;

        const auto out = run ({ left, right });
        std::vector<float> side (out[0].size()), mid (out[0].size());
        for (size_t i = 0; i < side.size(); ++i)
        {
            side[i] = 0.5f * (out[0][i] - out[1][i]);
            mid[i] = 0.5f * (out[0][i] + out[1][i]);
        }

        const auto settle = (int) fs;
        EXPECT_LT (ts::rms (mid.data() + settle, n - settle), 1.0e-6); // the mid is never touched
        return ts::decibels (ts::rms (side.data() + settle, n - settle) / ts::rms (left.data() + settle, n - settle));
    };

    // The side signal keeps only what the one-pole low part leaves: |1 - k / (1 - (1 - k)·z⁻¹)|.
    const auto k = 1.0 - std::exp (-2.0 * std::numbers::pi * monoHz / fs);
    const auto expectedSideDb = [k] (double frequency)
    {
        // z⁻¹ is a unit vector turned by the phase of one sample. At 0 Hz it equals 1 and the
        // response is 1 - k / k = 0, so the side vanishes; far above the corner the low part is
        // small and the side passes.
        const auto zInv = std::polar (1.0, -2.0 * std::numbers::pi * frequency / fs);
        return ts::decibels (std::abs (1.0 - k / (1.0 - (1.0 - k) * zInv)));
    };

    parameters.set ("out_mono_freq", monoHz);
    prepare();
    for (const auto frequency : { monoHz / 10.0, monoHz * 10.0 })
    {
        SCOPED_TRACE (frequency);
        // Clears the state left by the previous frequency, so each measurement starts from rest.
        stage.reset();
        EXPECT_NEAR (sideGainDb (frequency), expectedSideDb (frequency), 0.05);
    }
    // These two limits check the reference formula rather than the stage: it gives about -20.1 dB
    // at 10 Hz and -0.1 dB at 1000 Hz.
    EXPECT_LT (expectedSideDb (monoHz / 10.0), -19.0); // a decade below: nearly mono
    EXPECT_GT (expectedSideDb (monoHz * 10.0), -0.2);  // a decade above: stereo kept

    for (const auto off : { 0.0f, 19.9f })
    {
        SCOPED_TRACE (off);
        parameters.set ("out_mono_freq", off);
        prepare();
        // Different seeds give unrelated channels, so a trace of one leaking into the other would
        // break the comparison.
        const auto left = ts::noise (8192, 0.7f, 1);
        const auto right = ts::noise (8192, 0.7f, 2);
        const auto out = run ({ left, right });
        EXPECT_EQ (std::memcmp (out[0].data(), left.data(), left.size() * sizeof (float)), 0);
        EXPECT_EQ (std::memcmp (out[1].data(), right.data(), right.size() * sizeof (float)), 0);
    }
}

TEST_F (MonoBassHpfFixture, ProcessingNeverAllocates)
{
    parameters.set ("out_mono_freq", 120.0f);
    parameters.set ("out_hpf", 20.0f);
    prepare();

    juce::AudioBuffer<float> buffer (2, blockSize);
    const auto noise = ts::noise (blockSize, 0.5f, 3);

    // Created after the set-up, so prepare, the buffer and the noise are not counted. The
    // parameter changes in the loop are inside the counted scope and must not allocate either.
    ScopedAllocationCounter allocations;
    for (int block = 0; block < 200; ++block)
    {
        // The changes lie 20 blocks apart, which is 5120 samples or about 116 ms. That is longer
        // than the 40 ms slope crossfade.
        if (block == 20)
            parameters.set ("out_hpf", 45.0f);
        if (block == 40)
            parameters.set ("out_hpf_slope", 2.0f);
        if (block == 60)
            parameters.set ("out_mono_freq", 250.0f);

        for (int c = 0; c < 2; ++c)
            buffer.copyFrom (c, 0, noise.data(), blockSize);
        stage.process (buffer, blockSize);
    }

    EXPECT_EQ (allocations.count(), 0u);
    EXPECT_EQ (allocations.lockCount(), 0u);
}
} // namespace
