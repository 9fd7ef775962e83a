#include "dsp/analysis/KWeightingChain.h"

#include <juce_core/juce_core.h>
#include <gtest/gtest.h>

#include <cmath>

using vandrelith::KWeightingChain;

namespace
{
// Steady-state gain in dB of a whole-hertz sine through a fresh chain, measured over one second
// (a whole number of periods) after one second of settling.
double measuredGainDb (double rate, double hz)
{
    KWeightingChain chain;
    chain.prepare (rate);

    const auto length = (int) rate;
    auto in = 0.0, out = 0.0;
    for (int i = 0; i < 2 * length; ++i)
    {
        const auto x = std::sin (juce::MathConstants<double>::twoPi * hz * i / rate);
        const auto y = chain.process (x);
        if (i >= length)
        {
            in += x * x;
            out += y * y;
        }
    }
    return 10.0 * std::log10 (out / in);
}
} // namespace

TEST (KWeightingChain, coefficientsAt48kHzAreTheReferenceValues)
{
    const auto shelf = KWeightingChain::designShelf (48000.0);
    const auto highPass = KWeightingChain::designHighPass (48000.0);

    struct Case { const char* name; double actual, expected; };
    const Case cases[] = {
        { "shelf b0", shelf.b0, 1.5351249 },
        { "shelf b1", shelf.b1, -2.6916962 },
        { "shelf b2", shelf.b2, 1.1983928 },
        { "shelf a1", shelf.a1, -1.6906593 },
        { "shelf a2", shelf.a2, 0.7324808 },
        { "high-pass b0", highPass.b0, 1.0 },
        { "high-pass b1", highPass.b1, -2.0 },
        { "high-pass b2", highPass.b2, 1.0 },
        { "high-pass a1", highPass.a1, -1.9900475 },
        { "high-pass a2", highPass.a2, 0.9900723 },
    };

    for (const auto& c : cases)
        EXPECT_NEAR (c.actual, c.expected, 1.0e-7) << c.name;
}

TEST (KWeightingChain, otherSampleRatesKeepTheSameCurve)
{
    // 1 kHz sits about 0.7 dB up (hence the -0.691 of the loudness formula); the shelf adds about
    // 4 dB high up and the high-pass takes about 13 dB off at 20 Hz. A redesign per rate keeps
    // these within a hundredth of a decibel.
    struct Case { double hz, expectedDb, toleranceDb; };
    const Case cases[] = {
        { 20.0, -13.27, 0.05 },
        { 100.0, -1.13, 0.05 },
        { 1000.0, 0.70, 0.02 },
        { 4000.0, 3.97, 0.02 },
    };

    for (const auto& c : cases)
    {
        const auto at48 = measuredGainDb (48000.0, c.hz);
        const auto at44 = measuredGainDb (44100.0, c.hz);
        EXPECT_NEAR (at48, c.expectedDb, c.toleranceDb) << c.hz << " Hz";
        EXPECT_NEAR (at44, at48, 0.01) << c.hz << " Hz";
    }
}

TEST (KWeightingChain, resetClearsTheFilterState)
{
    KWeightingChain chain;
    chain.prepare (44100.0);
    for (int i = 0; i < 100; ++i)
        chain.process (1.0);

    chain.reset();
    EXPECT_EQ (chain.getShelf().s1, 0.0);
    EXPECT_EQ (chain.getShelf().s2, 0.0);
    EXPECT_EQ (chain.getHighPass().s1, 0.0);
    EXPECT_EQ (chain.getHighPass().s2, 0.0);
    EXPECT_EQ (chain.process (0.0), 0.0);
}
