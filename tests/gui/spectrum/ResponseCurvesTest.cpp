/*
 * Tests the response curves drawn over the spectrum and the maths behind them. The static
 * functions are checked against closed forms and worked limits, some of them at several sample
 * rates. The components are driven from outside: a test sets parameters, or tracked pitches in the
 * audio bridge, switches a curve on and advances the harness clock, after which drawn values,
 * opacity and path follow. Switching on a fully faded curve reads the parameters at once, while
 * later changes need a clock step. Where exact drawn values matter, smoothing is turned off so
 * that a step lands on its target.
 */
#include "gui/spectrum/BandEqCurve.h"
#include "gui/spectrum/BandPassCurve.h"
#include "gui/spectrum/BellBoostCurve.h"
#include "gui/spectrum/CurveSupport.h"
#include "gui/spectrum/HpfCurve.h"
#include "gui/spectrum/HpfResponse.h"
#include "gui/spectrum/ResonanceCurve.h"
#include "gui/support/EditorHarness.h"
#include "gui/support/ImageProbe.h"
#include "processor/AudioDataBridge.h"
#include "processor/PluginProcessor.h"
#include "processor/UIState.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace vandrelith;
using vandrelith::test::EditorHarness;

namespace
{
void setParameter (EditorHarness& h, const juce::String& id, float plain)
{
    auto* parameter = h.context.parameters.getParameter (id);
    ASSERT_NE (parameter, nullptr) << id;
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (plain));
}

// For amplitudes, so 0.5 gives -6.02 dB; zero gives minus infinity.
float db (float linear) { return 20.0f * std::log10 (linear); }

/** Every vertex of a path. */
std::vector<juce::Point<float>> vertices (const juce::Path& path)
{
    // Only starts and straight segments are collected, since x1 and y1 are the end point just for
    // these; on a curve segment they are a control point.
    std::vector<juce::Point<float>> points;
    for (juce::Path::Iterator it (path); it.next();)
        if (it.elementType == juce::Path::Iterator::startNewSubPath || it.elementType == juce::Path::Iterator::lineTo)
            points.push_back ({ it.x1, it.y1 });
    return points;
}

constexpr double sampleRates[] { 32000.0, 44100.0, 48000.0, 96000.0 };
} // namespace

TEST (HpfResponse, isTheButterworthMagnitudeOfEachSlope)
{
    // The closed form |H| = w^n / sqrt(1 + w^2n) at the octave below the cutoff.
    struct Case { int slopeIndex, order; float dbAtHalfCutoff; };
    // The order doubles with each index. For order 2 at half the cutoff, w^2 is 0.25 and 0.25 /
    // sqrt (1.0625) = 0.2425, which is -12.30 dB.
    for (const auto& c : { Case { 0, 2, -12.30f }, Case { 1, 4, -24.10f }, Case { 2, 8, -48.16f }, Case { 3, 16, -96.33f } })
    {
        EXPECT_NEAR (db (HpfResponse::magnitude (40.0f, 40.0f, c.slopeIndex)), -3.0103f, 1.0e-3f) << c.order;
        EXPECT_NEAR (db (HpfResponse::magnitude (20.0f, 40.0f, c.slopeIndex)), c.dbAtHalfCutoff, 0.01f) << c.order;

        for (const auto f : { 5.0f, 31.0f, 57.0f, 120.0f, 1000.0f })
        {
            // Worked in double: at 5 Hz and order 16 the magnitude is 0.125^16, about -289 dB, and
            // the result must still match to 0.01 dB.
            const auto w = f / 40.0;
            const auto closedForm = std::pow (w, c.order) / std::sqrt (1.0 + std::pow (w, 2.0 * c.order));
            EXPECT_NEAR (db (HpfResponse::magnitude (f, 40.0f, c.slopeIndex)), db ((float) closedForm), 0.01f) << c.order << " at " << f;
        }
    }

    // Outside values take the nearest end; no filter below 5 Hz or at non-positive frequencies.
    EXPECT_EQ (HpfResponse::magnitude (20.0f, 40.0f, -4), HpfResponse::magnitude (20.0f, 40.0f, 0));
    EXPECT_EQ (HpfResponse::magnitude (20.0f, 40.0f, 9), HpfResponse::magnitude (20.0f, 40.0f, 3));
    // A cutoff of 4.9 Hz gives exactly 1 even at 1 Hz, where a working filter of this slope would
    // cut deeply.
    EXPECT_EQ (HpfResponse::magnitude (1.0f, 4.9f, 3), 1.0f);
    EXPECT_EQ (HpfResponse::magnitude (0.0f, 40.0f, 3), 1.0f);
    EXPECT_EQ (HpfResponse::magnitude (-3.0f, 40.0f, 3), 1.0f);
}

TEST (CurveSmoothing, theThreeSpeedsAndSmoothingOff)
{
    struct Case { int speed; float factor; };
    // The factor is the share of the distance left after a step, so a smaller one is faster.
    // Speeds outside 0 to 2 take the nearest end: -3 acts as 0 and 7 as 2.
    for (const auto& c : { Case { 0, 0.1084f }, Case { 1, 0.3292f }, Case { 2, 0.5738f }, Case { -3, 0.1084f }, Case { 7, 0.5738f } })
        EXPECT_NEAR (CurveMath::smoothingFactorForSpeed (c.speed), c.factor, 1.0e-4f) << c.speed;

    EditorHarness h;
    EXPECT_NEAR (CurveMath::smoothingFactor (h.getUiState()), 0.3292f, 1.0e-4f);
    h.getUiState().set (UIState::SPECTRUM_CURVE_SMOOTHING, false);
    EXPECT_EQ (CurveMath::smoothingFactor (h.getUiState()), 0.0f);

    // Frequencies move in octaves; unset jumps, a missing target keeps the value.
    EXPECT_NEAR (CurveMath::smoothFrequency (100.0f, 400.0f, 0.5f), 200.0f, 0.01f);
    EXPECT_EQ (CurveMath::smoothFrequency (-1.0f, 400.0f, 0.5f), 400.0f);
    EXPECT_EQ (CurveMath::smoothFrequency (100.0f, 0.0f, 0.5f), 100.0f);
    EXPECT_EQ (CurveMath::smoothFrequency (100.0f, 400.0f, 0.0f), 400.0f);
}

TEST (ResponseCurve, showsAtOnceFadesLinearlyOverPointEightSecondsAndComesBackWithoutRereading)
{
    EditorHarness h;
    h.getUiState().set (UIState::SPECTRUM_CURVE_SMOOTHING, false);
    setParameter (h, "sat_band_sub", 6.0f);

    BandEqCurve curve (h.context);
    curve.setBounds (0, 0, 400, 200);
    EXPECT_EQ (curve.getAlpha(), 0.0f);
    EXPECT_TRUE (curve.getPath().isEmpty());

    curve.setActive (true);
    EXPECT_EQ (curve.getAlpha(), 1.0f);
    EXPECT_EQ (curve.getDrawnValues().gainsDb[0], 6.0f) << "a curve switched on starts at its parameters";
    EXPECT_FALSE (curve.getPath().isEmpty());

    curve.setActive (false);
    h.advance (400.0);
    EXPECT_NEAR (curve.getAlpha(), 0.5f, 0.05f);
    EXPECT_TRUE (curve.isShown());

    // Back on within the fade: full strength, the values it had (no jump to the parameters).
    setParameter (h, "sat_band_sub", -6.0f);
    // The parameter already stands at -6, yet the curve keeps 6 until its next step, which the 40
    // ms advance below lets happen.
    curve.setActive (true);
    EXPECT_EQ (curve.getAlpha(), 1.0f);
    EXPECT_EQ (curve.getDrawnValues().gainsDb[0], 6.0f);
    h.advance (40.0);
    EXPECT_EQ (curve.getDrawnValues().gainsDb[0], -6.0f) << "then it follows its parameters";

    curve.setActive (false);
    // 790 ms stop just short of the 800 ms fade, and the 40 ms after that carry it past the end.
    h.advance (790.0);
    EXPECT_GT (curve.getAlpha(), 0.0f);
    h.advance (40.0);
    EXPECT_EQ (curve.getAlpha(), 0.0f);
    EXPECT_FALSE (curve.isShown());

    // Fully faded: switching on jumps to the parameters at once.
    setParameter (h, "sat_band_sub", 3.0f);
    curve.setActive (true);
    EXPECT_EQ (curve.getDrawnValues().gainsDb[0], 3.0f);
}

TEST (BandEqCurve, isFlatAtEqualGainsAndABandAtMinus100DecibelsDropsOut)
{
    for (const auto fs : sampleRates)
    {
        for (const auto gain : { -12.0f, 0.0f, 4.5f, 12.0f })
        {
            // With equal gains the three bands must add up to that gain at each tested frequency,
            // so the crossover splits may leave no dip at 70 and 300 Hz.
            const BandEqCurve::Response flat ({ { gain, gain, gain }, { 70.0f, 300.0f } }, fs);
            for (const auto f : { 20.0f, 70.0f, 150.0f, 300.0f, 1000.0f, 15000.0f })
                EXPECT_NEAR (flat.levelDb (f), gain, 0.01f) << fs << " Hz, " << gain << " dB at " << f;
        }

        // With the lowest band out, what remains at 20 Hz is just what the other two let through
        // below their edge.
        const BandEqCurve::Response noSub ({ { -100.0f, 0.0f, 0.0f }, { -1.0f, -1.0f } }, fs); // default crossovers
        EXPECT_LT (noSub.levelDb (20.0f), -30.0f);
        EXPECT_NEAR (noSub.levelDb (2000.0f), 0.0f, 0.05f);
    }
}

TEST (BandEqCurve, aFlatEqualiserDrawsOnlyItsCrossoverLines)
{
    EditorHarness h;
    BandEqCurve curve (h.context);
    curve.setBounds (0, 0, 1000, 264);
    curve.setActive (true);
    EXPECT_TRUE (curve.getPath().isEmpty());

    const auto image = vandrelith::test::paintToImage (curve);
    // log10 (70) is 1.8451, so the line is at 1000 * 0.5441 / 3 = 181. The three pixel strip
    // around it allows for a line that falls between pixels.
    const auto x70 = juce::roundToInt (1000.0f * (std::log10 (70.0f) - 1.30103f) / 3.0f);
    const auto opaque = [] (juce::Colour c) { return c.getAlpha() > 0; };
    EXPECT_GT (vandrelith::test::countPixels (image, opaque, { x70 - 1, 0, 3, 264 }), 200) << "the 70 Hz crossover line";
    EXPECT_EQ (vandrelith::test::countPixels (image, opaque, { 600, 0, 300, 264 }), 0) << "no curve, no fill";
}

TEST (BellBoostCurve, evaluatesTwoPointsPerPixelWithinLimitsAndAlwaysHitsThePeak)
{
    struct Case { float width; size_t points; };
    // Two points per pixel, held between 200 and 1600: a width of 50 would give 100 and gets 200,
    // 799.5 gives 1599, and 1500 would give 3000.
    for (const auto& c : { Case { 50.0f, 200 }, Case { 300.0f, 600 }, Case { 799.5f, 1599 }, Case { 1500.0f, 1600 } })
        EXPECT_EQ (BellBoostCurve::evaluationFrequencies (c.width, 1.30103f, 4.30103f, 0.0f).size(), c.points) << c.width;

    // The peak must go in at its sorted place, as a point out of order would make the path run
    // backwards.
    const auto withPeak = BellBoostCurve::evaluationFrequencies (300.0f, 1.30103f, 4.30103f, 123.4f);
    EXPECT_EQ (withPeak.size(), 601u);
    EXPECT_TRUE (std::is_sorted (withPeak.begin(), withPeak.end()));
    EXPECT_NE (std::find (withPeak.begin(), withPeak.end(), 123.4f), withPeak.end());

    const auto listed = BellBoostCurve::evaluationFrequencies (300.0f, 1.30103f, 4.30103f, 20.0f);
    EXPECT_EQ (listed.size(), 600u) << "a peak already listed is not added twice";

    const auto offPlot = BellBoostCurve::evaluationFrequencies (300.0f, 1.30103f, 2.0f, 1000.0f);
    EXPECT_EQ (offPlot.size(), 600u) << "a peak beyond the drawn range is not evaluated";

    // The peak vertex carries the full gain.
    EditorHarness h;
    h.getUiState().set (UIState::SPECTRUM_CURVE_SMOOTHING, false);
    setParameter (h, "root_auto_freq", 0.0f);
    setParameter (h, "root_freq", 123.0f);
    setParameter (h, "root_gain", 12.0f);
    BellBoostCurve curve (h.context);
    curve.setBounds (0, 0, 400, 240);
    curve.setActive (true);

    const auto points = vertices (curve.getPath());
    const auto peakX = 400.0f * (std::log10 (123.0f) - 1.30103f) / 3.0f;
    // The highest point has the smallest y. 0 dB is at mid height, 120, and 24 dB fills half the
    // view, so 12 dB ends at y = 60.
    const auto peak = std::min_element (points.begin(), points.end(), [] (auto a, auto b) { return a.y < b.y; });
    EXPECT_NEAR (peak->x, peakX, 0.01f);
    EXPECT_NEAR (peak->y, 120.0f - 12.0f * 120.0f / 24.0f, 0.05f);

    // 0 dB hides the curve even while active.
    setParameter (h, "root_gain", 0.0f);
    h.advance (40.0);
    EXPECT_TRUE (curve.getPath().isEmpty());
    EXPECT_EQ (vandrelith::test::boundsOfOpaquePixels (vandrelith::test::paintToImage (curve)), juce::Rectangle<int>());
}

TEST (PitchCurves, stayFiniteWithinTwentyFourDecibelsAndBelowNyquistAtEveryRate)
{
    EditorHarness h;
    ResonanceCurve resonance (h.context);

    for (const auto fs : sampleRates)
    {
        // The top is 1 Hz below Nyquist, so 15999 Hz at 32 kHz; from 44.1 kHz on the 20 kHz end
        // decides.
        const auto top = std::log10 (juce::jmin ((float) fs * 0.5f - 1.0f, 20000.0f));
        const auto frequencies = BellBoostCurve::evaluationFrequencies (1000.0f, 1.30103f, top, 0.0f);
        EXPECT_LT (frequencies.back(), fs * 0.5) << fs;

        // At 32 kHz a centre of 20 kHz lies above Nyquist and 15999 Hz right under it, where
        // filter formulas are most likely to blow up.
        for (const auto centre : { 20.0f, 110.0f, 8000.0f, 15999.0f, 20000.0f })
        {
            for (const auto gain : { -18.0f, 18.0f })
                for (const auto q : { 0.1f, 10.0f })
                    for (const auto f : frequencies)
                    {
                        const auto level = BellBoostCurve::levelDb ({ gain, q, centre }, f, fs);
                        // ASSERT ends the test at the first bad value; these loops check 128000
                        // bell levels.
                        ASSERT_TRUE (std::isfinite (level)) << fs << " " << centre << " " << f;
                        ASSERT_LE (std::abs (level), 24.0f) << fs << " " << centre << " " << f;
                    }

            for (const auto amount : { 0.0f, 0.5f, 1.0f })
                for (const auto slope : { 0, 1 })
                    for (const auto level : resonance.levelsDb ({ amount, centre, slope }, frequencies, fs))
                    {
                        ASSERT_TRUE (std::isfinite (level)) << fs << " " << centre;
                        ASSERT_LE (std::abs (level), 24.0f) << fs << " " << centre;
                    }
        }
    }

    // Drawn at 32 kHz with the tracked pitch far up: the path is finite and stays in the view.
    h.context.audioData.sampleRate.store (32000.0);
    // 18 kHz is above the 16 kHz Nyquist limit of this rate, so both curves get a centre that the
    // rate cannot hold.
    h.context.audioData.resonancePitchHz.store (18000.0f);
    h.context.audioData.rootBoostPitchHz.store (18000.0f);
    setParameter (h, "reso_tracking_offset", 0.0f);
    setParameter (h, "reso_amount", 1.0f);
    setParameter (h, "root_gain", 18.0f);
    BellBoostCurve bell (h.context);
    for (auto* curve : { static_cast<ResponseCurve*> (&resonance), static_cast<ResponseCurve*> (&bell) })
    {
        curve->setBounds (0, 0, 1000, 264);
        curve->setActive (true);
        const auto bounds = curve->getPath().getBounds();
        EXPECT_FALSE (curve->getPath().isEmpty());
        EXPECT_TRUE (std::isfinite (bounds.getBottom()) && std::isfinite (bounds.getRight()));
        EXPECT_GE (bounds.getY(), 0.0f);
        EXPECT_LE (bounds.getBottom(), 264.0f);
    }
}

TEST (ResonanceCurve, twelveDecibelsPerOctaveFallsAtHalfTheSlopeOfTwentyFour)
{
    EditorHarness h;
    ResonanceCurve curve (h.context);

    // Two poles against four of the same ladder: above the cutoff the 12 dB curve falls half as fast.
    const std::vector<float> frequencies { 1000.0f, 1200.0f, 1400.0f, 1600.0f };
    const auto twelve = curve.levelsDb ({ 0.0f, 1000.0f, 0 }, frequencies, 48000.0);
    const auto twentyFour = curve.levelsDb ({ 0.0f, 1000.0f, 1 }, frequencies, 48000.0);
    // Guards the comparison below: the steeper curve has to be falling in earnest, as two flat
    // curves would pass the loop.
    EXPECT_LT (twentyFour[3], -15.0f);
    for (size_t i = 1; i < frequencies.size(); ++i)
        EXPECT_NEAR (twelve[i] - twelve[i - 1], (twentyFour[i] - twentyFour[i - 1]) * 0.5f, 0.5f) << frequencies[i];
}

TEST (BandPassCurve, bandEdgesAndItsPeakOnTheGainLine)
{
    struct Case { float centre, low, high, lo, hi; };
    // Edges are the centre minus the low width and plus the high one: 15 - 10 = 5 rises to 10, and
    // 15 + 15 = 30. In the last row 5 - 2 = 3 rises to 10, and 5 + 2 = 7 would lie below it, so
    // the high edge becomes 11.
    const Case cases[] = {
        { 15.0f, 10.0f, 15.0f, 10.0f, 30.0f },   // the low edge stops at 10 Hz
        { 100.0f, 20.0f, 1.0f, 80.0f, 102.0f },  // a width below 2 Hz counts as 2
        { 100.0f, 0.5f, 30.0f, 98.0f, 130.0f },
        { 5.0f, 2.0f, 2.0f, 10.0f, 11.0f },      // the high edge stays 1 Hz above the low one
    };
    for (const auto& c : cases)
    {
        const auto edges = BandPassCurve::edges ({ 0.0f, c.low, c.high, 1, c.centre });
        EXPECT_FLOAT_EQ (edges.lo, c.lo) << c.centre;
        EXPECT_FLOAT_EQ (edges.hi, c.hi) << c.centre;
    }

    const BandPassCurve::Values wide { 0.0f, 30.0f, 30.0f, 2, 60.0f };
    EXPECT_NEAR (BandPassCurve::relativeLevelDb (wide, 60.0f), 0.0f, 1.0e-4f);
    EXPECT_LT (BandPassCurve::relativeLevelDb (wide, 20.0f), -10.0f);

    const BandPassCurve::Values narrow { 0.0f, 1.0f, 1.0f, 4, 60.0f };
    // Widths of 1 count as 2, so the edges are 58 and 62 Hz. The bare response is about -43.7 dB
    // at the centre and would need a lift of some 153 times to reach 0 dB; 12 times adds 21.6 dB
    // and leaves it near -22.1 dB.
    EXPECT_NEAR (BandPassCurve::relativeLevelDb (narrow, 60.0f), 20.0f * std::log10 (12.0f) + 20.0f * std::log10 (
        std::pow (std::pow (60.0f / 58.0f, 4.0f) / (1.0f + std::pow (60.0f / 58.0f, 4.0f)) / (1.0f + std::pow (60.0f / 62.0f, 4.0f)), 4.0f)),
                 1.0e-3f) << "the lift is at most 12 times";
}

TEST (PitchCurves, followTheTrackedPitchTheFallbackAndTheOffsetAtOnce)
{
    EditorHarness h;
    h.getUiState().set (UIState::SPECTRUM_CURVE_SMOOTHING, false);
    auto& bridge = h.context.audioData;
    setParameter (h, "root_gain", 6.0f);
    setParameter (h, "root_tracking_offset", 0.0f);

    BellBoostCurve bell (h.context);
    BandPassCurve band (h.context);
    bell.setBounds (0, 0, 500, 200);
    band.setBounds (0, 0, 500, 200);

    // A pitch of 0 means nothing is tracked. It is stored before the curves are switched on,
    // because that is when they read it.
    bridge.rootBoostPitchHz.store (0.0f);
    bridge.subLayerPitchHz.store (0.0f);
    bell.setActive (true);
    band.setActive (true);
    EXPECT_EQ (bell.getDrawnValues().frequencyHz, 20.0f) << "auto frequency with nothing tracked";
    EXPECT_EQ (band.getDrawnValues().centreHz, 20.0f);

    bridge.rootBoostPitchHz.store (100.0f);
    h.advance (40.0);
    EXPECT_NEAR (bell.getDrawnValues().frequencyHz, 100.0f, 0.01f);

    // The offset moves the curve before the tracked frequency follows.
    setParameter (h, "root_tracking_offset", 12.0f);
    h.advance (40.0);
    EXPECT_NEAR (bell.getDrawnValues().frequencyHz, 200.0f, 0.01f);
    // The bridge still says 100 Hz. The curve must hold 200 while waiting, and when the bridge
    // reports 200 it must not add the octave a second time, which would give 400.
    h.advance (100.0);
    EXPECT_NEAR (bell.getDrawnValues().frequencyHz, 200.0f, 0.01f);
    bridge.rootBoostPitchHz.store (200.0f);
    h.advance (40.0);
    EXPECT_NEAR (bell.getDrawnValues().frequencyHz, 200.0f, 0.01f);
    // 150 is taken as it is, although the offset is still 12: the tracked frequency already
    // contains it.
    bridge.rootBoostPitchHz.store (150.0f); // and then follows the tracked frequency again
    h.advance (40.0);
    EXPECT_NEAR (bell.getDrawnValues().frequencyHz, 150.0f, 0.01f);

    // Auto frequency off: the fallback frequency.
    setParameter (h, "sub_auto_freq", 0.0f);
    setParameter (h, "sub_freq", 80.0f);
    h.advance (40.0);
    EXPECT_NEAR (band.getDrawnValues().centreHz, 80.0f, 0.01f);

    // With smoothing on, the frequency moves in octaves towards the target.
    h.getUiState().set (UIState::SPECTRUM_CURVE_SMOOTHING, true);
    h.getUiState().set (UIState::SPECTRUM_CURVE_SMOOTHING_SPEED, 1);
    setParameter (h, "sub_freq", 320.0f);
    // 34 ms let one step through. 80 to 320 Hz is two octaves, of which the share 0.3292 remains:
    // 0.658 octaves below 320 is about 203 Hz.
    h.advance (34.0);
    const auto e = CurveMath::smoothingFactorForSpeed (1);
    EXPECT_NEAR (std::log2 (band.getDrawnValues().centreHz), std::log2 (320.0f) - 2.0f * e, 1.0e-3f);
}

TEST (HpfCurve, easesInWhenActiveAndFadesBelowFiveHertz)
{
    EditorHarness h;
    setParameter (h, "out_hpf", 50.0f);
    setParameter (h, "out_hpf_slope", 3.0f);

    HpfCurve curve (h.context);
    curve.setBounds (0, 0, 500, 200);
    // The path is there once the bounds are set, before the curve is active; only the opacity
    // keeps it out of sight.
    EXPECT_FALSE (curve.getPath().isEmpty());
    EXPECT_EQ (curve.getAlpha(), 0.0f);

    // active is a plain field, so the opacity waits for the next clock step, which raises it by a
    // fifth.
    curve.active = true;
    h.advance (34.0);
    EXPECT_NEAR (curve.getAlpha(), 0.2f, 1.0e-4f);
    h.advance (466.0);
    EXPECT_GT (curve.getAlpha(), 0.95f);

    // The curve sits at 0 dB (the top) above the cutoff and at -72 dB or below (the bottom) far below it.
    const auto points = vertices (curve.getPath());
    // 20 Hz under a 50 Hz cutoff of order 16 is about -127 dB, well past -72, so the first point
    // is on the bottom.
    EXPECT_NEAR (points.front().y, 200.0f, 0.01f);
    EXPECT_NEAR (points.back().y, 0.0f, 0.01f);

    setParameter (h, "out_hpf", 4.0f);
    h.advance (1000.0);
    EXPECT_LT (curve.getAlpha(), 0.01f) << "below 5 Hz the curve fades even while active";
    EXPECT_NEAR (curve.getSmoothedCutoff(), 4.0f, 0.01f);
}
