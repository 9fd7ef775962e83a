/*
 * Compares the equaliser's response with a separate formula for three crossover bands weighted by
 * their gains. A design takes effect in steps: setDesignInputs, updateCoefficients, then
 * makeTargetCurrent to jump to the result or glideToTarget to approach it over a number of
 * samples. The tests cover the magnitude, exact unity at equal gains, and the course and end of a
 * glide.
 */
#include "dsp/filters/ThreeBandBlendEq.h"

#include "tests/support/TestSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace ts = test_signals;

namespace
{
constexpr double eqFs = 44100.0;

struct EqCase
{
    double subDb, lowDb, highDb, f1, f2;
};

double gain (double db) { return std::pow (10.0, db / 20.0); }

/** The three Linkwitz-Riley bands (bilinear-warped, as the digital crossovers realise them)
    weighted by their gains. */
double weightedBands (const EqCase& c, double frequency)
{
    const auto k = 2.0 * eqFs;
    // Maps a digital frequency to its analog counterpart under the bilinear transform, then raises
    // it to the fourth power, as the magnitudes of fourth-order Linkwitz-Riley bands need.
    const auto warp = [k] (double f) { return std::pow (k * std::tan (std::numbers::pi * f / eqFs), 4.0); };
    const auto x = warp (frequency), p1 = warp (c.f1), p2 = warp (c.f2);
    // Each low and high pair adds up to 1, and both are 0.5 at their crossover. With equal gains g
    // the result is g · (low1 + high1 · (low2 + high2)) = g at every frequency.
    const auto low1 = p1 / (x + p1), high1 = x / (x + p1), low2 = p2 / (x + p2), high2 = x / (x + p2);
    return gain (c.subDb) * low1 + gain (c.lowDb) * high1 * low2 + gain (c.highDb) * high1 * high2;
}

void design (ThreeBandBlendEq& eq, const EqCase& c)
{
    eq.setDesignInputs (gain (c.subDb), gain (c.lowDb), gain (c.highDb), c.f1, c.f2);
    eq.updateCoefficients();
    eq.makeTargetCurrent();
}

const EqCase magnitudeCases[] = {
    { 0, 0, 0, 55, 240 },
    { 0, 0, 0, 70, 300 },
    { 0, 0, 0, 90, 380 },
    { 6, 0, 0, 70, 300 },
    { 0, -12, 0, 70, 300 },
    { 12, -12, 12, 70, 300 },  // a deep mid scoop: the numerator roots turn complex
    { 12, -12, 12, 90, 240 },
    { -12, 12, -12, 55, 380 },
    { 3, -6, 9, 80, 260 },
    { -12, -12, -12, 70, 300 },
};
} // namespace

TEST (ThreeBandBlendEq, MagnitudeIsTheGainWeightedSumOfTheThreeBands)
{
    for (const auto& c : magnitudeCases)
    {
        SCOPED_TRACE (::testing::Message() << c.subDb << "/" << c.lowDb << "/" << c.highDb << " dB at " << c.f1 << "/" << c.f2 << " Hz");
        ThreeBandBlendEq eq;
        eq.prepare (eqFs, 1);
        design (eq, c);

        // Checks the ratio instead of the difference, so the tolerance is equally strict for
        // boosted and cut bands.
        for (double f = 5.0; f < 21000.0; f *= 1.1)
            EXPECT_NEAR (eq.getMagnitude (f) / weightedBands (c, f), 1.0, 1.0e-6) << f << " Hz";

        // The ends of the band: the sub gain at DC, the high gain towards Nyquist.
        EXPECT_NEAR (eq.getMagnitude (0.0), gain (c.subDb), 1.0e-9);
        // Stops just short of Nyquist, where the tangent in the frequency mapping has its pole.
        EXPECT_NEAR (eq.getMagnitude (0.4999 * eqFs), gain (c.highDb), 1.0e-6);
    }
}

TEST (ThreeBandBlendEq, EqualGainsFilterAsExactUnityWhateverTheCrossovers)
{
    const auto input = ts::noise (8192, 1.0f, 11);

    for (const auto& c : { EqCase { 0, 0, 0, 55, 240 }, EqCase { 0, 0, 0, 72.3, 311.7 }, EqCase { 0, 0, 0, 90, 380 } })
    {
        SCOPED_TRACE (c.f1);
        ThreeBandBlendEq eq;
        eq.prepare (eqFs, 1);
        design (eq, c);

        auto samples = input;
        // process takes an array of channel pointers; the address of this single pointer serves as
        // an array of one, and the samples are overwritten in place.
        auto* channel = samples.data();
        eq.process (&channel, 1, (int) samples.size());

        float largestError = 0.0f;
        // Comparing samples is stricter than comparing magnitudes: an all-pass also has a gain of
        // 1 but would shift the phase and fail here.
        for (size_t i = 0; i < samples.size(); ++i)
            largestError = std::max (largestError, std::abs (samples[i] - input[i]));
        EXPECT_LE (largestError, 1.0e-6f);
    }
}

TEST (ThreeBandBlendEq, NumeratorsGlideAndLandExactlyOnTheTarget)
{
    ThreeBandBlendEq eq;
    eq.prepare (eqFs, 1);
    design (eq, { 0, 0, 0, 70, 300 });
    const auto before = eq.getSectionA();

    eq.setDesignInputs (gain (6), 1.0, 1.0, 80, 300);
    eq.updateCoefficients();
    eq.glideToTarget (64);

    // Denominators jump at once; numerators are still at the old design before the first sample.
    EXPECT_NE (eq.getSectionA().a1, before.a1);
    EXPECT_EQ (eq.getSectionA().b0, before.b0);

    std::vector<float> samples (64, 0.0f);
    auto* channel = samples.data();
    // Half of the 64-sample glide. Silence is enough as input because just the coefficients are
    // inspected.
    eq.process (&channel, 1, 32);
    EXPECT_NE (eq.getSectionA().b0, before.b0);

    eq.process (&channel, 1, 32);
    ThreeBandBlendEq reference;
    reference.prepare (eqFs, 1);
    design (reference, { 6, 0, 0, 80, 300 });
    // Exact equality means the glide must end on the target itself, not on a sum of 64 increments
    // with their rounding errors.
    EXPECT_EQ (eq.getSectionA().b0, reference.getSectionA().b0);
    EXPECT_EQ (eq.getSectionB().b2, reference.getSectionB().b2);
}
