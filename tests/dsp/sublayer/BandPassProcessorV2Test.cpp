/*
 * Checks the band-pass filter in two ways: its gain compensation and band edges as plain numbers,
 * and its sound by running sines through it sample by sample. The filter keeps its state between
 * calls, so the tests measure after a settling time and reset it before a new signal.
 */
#include "dsp/sublayer/BandPassProcessorV2.h"
#include "support/SpectrumProbe.h"

#include <gtest/gtest.h>

using vandrelith::dsp::sublayer::BandPassProcessorV2;

namespace
{
std::vector<float> run (BandPassProcessorV2& filter, const std::vector<float>& input)
{
    std::vector<float> out (input.size());
    for (size_t i = 0; i < input.size(); ++i)
        out[i] = filter.processSample (input[i]);
    return out;
}
} // namespace

TEST (BandPassProcessorV2, centreGainCompensationFollowsTheBandAndStopsAtTwelve)
{
    struct Case { float centre, low, high; int order; float expected, tolerance; };
    // The compensation is raised to the power of the order: 1.58 for one stage becomes about 2.50
    // for two. The cap is checked with zero tolerance, so it must be returned exactly.
    const Case cases[] = {
        { 60.0f, 40.0f, 80.0f, 1, 1.58f, 0.01f },
        { 60.0f, 40.0f, 80.0f, 2, 1.58f * 1.58f, 0.02f },
        { 100.0f, 99.0f, 101.0f, 4, 12.0f, 0.0f },  // a very narrow band hits the cap
        { 100.0f, 10.0f, 1000.0f, 1, 1.0f, 0.001f }, // a wide band needs almost nothing
    };

    for (const auto& c : cases)
        EXPECT_NEAR (BandPassProcessorV2::compensationFor (c.centre, c.low, c.high, c.order), c.expected, c.tolerance)
            << c.centre << " " << c.low << " " << c.high << " order " << c.order;
}

TEST (BandPassProcessorV2, edgesFollowTheCentreWithinTheirLimits)
{
    constexpr double fs = 48000.0;
    struct Case { float centre, widthLow, widthHigh, low, high; };
    // The edges are centre - widthLow and centre + widthHigh, then limited. At centre 20 the low
    // edge 19 becomes 25, and the high edge 22 is lifted to 26. The upper limit is 0.45 * 48000 =
    // 21600 and wins over the minimum distance: at centre 21700 both edges end there, with no gap
    // of 1 left.
    const Case cases[] = {
        { 60.0f, 20.0f, 20.0f, 40.0f, 80.0f },
        { 26.0f, 1.0f, 1.0f, 25.0f, 27.0f },     // the low edge never goes below 25 Hz
        { 20.0f, 1.0f, 2.0f, 25.0f, 26.0f },     // a high edge below low + 1 is lifted to it
        { 21500.0f, 10.0f, 50.0f, 21490.0f, 21550.0f },
        { 21580.0f, 10.0f, 50.0f, 21570.0f, 21600.0f },
        { 21700.0f, 10.0f, 50.0f, 21600.0f, 21600.0f }, // both limited to 0.45 fs
    };

    for (const auto& c : cases)
    {
        BandPassProcessorV2 filter;
        filter.prepare (fs, 512);
        filter.setWidths (c.widthLow, c.widthHigh);
        filter.setCentre (c.centre);
        EXPECT_FLOAT_EQ (filter.getLowEdge(), c.low) << c.centre;
        EXPECT_FLOAT_EQ (filter.getHighEdge(), c.high) << c.centre;
    }
}

TEST (BandPassProcessorV2, keepsTheCentreAtUnityAndCutsAnOctaveAway)
{
    constexpr double fs = 48000.0;
    for (int order = 1; order <= 4; ++order)
    {
        BandPassProcessorV2 filter;
        filter.setOrder (order);
        filter.prepare (fs, 512);
        filter.setWidths (20.0f, 20.0f);
        filter.setCentre (60.0f);

        const auto centre = run (filter, spectrum::sine (60.0, fs, (int) fs));
        // Leaves out the first half second, 24000 samples, while the filter settles. The expected
        // 0.5 is the amplitude of the input sine.
        const std::vector<float> settled (centre.begin() + (long) fs / 2, centre.end());
        EXPECT_NEAR (spectrum::amplitudeAt (settled, fs, 60.0), 0.5, 0.03) << "order " << order;

        // Clears the ringing of the 60 Hz run, which would disturb the tiny levels measured next.
        // Widths and centre are not set again, so the reset has to keep them.
        filter.reset();
        const auto above = run (filter, spectrum::sine (240.0, fs, (int) fs));
        const std::vector<float> settledAbove (above.begin() + (long) fs / 2, above.end());
        // 240 Hz is two octaves above the centre. Every order must bring at least another 20 dB,
        // so the limit falls from 0.05 at order 1 to 0.00005 at order 4.
        EXPECT_LT (spectrum::amplitudeAt (settledAbove, fs, 240.0), 0.5 * std::pow (0.1, order)) << "order " << order;
    }
}

TEST (BandPassProcessorV2, addedStagesFadeInWithoutAClick)
{
    constexpr double fs = 48000.0;
    BandPassProcessorV2 filter;
    filter.prepare (fs, 512);
    filter.setWidths (20.0f, 20.0f);
    filter.setCentre (60.0f);

    // A click is a step: a 60 Hz sine moves by about 0.004 per sample; a stage switched in hard
    // would jump by a good part of its amplitude. The fade may swell the level a little.
    const auto input = spectrum::sine (60.0, fs, (int) fs);
    const auto half = input.size() / 2;
    std::vector<float> out (input.size());
    float steadyPeak = 0.0f, steadyStep = 0.0f;
    for (size_t i = 0; i < input.size(); ++i)
    {
        if (i == half)
            filter.setOrder (4);
        out[i] = filter.processSample (input[i]);
        // Takes the reference from the second quarter of the run: after the start-up and before
        // the order changes. It also keeps out[i - 1] inside the vector.
        if (i > half / 2 && i < half)
        {
            steadyPeak = std::max (steadyPeak, std::abs (out[i]));
            steadyStep = std::max (steadyStep, std::abs (out[i] - out[i - 1]));
        }
    }

    // Starts at the very sample of the change, so a jump against the last sample before it is
    // caught as well.
    for (size_t i = half; i < input.size(); ++i)
    {
        ASSERT_LT (std::abs (out[i] - out[i - 1]), 2.0f * steadyStep) << i;
        ASSERT_LT (std::abs (out[i]), 2.0f * steadyPeak) << i;
    }
    EXPECT_EQ (filter.getOrder(), 4);
}
