/*
 * Checks the note tables against equal temperament and the frequency-to-note lookup built on their
 * boundaries. Boundary n lies between notes n and n + 1, so counting the boundaries at or below a
 * frequency gives its note.
 */
#include "dsp/Scale.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace vandrelith::scale;

TEST (Scale, noteTablesHoldTheEqualTemperedFrequencies)
{
    EXPECT_EQ (detail::kMidiHz[69], 440.0f);
    EXPECT_EQ (detail::kMidiHz[57], 220.0f);
    EXPECT_NEAR (detail::kMidiHz[0], 8.1757989f, 1.0e-5f);
    EXPECT_NEAR (detail::kMidiHz[127], 12543.854f, 0.01f);

    // Exact values, because the relative tolerance below would let about ten neighbouring floats
    // pass at this height.
    EXPECT_EQ (detail::kMidiBoundary[124], 10857.164f);
    EXPECT_EQ (detail::kMidiBoundary[125], 11502.767f);
    EXPECT_EQ (detail::kMidiBoundary[126], 12186.753f);

    for (size_t n = 0; n < detail::kMidiBoundary.size(); ++n)
    {
        const auto midpoint = std::sqrt ((double) detail::kMidiHz[n] * detail::kMidiHz[n + 1]);
        EXPECT_NEAR (detail::kMidiBoundary[n], midpoint, midpoint * 1.0e-6) << "boundary " << n;
    }

    EXPECT_STREQ (kNoteName[0], "C");
    EXPECT_STREQ (kNoteName[1], "C#");
    EXPECT_STREQ (kNoteName[11], "B");
}

TEST (Scale, nearestNoteCountsTheBoundariesNotAboveTheFrequency)
{
    struct Case { float hz; int note; };
    // The boundary above note 69 is sqrt(440 * 466.16), about 452.89 Hz, so 452 stays at 69 and
    // 453.5 gives 70. NaN compares false with every boundary, which counts none and gives 0.
    const Case cases[] = {
        { 440.0f, 69 }, { 452.0f, 69 }, { 453.5f, 70 },
        { detail::kMidiBoundary[68], 69 },                        // on a boundary: the upper note
        { std::nextafter (detail::kMidiBoundary[68], 0.0f), 68 },
        { 0.0f, 0 }, { -5.0f, 0 }, { 1.0f, 0 },
        { detail::kMidiBoundary[126], 127 }, { 20000.0f, 127 },
        { std::numeric_limits<float>::infinity(), 127 },
        { std::numeric_limits<float>::quiet_NaN(), 0 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (nearestMidiNote (c.hz), c.note) << c.hz;
}
