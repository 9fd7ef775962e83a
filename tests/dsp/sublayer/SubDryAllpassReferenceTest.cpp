/*
 * Holds SubDryAllpass to exact bit equality with a plain reference that handles one sample at a
 * time. The reference derives two edge frequencies from a per-sample centre, runs each channel
 * through a chain of low-edge and high-edge all-pass filters, and blends the stages by smoothed
 * weights. Both objects are prepared alike and receive the same blocks, centres and settings, and
 * both carry filter and weight state from block to block, so one deviation can also show up in
 * later samples. The cases vary rate, channels, block lengths, centre movement and switching.
 */
#include "dsp/sublayer/SubDryAllpass.h"

#include "tests/support/BitIdentity.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

using vandrelith::dsp::sublayer::SubDryAllpass;

namespace
{
/** The dry all-pass as a plain sample-by-sample cascade of the framework's filters: the stage
    SubDryAllpass must match bit for bit, however it orders its work. */
class ReferenceDryAllpass
{
public:
    static constexpr int maxOrder = SubDryAllpass::maxOrder;

    void prepare (double rate, int maximumBlockSize, int numChannels)
    {
        sampleRate = rate;
        channels = numChannels < 2 ? 1 : 2;
        // One-pole smoothing with a time constant of about 10 ms; at 48 kHz the coefficient is
        // about 0.00208 per sample. The odd constant and the casts affect the last bits of the
        // result, so tidying them can break the bit comparison.
        rampCoefficient = (float) (1.0 - std::exp (-1.0 / (sampleRate * (double) 0.010000001f)));
        const juce::dsp::ProcessSpec spec { sampleRate, (juce::uint32) maximumBlockSize, (juce::uint32) channels };
        for (auto* set : { &lowEdge, &highEdge })
            for (auto& filter : *set)
            {
                filter.prepare (spec);
                filter.setType (juce::dsp::LinkwitzRileyFilterType::allpass);
            }
    }

    void process (juce::AudioBuffer<float>& buffer, std::span<const float> centreHz, const SubDryAllpass::Settings& settings)
    {
        std::array<float, maxOrder> targets {};
        // Enabled with order 3 gives the targets 1, 1, 1, 0; disabled gives four zeros.
        for (size_t k = 0; k < (size_t) maxOrder; ++k)
            targets[k] = settings.enabled && (int) k < settings.order ? 1.0f : 0.0f;
        // The first call takes the targets at once, so processing starts at full effect or fully
        // off; later changes are ramped.
        if (firstCall)
        {
            weights = targets;
            firstCall = false;
        }

        // Samples without a centre and channels beyond the prepared count are left as they came
        // in.
        const auto numSamples = (int) std::min ((size_t) buffer.getNumSamples(), centreHz.size());
        const auto used = std::min (channels, buffer.getNumChannels());
        const auto ceiling = (float) (0.45 * sampleRate);
        for (int i = 0; i < numSamples; ++i)
        {
            auto low = centreHz[(size_t) i] - settings.widthLow;
            if (low < 25.0f)
                low = 25.0f;
            else if (low > ceiling)
                low = ceiling;
            // The filters are retuned only when the edge is more than 1 Hz from the last one used,
            // so a slow glide moves in small steps. The comparison is with the edge last set, not
            // with the previous sample; otherwise a glide of 0.01 Hz per sample would never
            // retune. The start value of -1 makes the first sample set the cutoff.
            if (std::abs (low - lastLow) > 1.0f)
            {
                for (auto& filter : lowEdge)
                    filter.setCutoffFrequency (low);
                lastLow = low;
            }

            auto high = centreHz[(size_t) i] + settings.widthHigh;
            // The upper edge stays at least 1 Hz above the lower one. This test comes first, so
            // the gap takes priority over the ceiling when both would apply.
            if (high < low + 1.0f)
                high = low + 1.0f;
            else if (high > ceiling)
                high = ceiling;
            if (std::abs (high - lastHigh) > 1.0f)
            {
                for (auto& filter : highEdge)
                    filter.setCutoffFrequency (high);
                lastHigh = high;
            }

            for (size_t k = 0; k < (size_t) maxOrder; ++k)
            {
                weights[k] += (targets[k] - weights[k]) * rampCoefficient;
                // A decaying weight only approaches zero. Cutting it off below 0.0001 makes the
                // blend return the unfiltered sample exactly once the stage is switched off.
                if (! settings.enabled && weights[k] < 0.0001f)
                    weights[k] = 0.0f;
            }

            for (int c = 0; c < used; ++c)
            {
                auto& sample = buffer.getWritePointer (c)[i];
                // Two values go through the chain: turned is the fully filtered signal after each
                // stage, blended the output so far.
                auto turned = sample, blended = sample;
                for (size_t k = 0; k < (size_t) maxOrder; ++k)
                {
                    // Stages with weight 0 still filter, which keeps their state current for when
                    // the order rises. With weights 1, 1, 0, 0 blended takes the second stage's
                    // result and then holds it.
                    turned = highEdge[k].processSample (c, lowEdge[k].processSample (c, turned));
                    blended = weights[k] * turned + (1.0f - weights[k]) * blended;
                }
                sample = blended;
            }
        }
    }

private:
    std::array<juce::dsp::LinkwitzRileyFilter<float>, maxOrder> lowEdge, highEdge;
    std::array<float, maxOrder> weights {};
    float lastLow = -1.0f, lastHigh = -1.0f, rampCoefficient = 0.0f;
    double sampleRate = 48000.0;
    int channels = 1;
    bool firstCall = true;
};

struct Case
{
    const char* name;
    double sampleRate;
    int channels;
    std::vector<int> blockSizes; // cycled
    std::function<float (int)> centre;
    std::function<SubDryAllpass::Settings (int)> settingsAtBlock;
};

SubDryAllpass::Settings fixed (bool enabled, int order, float low, float high) { return { enabled, order, low, high }; }
} // namespace

TEST (SubDryAllpass, outputEqualsTheSampleBySampleCascadeOfTheFrameworkFiltersBitForBit)
{
    // Each case aims at a different path. In the jumping one, centre 30 less 10 gives 20, raised
    // to 25, while 19010 stays below the ceiling of 19845. In the switched one, eight blocks off
    // are 1424 samples, about one and a half time constants at 96 kHz, so the weights turn back in
    // mid-fade. In the last one, a 3 Hz step per sample retunes each time.
    const std::vector<Case> cases {
        { "order 1, steady centre, stereo", 44100.0, 2, { 512 }, [] (int) { return 60.0f; },
          [] (int) { return fixed (true, 1, 10.0f, 10.0f); } },
        { "order 4, gliding centre, stereo, odd blocks", 48000.0, 2, { 300, 1, 64, 65, 129 },
          [] (int i) { return (float) (70.0 + 40.0 * std::sin (0.0007 * i)); },
          [] (int) { return fixed (true, 4, 15.0f, 25.0f); } },
        { "jumping centre near the edges, mono", 44100.0, 1, { 512, 33 },
          [] (int i) { return (i / 700) % 2 == 0 ? 30.0f : 19000.0f; },
          [] (int) { return fixed (true, 3, 10.0f, 10.0f); } },
        { "switched off and on, order changes", 96000.0, 2, { 256, 100 },
          [] (int i) { return 45.0f + (float) (i % 5000) * 0.01f; },
          [] (int block) { return fixed (block % 20 < 12, 1 + (block / 7) % 4, 5.0f + (float) (block % 3), 12.0f); } },
        { "every sample a new edge, tiny block", 22050.0, 2, { 1, 2, 3 },
          [] (int i) { return 40.0f + 3.0f * (float) (i % 100); },
          [] (int) { return fixed (true, 2, 8.0f, 30.0f); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        constexpr int numSamples = 12000;
        SubDryAllpass ours;
        ReferenceDryAllpass reference;
        ours.prepare (c.sampleRate, 512, c.channels);
        reference.prepare (c.sampleRate, 512, c.channels);

        const auto input = bit_identity::decayingNoise (numSamples, 3u);
        std::vector<float> centres ((size_t) numSamples);
        for (int i = 0; i < numSamples; ++i)
            centres[(size_t) i] = c.centre (i);

        int block = 0;
        for (int start = 0; start < numSamples; ++block)
        {
            const auto n = std::min (c.blockSizes[(size_t) block % c.blockSizes.size()], numSamples - start);
            juce::AudioBuffer<float> expected (c.channels, n), actual (c.channels, n);
            for (int ch = 0; ch < c.channels; ++ch)
                for (int i = 0; i < n; ++i)
                {
                    // The second channel is an inverted, halved copy, so swapped channels or
                    // shared filter state would show.
                    expected.setSample (ch, i, input[(size_t) (start + i)] * (ch == 0 ? 1.0f : -0.5f));
                    actual.setSample (ch, i, expected.getSample (ch, i));
                }

            const auto settings = c.settingsAtBlock (block);
            const std::span<const float> blockCentres (centres.data() + start, (size_t) n);
            reference.process (expected, blockCentres, settings);
            ours.process (actual, blockCentres, settings);

            // Compared after each block, so the failure message names the earliest block that
            // differs.
            for (int ch = 0; ch < c.channels; ++ch)
                for (int i = 0; i < n; ++i)
                    ASSERT_TRUE (bit_identity::sameBits (expected.getSample (ch, i), actual.getSample (ch, i)))
                        << "block " << block << ", channel " << ch << ", sample " << i;
            start += n;
        }
    }
}
