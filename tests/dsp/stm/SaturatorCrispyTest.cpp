/*
 * Sends single samples through the shaper to check its curve at fixed settings and the ramps that
 * lead to new settings.
 */
#include "dsp/stm/SaturatorCrispy.h"

#include <gtest/gtest.h>

#include <cmath>

namespace stm
{
namespace
{
// The block points at the local sample and is replaced in place. Each call also moves the ramps on
// by one step, which the ramp test uses as its clock.
float shapeOnce (SaturatorCrispy& crispy, float x)
{
    float sample = x;
    float* channels[] = { &sample };
    juce::dsp::AudioBlock<float> block (channels, 1, 1);
    crispy.process (juce::dsp::ProcessContextReplacing<float> (block));
    return sample;
}

TEST (SaturatorCrispy, curveTable)
{
    struct Point
    {
        const char* what;
        float exponent, even, x, expected;
    };

    // Odd shaping gives y = 1 - (1 - |x|)^exponent with the sign of x, and even then blends y with
    // its square. For x = 0.4 at half even that is 0.08 + 0.2 = 0.28.
    const Point points[] = {
        { "at rest it is the identity", 1.0f, 0.0f, 1.7f, 1.7f },
        { "odd shaping bends positive values", 81.0f, 0.0f, 0.1f, 1.0f - std::pow (0.9f, 81.0f) },
        { "odd shaping is symmetric", 81.0f, 0.0f, -0.1f, std::pow (0.9f, 81.0f) - 1.0f },
        { "shaping clamps the input to ±1", 3.0f, 0.0f, 4.0f, 1.0f },
        { "full even folds negatives upwards", 1.0f, 1.0f, -0.5f, 0.25f },
        { "half even blends square and line", 1.0f, 0.5f, 0.4f, 0.5f * 0.16f + 0.5f * 0.4f },
    };

    for (const auto& p : points)
    {
        SCOPED_TRACE (p.what);
        SaturatorCrispy crispy;
        crispy.setTargets (p.exponent, p.even);
        crispy.reset(); // jump to the targets
        EXPECT_NEAR (shapeOnce (crispy, p.x), p.expected, 1.0e-5f);
    }
}

TEST (SaturatorCrispy, fullOddRampsTheExponentByATenthPerSample)
{
    SaturatorCrispy crispy;
    const auto exponent = std::pow (2.0f * 1.0f + 1.0f, 4.0f); // "sat_odd" 1
    ASSERT_EQ (exponent, 81.0f);
    // Without a reset the values ramp from 1 and 0 instead of jumping.
    crispy.setTargets (exponent, 0.5f);

    shapeOnce (crispy, 0.0f);
    EXPECT_NEAR (crispy.getCurrentExponent(), 1.1f, 1.0e-5f);
    EXPECT_NEAR (crispy.getCurrentEvenAmount(), 0.01f, 1.0e-6f);

    // With the call above this makes 800 steps, (81 - 1) / 0.1. Rounding errors add up on the way,
    // hence the tolerance; one more call lands exactly on the target.
    for (int i = 1; i < 800; ++i)
        shapeOnce (crispy, 0.0f);
    EXPECT_NEAR (crispy.getCurrentExponent(), 81.0f, 0.01f) << "800 steps of 0.1";
    shapeOnce (crispy, 0.0f);
    EXPECT_EQ (crispy.getCurrentExponent(), 81.0f) << "and it stops exactly on the target";
    EXPECT_EQ (crispy.getCurrentEvenAmount(), 0.5f);
}
} // namespace
} // namespace stm
