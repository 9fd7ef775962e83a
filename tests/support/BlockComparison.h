#pragma once

#include "tests/support/BitIdentity.h"

#include <gtest/gtest.h>
#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <vector>

namespace bit_identity
{
/** Runs a framework stage and its rewrite over the same decaying noise in blocks of changing size
    (one sample and empty blocks among them), calls beforeBlock (blockIndex) ahead of each block so a
    test can move settings, resets both after the fourth block, and expects every output sample of
    the first numChannels channels to carry the same bits. */
template <typename Framework, typename Ours, typename BeforeBlock>
void expectSameBlockOutput (Framework& framework, Ours& ours, int numChannels, unsigned seed, BeforeBlock&& beforeBlock)
{
    const std::vector<int> blockSizes { 512, 1, 64, 0, 300, 7 };
    constexpr int numSamples = 20000;

    std::vector<std::vector<float>> expected, actual;
    for (int ch = 0; ch < numChannels; ++ch)
    {
        expected.push_back (decayingNoise (numSamples, seed + (unsigned) ch));
        actual.push_back (expected.back());
    }

    size_t block = 0;
    for (int start = 0; start < numSamples; ++block)
    {
        const auto n = std::min (blockSizes[block % blockSizes.size()], numSamples - start);
        beforeBlock (block);

        std::vector<float*> expectedChannels, actualChannels;
        for (int ch = 0; ch < numChannels; ++ch)
        {
            expectedChannels.push_back (expected[(size_t) ch].data() + start);
            actualChannels.push_back (actual[(size_t) ch].data() + start);
        }
        juce::dsp::AudioBlock<float> expectedBlock (expectedChannels.data(), (size_t) numChannels, (size_t) n);
        framework.process (juce::dsp::ProcessContextReplacing<float> (expectedBlock));
        ours.process (juce::dsp::AudioBlock<float> (actualChannels.data(), (size_t) numChannels, (size_t) n));
        start += n;

        if (block == 3)
        {
            framework.reset();
            ours.reset();
        }
    }

    for (int ch = 0; ch < numChannels; ++ch)
        for (int i = 0; i < numSamples; ++i)
            ASSERT_TRUE (sameBits (expected[(size_t) ch][(size_t) i], actual[(size_t) ch][(size_t) i]))
                << "channel " << ch << ", sample " << i << ": " << expected[(size_t) ch][(size_t) i]
                << " != " << actual[(size_t) ch][(size_t) i];
}
} // namespace bit_identity
