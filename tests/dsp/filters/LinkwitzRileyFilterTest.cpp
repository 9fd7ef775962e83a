/*
 * Runs the project's Linkwitz-Riley filter next to juce::dsp::LinkwitzRileyFilter and demands the
 * same float bits, so even a different order of arithmetic fails. Both filters get the same type,
 * spec, cutoffs and input, taken from one table of cases. One test works on whole blocks and moves
 * the cutoff between them; the other works sample by sample and sets a new cutoff before each one.
 */
#include "dsp/filters/LinkwitzRileyFilter.h"

#include "tests/support/BlockComparison.h"

#include <gtest/gtest.h>

#include <vector>

namespace vandrelith::dsp::filters
{
namespace
{
using Type = LinkwitzRileyFilter::Type;
using bit_identity::decayingNoise;
using bit_identity::sameBits;

struct Case
{
    const char* name;
    Type type;
    double sampleRate;
    int channels;      // prepared
    int usedChannels;  // processed per block (fewer than prepared still snaps every state)
    std::vector<float> cutoffs; // one per block, cycled: the cutoff moves between blocks
};

const std::vector<Case> cases {
    { "low-pass, stereo, fixed", Type::lowpass, 44100.0, 2, 2, { 70.0f } },
    { "high-pass, stereo, moving", Type::highpass, 44100.0, 2, 2, { 300.0f, 310.5f, 1200.0f, 41.0f } },
    { "all-pass, mono, moving", Type::allpass, 48000.0, 1, 1, { 25.0f, 80.0f, 19000.0f } },
    { "low-pass, three channels, moving", Type::lowpass, 96000.0, 3, 3, { 60.0f, 9000.0f } },
    { "all-pass, one of two channels", Type::allpass, 44100.0, 2, 1, { 150.0f, 151.0f } },
    { "high-pass, one of two channels", Type::highpass, 22050.0, 2, 1, { 20.0f, 10000.0f } },
};

// Leaves the cutoff to the caller: the per-sample test sets it before its first sample.
void prepareBoth (const Case& c, juce::dsp::LinkwitzRileyFilter<float>& framework, LinkwitzRileyFilter& ours)
{
    const juce::dsp::ProcessSpec spec { c.sampleRate, 512, (juce::uint32) c.channels };
    framework.setType (c.type);
    ours.setType (c.type);
    framework.prepare (spec);
    ours.prepare (spec);
}
} // namespace

TEST (LinkwitzRileyFilterTest, blockOutputEqualsTheFrameworkFilterBitForBit)
{
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        juce::dsp::LinkwitzRileyFilter<float> framework;
        LinkwitzRileyFilter ours;
        prepareBoth (c, framework, ours);
        bit_identity::expectSameBlockOutput (framework, ours, c.usedChannels, 11u, [&] (size_t block)
        {
            // Wraps around the list: with three cutoffs, block 4 takes index 4 % 3 = 1, which is
            // 80 Hz in the mono all-pass case.
            const auto cutoff = c.cutoffs[block % c.cutoffs.size()];
            framework.setCutoffFrequency (cutoff);
            ours.setCutoffFrequency (cutoff);
        });
    }
}

TEST (LinkwitzRileyFilterTest, perSampleOutputFollowingACutoffThatMovesEverySampleEqualsTheFrameworkFilter)
{
    constexpr int numSamples = 8000;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        juce::dsp::LinkwitzRileyFilter<float> framework;
        LinkwitzRileyFilter ours;
        prepareBoth (c, framework, ours);
        const auto input = decayingNoise (numSamples, 5u);

        for (int i = 0; i < numSamples; ++i)
        {
            // A sweep such as the pitch-following stages make, with a jump now and then.
            const auto cutoff = (float) (40.0 + 30.0 * std::sin (0.003 * i) + (i % 997 == 0 ? 500.0 : 0.0));
            // The sweep runs between 10 and 70 Hz. At i = 0, 997, 1994 and so on, 500 Hz is added
            // for a single sample, so the coefficients jump up and back on neighbouring samples.
            framework.setCutoffFrequency (cutoff);
            ours.setCutoffFrequency (cutoff);

            for (int ch = 0; ch < c.usedChannels; ++ch)
            {
                // Each channel gets its own level, so filter states swapped between channels would
                // show up as a difference.
                const auto x = input[(size_t) i] * (float) (ch + 1);
                const auto expected = framework.processSample (ch, x);
                // Even samples go through processSample, odd ones through processSampleAs with the
                // case's type as template argument. They alternate on one object, so both entry
                // points must advance the same state.
                const auto actual = (i % 2 == 0) ? ours.processSample (ch, x)
                                  : c.type == Type::lowpass  ? ours.processSampleAs<Type::lowpass> (ch, x)
                                  : c.type == Type::highpass ? ours.processSampleAs<Type::highpass> (ch, x)
                                                             : ours.processSampleAs<Type::allpass> (ch, x);
                ASSERT_TRUE (sameBits (expected, actual)) << "channel " << ch << ", sample " << i;
            }
        }
    }
}
} // namespace vandrelith::dsp::filters
