/*
 * Checks number formatting against small tables of inputs and expected results, with halves
 * settled on the even neighbour.
 */
#include "processor/Strings.h"

#include <gtest/gtest.h>

TEST (Strings, hzReadoutSwitchesToKilohertzAtOneThousand)
{
    struct Case { float hz; const char* text; };
    // The unit follows the value before rounding: 999.6 is below 1000, so it reads 1000 Hz and not
    // 1.0 kHz. 64.5 and 65.5 give 64 and 66.
    const Case cases[] = {
        { 65.0f, "65 Hz" }, { 64.5f, "64 Hz" }, { 65.5f, "66 Hz" }, { 0.0f, "0 Hz" },
        { 999.4f, "999 Hz" }, { 999.6f, "1000 Hz" }, { 1000.0f, "1.0 kHz" },
        { 3400.0f, "3.4 kHz" }, { 20000.0f, "20.0 kHz" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (vandrelith::Strings::formatHzReadout (c.hz), c.text) << c.hz;
}

TEST (Strings, nearestIntegerGoesToTheEvenNeighbourOnHalves)
{
    struct Case { double value; juce::int64 nearest; };
    const Case cases[] = { { 2.5, 2 }, { 3.5, 4 }, { -2.5, -2 }, { -3.5, -4 }, { 2.4999, 2 }, { -0.5, 0 }, { 0.5, 0 }, { 1.5, 2 } };

    for (const auto& c : cases)
        EXPECT_EQ (vandrelith::Strings::nearestInteger (c.value), c.nearest) << c.value;

    EXPECT_EQ (vandrelith::Strings::formatNearestInteger (-3.0), "-3");
}
