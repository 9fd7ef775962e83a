/*
 * Checks the geometry that TickRow::layout computes for a value shown as a row of ticks: tick
 * positions, which ticks are lit and how faded, thumbs, centre mark and sizes. The helpers build
 * an Input with a height of 20, a test then adjusts fields such as scale, inset or bipolar, and
 * the returned row is examined as plain data. Values and positions share the unit of the width, so
 * a value of 49 in a width of 100 puts the thumb at 49.
 */
#include "gui/toolkit/TickRow.h"

#include <gtest/gtest.h>

#include <cmath>

using vandrelith::TickRow;

namespace
{
TickRow::Input oneValue (float width, float value)
{
    TickRow::Input in;
    in.width = width;
    in.height = 20.0f;
    in.value = value;
    return in;
}

TickRow::Input twoValues (float width, float low, float high)
{
    auto in = oneValue (width, 0.0f);
    in.twoValues = true;
    in.low = low;
    in.high = high;
    return in;
}

// The row must hold at least one tick and must outlive the returned reference. On a tie the
// earlier tick wins, since only a strictly smaller distance replaces it.
const TickRow::Tick& tickNearest (const TickRow& row, float x)
{
    const auto* nearest = &row.ticks.front();
    for (const auto& tick : row.ticks)
        if (std::abs (tick.x - x) < std::abs (nearest->x - x))
            nearest = &tick;
    return *nearest;
}

std::vector<float> litPositions (const TickRow& row)
{
    std::vector<float> xs;
    for (const auto& tick : row.ticks)
        if (tick.lit)
            xs.push_back (tick.x);
    return xs;
}
} // namespace

TEST (TickRow, withoutInsetTicksSpanTheWholeLengthInEqualIntervalsBothEndsIncluded)
{
    // The interval count fits a pitch of about 3.3 times the scale: 100 / 3.3 is about 30.3,
    // giving 30 intervals and 31 ticks, and 100 / 6.6 is about 15.2, giving 16 ticks. Width 2 is
    // shorter than one pitch and still gets both end ticks.
    struct Case { float width, scale; size_t ticks; };
    for (const auto& c : { Case { 4.0f, 1.0f, 2 }, Case { 100.0f, 1.0f, 31 }, Case { 100.0f, 2.0f, 16 }, Case { 2.0f, 1.0f, 2 } })
    {
        auto in = oneValue (c.width, 0.0f);
        in.scale = c.scale;
        const auto row = TickRow::layout (in);
        ASSERT_EQ (row.ticks.size(), c.ticks) << c.width << " at " << c.scale;
        EXPECT_FLOAT_EQ (row.ticks.front().x, 0.0f);
        EXPECT_FLOAT_EQ (row.ticks.back().x, c.width);
    }
}

TEST (TickRow, anInsetRowKeepsTwoUnitsFreeAtEachEndAndDrawsNothingWhenThatLeavesNoLength)
{
    // Two units off each end of 4 leave a length of 0, so neither ticks nor thumbs appear.
    auto narrow = twoValues (4.0f, 0.0f, 4.0f);
    narrow.inset = true;
    const auto empty = TickRow::layout (narrow);
    EXPECT_TRUE (empty.ticks.empty());
    EXPECT_TRUE (empty.thumbs.empty());

    auto wide = oneValue (100.0f, 50.0f);
    wide.inset = true;
    const auto row = TickRow::layout (wide);
    ASSERT_FALSE (row.ticks.empty());
    // The first tick starts at the margin, so its centre lies half of its 0.55 width further in,
    // at 2.275.
    EXPECT_FLOAT_EQ (row.ticks.front().x, 2.0f + 0.55f / 2.0f);
    EXPECT_LE (row.ticks.back().x, 98.0f + 0.01f * 3.3f);
    EXPECT_NEAR (row.ticks[1].x - row.ticks[0].x, 3.3f, 1.0e-4f);
}

TEST (TickRow, oneValueLightsUpToItsPositionBrighteningTowardsIt)
{
    const auto row = TickRow::layout (oneValue (100.0f, 49.0f));
    // Starts above the fade of 1 that an idle tick has, so the first lit tick passes; a lower fade
    // means a brighter tick.
    float previousFade = 2.0f;
    for (const auto& tick : row.ticks)
    {
        EXPECT_EQ (tick.lit, tick.x <= 49.0f) << tick.x;
        if (tick.lit)
        {
            EXPECT_LT (tick.fade, previousFade) << tick.x;
            previousFade = tick.fade;
        }
    }
    EXPECT_EQ (row.ticks.back().fade, 1.0f);
    EXPECT_FALSE (row.hasCentreMark);
    EXPECT_EQ (row.thumbs, (std::vector<float> { 49.0f }));
}

TEST (TickRow, aBipolarValueAtTheCentreLightsOnlyTheCentreTickAndKeepsItsMarkAndThumb)
{
    auto in = oneValue (100.0f, 50.0f);
    in.bipolar = true;
    const auto row = TickRow::layout (in);
    // With 30 intervals over 100, tick 15 counted from 0 lands on 50.
    EXPECT_EQ (litPositions (row), (std::vector<float> { 50.0f }));
    EXPECT_TRUE (row.hasCentreMark);
    EXPECT_FLOAT_EQ (row.centreMarkHalfHeight, 6.0f);
    EXPECT_FLOAT_EQ (row.centreMarkBrightness, 0.15f);
    EXPECT_EQ (row.thumbs.size(), 1u);

    in.value = 20.0f; // left of the centre: lit from the value to the centre, brightest at the value
    const auto left = TickRow::layout (in);
    for (const auto& tick : left.ticks)
        EXPECT_EQ (tick.lit, tick.x >= 20.0f && tick.x <= 50.0f) << tick.x;
}

TEST (TickRow, twoValuesLightTheSpanBetweenThumbsFadingFromLowToHigh)
{
    const auto row = TickRow::layout (twoValues (100.0f, 30.0f, 70.0f));
    const auto lit = litPositions (row);
    ASSERT_FALSE (lit.empty());
    EXPECT_GE (lit.front(), 30.0f);
    EXPECT_LE (lit.back(), 70.0f);
    EXPECT_LT (tickNearest (row, 30.0f).fade, 0.1f);
    EXPECT_GT (tickNearest (row, 70.0f).fade, 0.9f);
    EXPECT_FALSE (tickNearest (row, 80.0f).lit);
    EXPECT_EQ (row.thumbs, (std::vector<float> { 30.0f, 70.0f }));

    auto bipolar = twoValues (100.0f, 30.0f, 70.0f);
    bipolar.bipolar = true;
    const auto centred = TickRow::layout (bipolar);
    EXPECT_LT (tickNearest (centred, 30.0f).fade, 0.1f); // brightest at each thumb, dimmest at the centre
    EXPECT_LT (tickNearest (centred, 70.0f).fade, 0.1f);
    EXPECT_GT (tickNearest (centred, 50.0f).fade, 0.9f);
    EXPECT_FLOAT_EQ (centred.centreMarkBrightness, 0.6f);
    EXPECT_FLOAT_EQ (centred.centreMarkWidth, centred.litWidth);
}

TEST (TickRow, theLightThemeWidensIdleTicksAndTheShortThumbIsShorter)
{
    auto in = oneValue (100.0f, 50.0f);
    in.scale = 2.0f;
    const auto dark = TickRow::layout (in);
    EXPECT_FLOAT_EQ (dark.litWidth, 1.1f);
    EXPECT_FLOAT_EQ (dark.idleWidth, 1.1f);
    EXPECT_FLOAT_EQ (dark.tickHalfHeight, 10.0f);
    EXPECT_FLOAT_EQ (dark.thumbHalfHeight, 11.6f);
    EXPECT_FLOAT_EQ (dark.thumbWidth, 2.4f);

    in.lightTheme = true;
    in.shortThumb = true;
    const auto light = TickRow::layout (in);
    EXPECT_FLOAT_EQ (light.idleWidth, 1.9f * 1.1f);
    EXPECT_FLOAT_EQ (light.tickHalfHeight, 6.9f);
    // 6.9 + 4.3056 gives about 11.21, a little below the 11.6 of the full thumb.
    EXPECT_FLOAT_EQ (light.thumbHalfHeight, 6.9f + 2.0f * 2.1527998f);
}
