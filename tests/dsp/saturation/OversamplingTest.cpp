/*
 * Feeds the same noise to the JUCE oversampler and to the project's own one and requires identical
 * bits at the output. Both work in place on separate copies, with the same block lengths, the same
 * nonlinear step at the high rate and a reset at the same point. The copies are compared after the
 * whole run, so a difference in carried-over filter state shows up too.
 */
#include "dsp/saturation/Oversampling.h"

#include "tests/support/BitIdentity.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace vandrelith::dsp::saturation
{
namespace
{
using Framework = juce::dsp::Oversampling<float>;

struct Case
{
    const char* name;
    // Exponent of the factor: order 3 means 2^3 = 8 times the sample rate.
    int order;
    int channels;     // prepared
    int usedChannels; // in the blocks passed up and down
    bool upAndDownOnly;
};

/** Something nonlinear to do at the high rate, so that the way down sees new content. */
void shape (juce::dsp::AudioBlock<float> block) noexcept
{
    // The block is a view, so this writes straight into the oversampler's own high-rate buffer,
    // which the way down then reads.
    for (size_t c = 0; c < block.getNumChannels(); ++c)
        for (size_t i = 0; i < block.getNumSamples(); ++i)
            block.getChannelPointer (c)[i] = std::tanh (3.0f * block.getChannelPointer (c)[i]);
}
} // namespace

TEST (Oversampling, equalsTheFrameworkOversamplerBitForBit)
{
    const std::vector<Case> cases {
        { "factor 1, stereo", 0, 2, 2, false },
        { "factor 2, stereo", 1, 2, 2, false },
        { "factor 4, stereo", 2, 2, 2, false },
        { "factor 8, three channels", 3, 3, 3, false },
        { "factor 2, mono", 1, 1, 1, false },
        { "factor 4, one of two channels", 2, 2, 1, false },
        { "factor 4, up and straight down", 2, 2, 2, true },
        { "factor 2, up and straight down, mono", 1, 1, 1, true },
    };
    // One cycle adds up to 884 samples. Nine cycles give 7956, and the last block is cut to the
    // remaining 44. The empty block does not advance start, but the block index still moves on, so
    // the loop ends.
    const std::vector<int> blockSizes { 512, 1, 300, 64, 0, 7 };
    constexpr int maximumBlock = 512;
    constexpr int numSamples = 8000;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Framework framework ((size_t) c.channels, (size_t) c.order, Framework::filterHalfBandPolyphaseIIR, true, false);
        Oversampling ours (c.channels, c.order);
        framework.initProcessing (maximumBlock);
        ours.initProcessing (maximumBlock);
        EXPECT_EQ (framework.getLatencyInSamples(), ours.getLatencyInSamples());
        EXPECT_EQ ((int) framework.getOversamplingFactor(), ours.getFactor());

        std::vector<std::vector<float>> expected, actual;
        for (int ch = 0; ch < c.usedChannels; ++ch)
        {
            // A seed per channel keeps the channels different, so mixing them up would be noticed.
            expected.push_back (bit_identity::decayingNoise (numSamples, 40u + (unsigned) ch));
            actual.push_back (expected.back());
        }

        size_t block = 0;
        for (int start = 0; start < numSamples; ++block)
        {
            const auto n = std::min (blockSizes[block % blockSizes.size()], numSamples - start);
            // The blocks keep a pointer to these arrays, which therefore have to outlive them.
            std::vector<float*> expectedChannels, actualChannels;
            for (int ch = 0; ch < c.usedChannels; ++ch)
            {
                expectedChannels.push_back (expected[(size_t) ch].data() + start);
                actualChannels.push_back (actual[(size_t) ch].data() + start);
            }
            juce::dsp::AudioBlock<float> expectedBlock (expectedChannels.data(), (size_t) c.usedChannels, (size_t) n);
            juce::dsp::AudioBlock<float> actualBlock (actualChannels.data(), (size_t) c.usedChannels, (size_t) n);

            if (c.upAndDownOnly)
            {
                // Just the project's class gets the empty block in this mode, and it must come out
                // of it in the same state as a framework object that was not called.
                if (n > 0)
                {
                    framework.processSamplesUp (expectedBlock);
                    framework.processSamplesDown (expectedBlock);
                }
                ours.processUpAndDown (actualBlock);
            }
            else
            {
                shape (framework.processSamplesUp (expectedBlock));
                shape (ours.processSamplesUp (actualBlock));
                framework.processSamplesDown (expectedBlock);
                ours.processSamplesDown (actualBlock);
            }
            start += n;

            // Index 4 is the empty block, so both are reset after 512 + 1 + 300 + 64 = 877
            // samples, with their filters full of signal.
            if (block == 4)
            {
                framework.reset();
                ours.reset();
            }
        }

        for (int ch = 0; ch < c.usedChannels; ++ch)
            for (int i = 0; i < numSamples; ++i)
                ASSERT_TRUE (bit_identity::sameBits (expected[(size_t) ch][(size_t) i], actual[(size_t) ch][(size_t) i]))
                    << "channel " << ch << ", sample " << i << ": " << expected[(size_t) ch][(size_t) i] << " != "
                    << actual[(size_t) ch][(size_t) i];
    }
}
} // namespace vandrelith::dsp::saturation
