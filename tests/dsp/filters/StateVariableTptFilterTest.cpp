#include "dsp/filters/StateVariableTptFilter.h"

#include "tests/support/BitIdentity.h"

#include <gtest/gtest.h>

#include <vector>

namespace vandrelith::dsp::filters
{
namespace
{
using Type = StateVariableTptFilter::Type;
using bit_identity::decayingNoise;
using bit_identity::sameBits;

struct Setting
{
    float cutoff, resonance;
};

struct Case
{
    const char* name;
    Type type;
    double sampleRate;
    int channels;     // prepared
    int usedChannels; // processed per block (fewer than prepared still snaps every state)
    std::vector<Setting> settings; // one per block, cycled
};

const std::vector<Case> cases {
    { "high-pass, stereo, fixed", Type::highpass, 44100.0, 2, 2, { { 20.0f, 0.70710678f } } },
    { "low-pass, stereo, moving", Type::lowpass, 44100.0, 2, 2, { { 19000.0f, 0.70710678f }, { 120.0f, 0.70710678f }, { 900.5f, 0.70710678f } } },
    { "band-pass, mono, resonance moving", Type::bandpass, 48000.0, 1, 1, { { 300.0f, 0.5f }, { 300.0f, 4.0f }, { 2000.0f, 10.0f } } },
    { "high-pass, one of two channels", Type::highpass, 96000.0, 2, 1, { { 40.0f, 0.707f }, { 4000.0f, 1.2f } } },
    { "low-pass, three channels", Type::lowpass, 22050.0, 3, 3, { { 60.0f, 0.9f }, { 10000.0f, 0.3f } } },
};

void apply (const Setting& s, juce::dsp::StateVariableTPTFilter<float>& framework, StateVariableTptFilter& ours)
{
    framework.setCutoffFrequency (s.cutoff);
    framework.setResonance (s.resonance);
    ours.setCutoffFrequency (s.cutoff);
    ours.setResonance (s.resonance);
}

void prepareBoth (const Case& c, juce::dsp::StateVariableTPTFilter<float>& framework, StateVariableTptFilter& ours)
{
    const juce::dsp::ProcessSpec spec { c.sampleRate, 512, (juce::uint32) c.channels };
    framework.setType (c.type);
    ours.setType (c.type);
    framework.prepare (spec);
    ours.prepare (spec);
}
} // namespace

TEST (StateVariableTptFilterTest, blockOutputEqualsTheFrameworkFilterBitForBit)
{
    const std::vector<int> blockSizes { 512, 1, 64, 0, 300, 7 };
    constexpr int numSamples = 20000;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        juce::dsp::StateVariableTPTFilter<float> framework;
        StateVariableTptFilter ours;
        prepareBoth (c, framework, ours);

        std::vector<std::vector<float>> expected, actual;
        for (int ch = 0; ch < c.usedChannels; ++ch)
        {
            expected.push_back (decayingNoise (numSamples, 21u + (unsigned) ch));
            actual.push_back (expected.back());
        }

        size_t block = 0;
        for (int start = 0; start < numSamples; ++block)
        {
            const auto n = std::min (blockSizes[block % blockSizes.size()], numSamples - start);
            apply (c.settings[block % c.settings.size()], framework, ours);

            std::vector<float*> expectedChannels, actualChannels;
            for (int ch = 0; ch < c.usedChannels; ++ch)
            {
                expectedChannels.push_back (expected[(size_t) ch].data() + start);
                actualChannels.push_back (actual[(size_t) ch].data() + start);
            }
            juce::dsp::AudioBlock<float> expectedBlock (expectedChannels.data(), (size_t) c.usedChannels, (size_t) n);
            framework.process (juce::dsp::ProcessContextReplacing<float> (expectedBlock));
            ours.process (juce::dsp::AudioBlock<float> (actualChannels.data(), (size_t) c.usedChannels, (size_t) n));
            start += n;

            if (block == 3)
            {
                framework.reset();
                ours.reset();
            }
        }

        for (int ch = 0; ch < c.usedChannels; ++ch)
            for (int i = 0; i < numSamples; ++i)
                ASSERT_TRUE (sameBits (expected[(size_t) ch][(size_t) i], actual[(size_t) ch][(size_t) i]))
                    << "channel " << ch << ", sample " << i;
    }
}

TEST (StateVariableTptFilterTest, perSampleOutputWithACutoffMovingEverySampleEqualsTheFrameworkFilter)
{
    constexpr int numSamples = 8000;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        juce::dsp::StateVariableTPTFilter<float> framework;
        StateVariableTptFilter ours;
        prepareBoth (c, framework, ours);
        const auto input = decayingNoise (numSamples, 9u);

        for (int i = 0; i < numSamples; ++i)
        {
            apply ({ (float) (200.0 + 150.0 * std::sin (0.002 * i)), c.settings[0].resonance }, framework, ours);
            for (int ch = 0; ch < c.usedChannels; ++ch)
            {
                const auto x = input[(size_t) i] * (float) (ch + 1);
                ASSERT_TRUE (sameBits (framework.processSample (ch, x), ours.processSample (ch, x))) << "channel " << ch << ", sample " << i;
            }
        }
    }
}
} // namespace vandrelith::dsp::filters
