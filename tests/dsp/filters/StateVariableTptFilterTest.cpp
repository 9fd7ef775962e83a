/*
 * Holds the project's state-variable filter to bit-for-bit equality with
 * juce::dsp::StateVariableTPTFilter. Both are prepared and adjusted by the same calls with the
 * same values, so a mismatch points to the arithmetic or the state handling. The block test cycles
 * through the settings of each case, changing them between blocks. The sample test takes the
 * resonance from the first setting and sweeps the cutoff at every sample.
 */
#include "dsp/filters/StateVariableTptFilter.h"

#include "tests/support/BlockComparison.h"

#include <gtest/gtest.h>

#include <vector>

namespace vandrelith::dsp::filters
{
namespace
{
using SvfType = StateVariableTptFilter::Type;
using bit_identity::decayingNoise;
using bit_identity::sameBits;

struct Setting
{
    // A resonance of 0.70710678 is 1/√2, which gives the Butterworth response without a peak at
    // the cutoff; larger values raise a peak there.
    float cutoff, resonance;
};

struct SvfCase
{
    const char* name;
    SvfType type;
    double sampleRate;
    int channels;     // prepared
    int usedChannels; // processed per block (fewer than prepared still snaps every state)
    std::vector<Setting> settings; // one per block, cycled
};

// The band-pass case keeps 300 Hz while the resonance goes from 0.5 to 4, so a change of resonance
// alone has to take effect too.
const std::vector<SvfCase> svfCases {
    { "high-pass, stereo, fixed", SvfType::highpass, 44100.0, 2, 2, { { 20.0f, 0.70710678f } } },
    { "low-pass, stereo, moving", SvfType::lowpass, 44100.0, 2, 2, { { 19000.0f, 0.70710678f }, { 120.0f, 0.70710678f }, { 900.5f, 0.70710678f } } },
    { "band-pass, mono, resonance moving", SvfType::bandpass, 48000.0, 1, 1, { { 300.0f, 0.5f }, { 300.0f, 4.0f }, { 2000.0f, 10.0f } } },
    { "high-pass, one of two channels", SvfType::highpass, 96000.0, 2, 1, { { 40.0f, 0.707f }, { 4000.0f, 1.2f } } },
    { "low-pass, three channels", SvfType::lowpass, 22050.0, 3, 3, { { 60.0f, 0.9f }, { 10000.0f, 0.3f } } },
};

// Sets both values on every call, even where one stays the same, and in the same order on each
// filter.
void apply (const Setting& s, juce::dsp::StateVariableTPTFilter<float>& framework, StateVariableTptFilter& ours)
{
    framework.setCutoffFrequency (s.cutoff);
    framework.setResonance (s.resonance);
    ours.setCutoffFrequency (s.cutoff);
    ours.setResonance (s.resonance);
}

void prepareBothSvf (const SvfCase& c, juce::dsp::StateVariableTPTFilter<float>& framework, StateVariableTptFilter& ours)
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
    for (const auto& c : svfCases)
    {
        SCOPED_TRACE (c.name);
        juce::dsp::StateVariableTPTFilter<float> framework;
        StateVariableTptFilter ours;
        prepareBothSvf (c, framework, ours);
        bit_identity::expectSameBlockOutput (framework, ours, c.usedChannels, 21u, [&] (size_t block)
        {
            // The index wraps: with three settings, block 3 returns to the first one.
            apply (c.settings[block % c.settings.size()], framework, ours);
        });
    }
}

TEST (StateVariableTptFilterTest, perSampleOutputWithACutoffMovingEverySampleEqualsTheFrameworkFilter)
{
    constexpr int numSamples = 8000;

    for (const auto& c : svfCases)
    {
        SCOPED_TRACE (c.name);
        juce::dsp::StateVariableTPTFilter<float> framework;
        StateVariableTptFilter ours;
        prepareBothSvf (c, framework, ours);
        const auto input = decayingNoise (numSamples, 9u);

        for (int i = 0; i < numSamples; ++i)
        {
            // The cutoff swings between 50 and 350 Hz, one sweep taking about 3142 samples, so the
            // 8000 samples hold roughly two and a half sweeps.
            apply ({ (float) (200.0 + 150.0 * std::sin (0.002 * i)), c.settings[0].resonance }, framework, ours);
            for (int ch = 0; ch < c.usedChannels; ++ch)
            {
                const auto x = input[(size_t) i] * (float) (ch + 1);
                // Each filter advances exactly once per channel and sample inside the assertion. A
                // further processSample call, say for a message, would push its state ahead of the
                // other's.
                ASSERT_TRUE (sameBits (framework.processSample (ch, x), ours.processSample (ch, x))) << "channel " << ch << ", sample " << i;
            }
        }
    }
}
} // namespace vandrelith::dsp::filters
