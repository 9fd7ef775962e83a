/*
 * Pins the saturation curves down with single values, output ranges and the mapping from a choice
 * to a model number. evaluateAnalogShapeSample receives input, drive, bias and model as arguments,
 * so every table row can be read on its own.
 */
#include "dsp/saturation/AnalogSaturationShape.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vandrelith::dsp::saturation
{
namespace
{
using Model = AnalogSaturationProcessor::Model;

// Lets the tables hold plain numbers, including ones such as -1 and 9 that test how unusual models
// are handled.
Model asModel (int value) { return static_cast<Model> (value); }

struct CurvePoint
{
    const char* what;
    int model;
    // The labels call the value that enters the curve u. At zero drive the bias adds 0.3 per unit:
    // 0.1 + 0.3 · 0.5 = 0.25 for model 9. Below model 2 that share shrinks to 0.6 of itself: 0.1 +
    // 0.3 · 0.6 · 0.5 = 0.19.
    float x, drive, bias;
    // Full drive multiplies by 10, then divides by √((10 - 1) · 0.5 + 1): an input of 0.05 becomes
    // 0.5 / √5.5, about 0.213.
    float expected;
    // Zero demands the exact float, as in the rows where model 1 returns its input unchanged.
    float tolerance;
};

// drive 0 and bias 0 leave u = x, a gain of 1 and no loudness compensation.
const CurvePoint curvePoints[] = {
    { "model 4 just below its upper knee", 4, 0.2f, 0.0f, 0.0f, 0.2008f, 1.0e-6f },
    { "model 1 is linear below |u| = 0.3", 1, 0.29f, 0.0f, 0.0f, 0.29f, 0.0f },
    { "model 1 is linear for negative u", 1, -0.1f, 0.0f, 0.0f, -0.1f, 0.0f },
    { "model 1 steps down at |u| = 0.3", 1, 0.3f, 0.0f, 0.0f, 0.24508f, 1.0e-5f },
    { "model 1 is odd at |u| = 0.3", 1, -0.3f, 0.0f, 0.0f, -0.24508f, 1.0e-5f },
    { "model 1 peaks near 1.07", 1, 3.0f, 0.0f, 0.0f, 1.06997f, 1.0e-4f },
    { "model 1 clamps beyond 3", 1, 10.0f, 0.0f, 0.0f, 1.06997f, 1.0e-4f },
    { "model 2 rests below zero", 2, 0.0f, 0.0f, 0.0f, -0.064f, 1.0e-6f },
    { "model 0 tops out near 0.81", 0, 5.0f, 0.0f, 0.0f, 0.80877f, 1.0e-4f },
    { "model 3 is a cubic at small u", 3, 0.1f, 0.0f, 0.0f, 0.1f - 0.00033f + 0.0006f + 0.000003f, 1.0e-6f },
    { "model 5 is odd-symmetric at zero", 5, 0.0f, 0.0f, 0.0f, 0.0f, 1.0e-6f },
    { "full drive: gain 10 and compensation", 7, 0.05f, 1.0f, 0.0f, 0.5f / std::sqrt (5.5f), 1.0e-6f },
    { "an unknown model passes u through", 9, 0.1f, 0.0f, 0.5f, 0.25f, 1.0e-6f },
    { "models below 2 scale the bias by 0.6", -1, 0.1f, 0.0f, 0.5f, 0.19f, 1.0e-6f },
    { "bias moves the rest point of model 4", 4, 0.0f, 0.0f, 1.0f, 0.3018f, 1.0e-6f },
    { "full drive with bias compensates the offset too", 7, 0.0f, 1.0f, 0.5f,
      0.3f / std::sqrt ((10.0f * 1.3f - 1.0f) * 0.5f + 1.0f), 1.0e-6f },
};

TEST (AnalogSaturationShape, curveTableValues)
{
    for (const auto& point : curvePoints)
    {
        SCOPED_TRACE (point.what);
        EXPECT_NEAR (evaluateAnalogShapeSample (point.x, point.drive, point.bias, asModel (point.model)),
                     point.expected, point.tolerance);
    }
}

TEST (AnalogSaturationShape, modelsStayWithinTheirRangesBeforeCompensation)
{
    struct Range
    {
        int model;
        float lowest, highest;
    };

    // The bounds hold at zero drive and zero bias. Model 1 is the one that may exceed 1, since its
    // curve peaks at about 1.07.
    const Range ranges[] = {
        { 0, -0.81f, 0.81f }, { 1, -1.07f, 1.07f }, { 2, -0.73f, 0.73f },
        { 3, -1.0f, 1.0f },   { 4, -1.0f, 1.0f },   { 5, -1.0f, 1.0f },
    };

    for (const auto& range : ranges)
    {
        SCOPED_TRACE (range.model);
        auto lowest = 0.0f, highest = 0.0f;
        // Sweeps the input from -4 to 4 in steps of 0.001, beyond the point at 3 where model 1
        // clamps.
        for (int i = -4000; i <= 4000; ++i)
        {
            const auto y = evaluateAnalogShapeSample ((float) i / 1000.0f, 0.0f, 0.0f, asModel (range.model));
            // Has to come before the min and max: a NaN compares false with everything, so
            // std::min and std::max would keep the old value and hide it.
            ASSERT_TRUE (std::isfinite (y));
            lowest = std::min (lowest, y);
            highest = std::max (highest, y);
        }

        EXPECT_GE (lowest, range.lowest);
        EXPECT_LE (highest, range.highest);
        // Each curve does saturate: it reaches at least 70 % of its bound.
        EXPECT_GT (highest, 0.7f * range.highest);
    }
}

TEST (AnalogSaturationShape, choiceMapSelectsTheModelBehindEachChoice)
{
    // The position is the choice and the entry is the model, so choice 2 selects model 4. No
    // choice leads to model 3.
    const int expected[] = { 1, 0, 4, 2, 5 };
    for (int choice = 0; choice < 5; ++choice)
        EXPECT_EQ (modelForChoiceIndex::fromChoice ((float) choice), expected[choice]);

    // Choices outside 0 to 4 are held at the nearest end: -3 acts like choice 0 and 17 like choice
    // 4.
    EXPECT_EQ (modelForChoiceIndex::fromChoice (-3.0f), 1);
    EXPECT_EQ (modelForChoiceIndex::fromChoice (17.0f), 5);
}
} // namespace
} // namespace vandrelith::dsp::saturation
