/*
 * Checks what the all-pass on the dry signal does for the mix: it turns the phase like the sub's
 * band-pass, keeps the level, and becomes an exact pass-through once switched off. The first test
 * compares it directly with BandPassProcessorV2 at the same order, widths and centre; the others
 * compare its output with its input. The all-pass works in place on a buffer and needs one centre
 * frequency per sample, given as a separate array.
 */
#include "dsp/sublayer/BandPassProcessorV2.h"
#include "dsp/sublayer/SubDryAllpass.h"
#include "support/SpectrumProbe.h"

#include <gtest/gtest.h>

using vandrelith::dsp::sublayer::BandPassProcessorV2;
using vandrelith::dsp::sublayer::SubDryAllpass;

namespace
{
constexpr double fs = 48000.0;

juce::AudioBuffer<float> stereo (const std::vector<float>& signal)
{
    juce::AudioBuffer<float> buffer (2, (int) signal.size());
    for (int c = 0; c < 2; ++c)
        buffer.copyFrom (c, 0, signal.data(), (int) signal.size());
    return buffer;
}
} // namespace

TEST (SubDryAllpass, turnsTheDryPhaseLikeTheSubBandPassAtTheCentre)
{
    // Summed with the sub, the dry low end must not cancel: both filters turn the phase alike.
    for (int order = 1; order <= 4; ++order)
    {
        // The sine sits exactly on the centre of 60 Hz, with the edges at 40 and 80 Hz; the match
        // is checked at that frequency alone.
        const auto input = spectrum::sine (60.0, fs, (int) fs);

        BandPassProcessorV2 bandPass;
        bandPass.setOrder (order);
        bandPass.prepare (fs, (int) input.size());
        bandPass.setWidths (20.0f, 20.0f);
        bandPass.setCentre (60.0f);
        std::vector<float> sub (input.size());
        for (size_t i = 0; i < input.size(); ++i)
            sub[i] = bandPass.processSample (input[i]);

        SubDryAllpass allpass;
        allpass.prepare (fs, (int) input.size(), 2);
        auto dry = stereo (input);
        const std::vector<float> centre (input.size(), 60.0f);
        allpass.process (dry, centre, { true, order, 20.0f, 20.0f });

        double product = 0.0, subEnergy = 0.0, dryEnergy = 0.0;
        // The first half second is left out so that both filters have settled.
        for (size_t i = input.size() / 2; i < input.size(); ++i)
        {
            product += (double) sub[i] * dry.getSample (0, (int) i);
            subEnergy += (double) sub[i] * sub[i];
            dryEnergy += (double) dry.getSample (0, (int) i) * dry.getSample (0, (int) i);
        }
        // For two sines of one frequency this normalised product is the cosine of their phase
        // difference, whatever their levels. More than 0.999 allows about 2.6 degrees.
        EXPECT_GT (product / std::sqrt (subEnergy * dryEnergy), 0.999) << "order " << order;
        EXPECT_NEAR (spectrum::rms (dry.getReadPointer (1) + input.size() / 2, (int) input.size() / 2), 0.5 / std::sqrt (2.0), 0.005)
            << "an all-pass keeps the level, order " << order;
    }
}

TEST (SubDryAllpass, switchedOffItFadesOutAndThenPassesTheInputExactly)
{
    struct Case { const char* name; bool onFirst; int exactFrom; };
    const Case cases[] = {
        { "off from the start", false, 0 },
        { "switched off after a second on", true, (int) fs + 6000 }, // a 10 ms one-pole down to 0.0001, then 0
    };

    for (const auto& c : cases)
    {
        SubDryAllpass allpass;
        allpass.prepare (fs, 512, 2);
        const auto input = spectrum::sine (70.0, fs, 3 * (int) fs);
        std::vector<float> out;
        auto enabled = c.onFirst;

        // The same object processes all the blocks, so the fade carries on across them. The last
        // 128 samples do not fill a block and are skipped, which is why the check below ends at
        // out.size().
        for (int start = 0; start + 512 <= (int) input.size(); start += 512)
        {
            if (start >= (int) fs)
                enabled = false;
            const std::vector<float> block (input.begin() + start, input.begin() + start + 512);
            auto buffer = stereo (block);
            const std::vector<float> centre (512, 60.0f);
            allpass.process (buffer, centre, { enabled, 4, 10.0f, 10.0f });
            out.insert (out.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + 512);
        }

        for (int i = c.exactFrom; i < (int) out.size(); ++i)
            ASSERT_EQ (out[(size_t) i], input[(size_t) i]) << c.name << " sample " << i;
        if (c.onFirst)
        {
            // Proves that the filter was working just before the switch; otherwise the equality
            // above could hold for a filter that never ran.
            EXPECT_NE (out[(size_t) fs - 1], input[(size_t) fs - 1]) << c.name;
        }
    }
}

TEST (SubDryAllpass, processesOnlyTheSamplesThatHaveACentre)
{
    SubDryAllpass allpass;
    allpass.prepare (fs, 512, 1);
    const auto input = spectrum::sine (60.0, fs, 512);
    auto buffer = stereo (input);
    // 100 centres for 512 samples: processing has to end with the shorter of the two.
    const std::vector<float> centre (100, 60.0f);
    allpass.process (buffer, centre, { true, 2, 10.0f, 10.0f });

    for (int i = 100; i < 512; ++i)
        ASSERT_EQ (buffer.getSample (0, i), input[(size_t) i]);
    for (int i = 0; i < 512; ++i) // prepared for one channel: the second is left alone
        ASSERT_EQ (buffer.getSample (1, i), input[(size_t) i]);
    // A sample that does have a centre must change, or the two loops above would also pass with
    // nothing processed.
    EXPECT_NE (buffer.getSample (0, 50), input[50]);
}
