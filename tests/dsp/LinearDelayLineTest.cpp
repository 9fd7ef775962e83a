/*
 * Feeds the same noise through the framework's linear delay line and LinearDelayLine and demands
 * identical output. The framework runs sample by sample and serves as the reference, while ours
 * runs through process() or its own push and pop as the case asks. Both lines work in place on
 * separate copies, with delay changes and a reset at the same points, so the first differing
 * sample shows where their states part.
 */
#include "dsp/LinearDelayLine.h"

#include "tests/support/BitIdentity.h"

#include <gtest/gtest.h>

#include <vector>

namespace vandrelith::dsp
{
namespace
{
using Framework = juce::dsp::DelayLine<float, juce::dsp::DelayLineInterpolationTypes::Linear>;

struct Case
{
    const char* name;
    int maximumDelay;
    int channels;
    std::vector<float> delays; // one per block, cycled: the delay moves between blocks
    bool blockCall;            // process() rather than pushSample and popSample
};
} // namespace

TEST (LinearDelayLine, equalsTheFrameworkDelayLineBitForBit)
{
    const std::vector<Case> cases {
        { "no delay, stereo, block call", 64, 2, { 0.0f }, true },
        { "whole-sample delay at the maximum", 100, 1, { 100.0f }, true },
        { "fractional delays moving, stereo", 300, 2, { 12.25f, 299.5f, 0.75f, 150.0f }, true },
        { "fractional delays, push and pop", 300, 2, { 3.5f, 77.125f }, false },
        { "tiny line (four samples) and a delay beyond its maximum", 0, 1, { 2.0f, 9.0f }, true },
    };
    // Five sizes cycle against up to four delays, so sizes and delays pair up differently as the
    // run goes on. The empty block moves the block counter but not the position, and must leave
    // the line's state untouched.
    const std::vector<int> blockSizes { 512, 1, 77, 0, 300 };
    constexpr int numSamples = 6000;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Framework framework (c.maximumDelay);
        LinearDelayLine ours (c.maximumDelay);
        const juce::dsp::ProcessSpec spec { 44100.0, 512, (juce::uint32) c.channels };
        framework.prepare (spec);
        ours.prepare (spec);
        EXPECT_EQ (framework.getMaximumDelayInSamples(), ours.getMaximumDelayInSamples());

        std::vector<std::vector<float>> expected, actual;
        for (int ch = 0; ch < c.channels; ++ch)
        {
            expected.push_back (bit_identity::decayingNoise (numSamples, 60u + (unsigned) ch));
            actual.push_back (expected.back());
        }

        size_t block = 0;
        for (int start = 0; start < numSamples; ++block)
        {
            const auto n = std::min (blockSizes[block % blockSizes.size()], numSamples - start);
            const auto delay = c.delays[block % c.delays.size()];
            // The reference gets a delay already limited to its range, while ours gets the raw one
            // and has to limit it itself: in the last case 9 must come back as the reported
            // maximum.
            framework.setDelay (juce::jlimit (0.0f, (float) framework.getMaximumDelayInSamples(), delay));
            ours.setDelay (delay);
            EXPECT_EQ (framework.getDelay(), ours.getDelay());

            for (int ch = 0; ch < c.channels; ++ch)
            {
                auto* e = expected[(size_t) ch].data() + start;
                auto* a = actual[(size_t) ch].data() + start;
                for (int i = 0; i < n; ++i)
                {
                    // Pushing before popping lets a delay of 0 return the sample just written.
                    framework.pushSample (ch, e[i]);
                    e[i] = framework.popSample (ch);
                }

                if (c.blockCall)
                {
                    ours.process (ch, a, n);
                }
                else
                {
                    for (int i = 0; i < n; ++i)
                    {
                        ours.pushSample (ch, a[i]);
                        a[i] = ours.popSample (ch);
                    }
                }
            }
            start += n;

            // Block 3 is the empty one, so the reset falls after 512 + 1 + 77 = 590 samples, with
            // history in both lines that must not be heard afterwards.
            if (block == 3)
            {
                framework.reset();
                ours.reset();
            }
        }

        for (int ch = 0; ch < c.channels; ++ch)
            for (int i = 0; i < numSamples; ++i)
                ASSERT_TRUE (bit_identity::sameBits (expected[(size_t) ch][(size_t) i], actual[(size_t) ch][(size_t) i]))
                    << "channel " << ch << ", sample " << i;
    }
}
} // namespace vandrelith::dsp
