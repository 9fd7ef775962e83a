/*
 * Checks the gain ramp by feeding it buffers of ones, so each output sample is the gain itself. A
 * request only arms the fade; the later process calls move it along, and a fade-out holds zero
 * until a fade-in is requested. The tests cover both ramps, requests made at rest, midway or in
 * silence, independence from block size, and freedom from allocations and locks.
 */
#include "processor/PresetSwitchFade.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <vector>

using vandrelith::PresetSwitchFade;

namespace
{
/** Runs the fade over ones in blocks of the given size and returns the gain of every sample. */
std::vector<float> gains (PresetSwitchFade& fade, int samples, double sampleRate, int samplesPerBlock = 64)
{
    std::vector<float> result;
    juce::AudioBuffer<float> buffer (2, samplesPerBlock);
    for (int done = 0; done < samples; done += samplesPerBlock)
    {
        // The last block may be shorter: 580 samples in blocks of 37 make 15 full blocks and one
        // of 25.
        const auto n = std::min (samplesPerBlock, samples - done);
        // Processing scales the buffer in place, so it is refilled with ones each time; otherwise
        // gains would multiply from block to block.
        for (int c = 0; c < 2; ++c)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (c), 1.0f, samplesPerBlock);
        fade.process (buffer, n, sampleRate);
        for (int i = 0; i < n; ++i)
        {
            EXPECT_EQ (buffer.getSample (0, i), buffer.getSample (1, i));
            result.push_back (buffer.getSample (0, i));
        }
    }
    return result;
}
} // namespace

TEST (PresetSwitchFade, fadesOutAndBackInLinearlyOverTenMilliseconds)
{
    struct Case { double sampleRate; int length; };
    // The last two rates pin the lower bound: 10 ms at 20 Hz is 0.2 samples, yet the length is
    // still 1, as it is for a rate of zero.
    const Case cases[] = { { 48000.0, 480 }, { 44100.0, 441 }, { 96000.0, 960 }, { 0.0, 1 }, { 20.0, 1 } };

    for (const auto& c : cases)
    {
        EXPECT_EQ (PresetSwitchFade::fadeLengthSamples (c.sampleRate), c.length);

        PresetSwitchFade fade;
        fade.requestFadeOut();
        EXPECT_FALSE (fade.hasFadeStarted());

        const auto out = gains (fade, c.length + 100, c.sampleRate, 37);
        EXPECT_TRUE (fade.hasFadeStarted());
        EXPECT_TRUE (fade.isSilent());
        // With length 480 the first sample is already down to 479/480 and sample 479 is exactly 0.
        for (int i = 0; i < c.length; ++i)
            ASSERT_NEAR (out[(size_t) i], (float) (c.length - 1 - i) / (float) c.length, 1.0e-4f) << c.sampleRate << " sample " << i;
        for (size_t i = (size_t) c.length; i < out.size(); ++i)
            ASSERT_EQ (out[i], 0.0f);

        fade.requestFadeIn();
        const auto in = gains (fade, c.length + 100, c.sampleRate, 37);
        for (int i = 0; i < c.length - 1; ++i)
            ASSERT_NEAR (in[(size_t) i], (float) (i + 1) / (float) c.length, 1.0e-4f) << c.sampleRate << " sample " << i;
        // Back at unity the samples are left exactly as they were.
        for (size_t i = (size_t) c.length - 1; i < in.size(); ++i)
            ASSERT_EQ (in[i], 1.0f);
    }
}

TEST (PresetSwitchFade, aFadeInAskedForAtRestChangesNothing)
{
    PresetSwitchFade fade;
    fade.requestFadeIn();
    for (const auto g : gains (fade, 1000, 48000.0))
        ASSERT_EQ (g, 1.0f);
}

TEST (PresetSwitchFade, aFadeInAskedForMidwayThroughTheFadeOutReturnsToUnity)
{
    // The no-audio fallback may apply the tree just as the audio thread starts fading: the output
    // must come back, never stay silent.
    PresetSwitchFade fade;
    fade.requestFadeOut();
    // After 100 of 480 samples the gain is 380/480, about 0.79, so the fade is clearly under way
    // but not silent.
    const auto out = gains (fade, 100, 48000.0);
    const auto reached = out.back();
    EXPECT_GT (reached, 0.7f);
    EXPECT_FALSE (fade.isSilent());

    fade.requestFadeIn();
    const auto in = gains (fade, 1000, 48000.0);
    for (size_t i = 1; i < in.size(); ++i)
        ASSERT_GE (in[i], in[i - 1]);
    EXPECT_GE (in.front(), reached);
    EXPECT_EQ (in.back(), 1.0f);
}

TEST (PresetSwitchFade, aNewRequestDuringSilenceStaysSilentUntilTheFadeIn)
{
    PresetSwitchFade fade;
    fade.requestFadeOut();
    gains (fade, 600, 48000.0);
    ASSERT_TRUE (fade.isSilent());

    fade.requestFadeOut();
    // A new request clears the silent state until a block has been processed, though the gain
    // stays at zero throughout.
    EXPECT_FALSE (fade.isSilent());
    for (const auto g : gains (fade, 200, 48000.0))
        ASSERT_EQ (g, 0.0f);
    EXPECT_TRUE (fade.isSilent());

    // Resetting skips the ramp: the very next sample is at unity.
    fade.resetToRest();
    EXPECT_FALSE (fade.isSilent());
    EXPECT_EQ (gains (fade, 10, 48000.0).front(), 1.0f);
}

TEST (PresetSwitchFade, blockSizeDoesNotChangeTheRamp)
{
    PresetSwitchFade whole, pieces;
    whole.requestFadeOut();
    pieces.requestFadeOut();
    // The comparison is exact, so the ramp must not pick up rounding differences at block
    // boundaries.
    EXPECT_EQ (gains (whole, 960, 48000.0, 960), gains (pieces, 960, 48000.0, 7));
}

TEST (PresetSwitchFade, processingAllocatesNothing)
{
    PresetSwitchFade fade;
    juce::AudioBuffer<float> buffer (2, 512);
    buffer.clear();

    // Counting starts after the buffer exists, so only the requests and processing are measured.
    // Four blocks of 512 outlast either ramp.
    ScopedAllocationCounter allocations;
    fade.requestFadeOut();
    for (int block = 0; block < 4; ++block)
        fade.process (buffer, 512, 48000.0);
    fade.requestFadeIn();
    for (int block = 0; block < 4; ++block)
        fade.process (buffer, 512, 48000.0);
    EXPECT_EQ (allocations.count(), 0u);
    EXPECT_EQ (allocations.lockCount(), 0u);
}
