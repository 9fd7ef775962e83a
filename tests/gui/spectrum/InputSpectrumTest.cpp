/*
 * Tests the input spectrum view by feeding sines through a real ResonatorBank and reading back
 * levels, points, path and repaint requests. Feed pushes samples and runs the analyser to the end
 * on the test thread, so a frame is ready before the view looks at it. A view then picks up the
 * newest frame in refresh, whose argument is a time in seconds that the tests step by hand. The
 * resize picture runs on the harness clock, so it is waited out there or dropped. The frame pacer
 * is shared, so its test resets it afterwards.
 */
#include "dsp/analysis/ResonatorBank.h"
#include "gui/spectrum/InputSpectrum.h"
#include "gui/spectrum/SpectrumFreqAxis.h"
#include "gui/toolkit/FramePacer.h"
#include "gui/support/EditorHarness.h"
#include "gui/support/CoverStage.h"
#include "gui/toolkit/RepaintCount.h"
#include "gui/support/Pointer.h"
#include "gui/support/RepaintRecorder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace vandrelith;
using vandrelith::test::EditorHarness;
using vandrelith::test::RepaintRecorder;

namespace
{
/** A feed's analyser run by hand on the test thread (its own thread is never started). */
struct Feed
{
    explicit Feed (float sampleRate = 48000.0f) : rate (sampleRate) { bank.prepareToPlayInternal (sampleRate, 512); }

    /** Plays a sine for the time and analyses it all. */
    void play (float hz, float amplitude, double seconds)
    {
        std::vector<float> samples ((size_t) (seconds * rate));
        for (auto& s : samples)
        {
            s = amplitude * (float) std::sin (phase);
            // The phase is a member and lives on between calls, so a second play continues the
            // sine without a jump that would spread into other bands.
            phase += juce::MathConstants<double>::twoPi * hz / rate;
        }
        // 9600 samples go in as 4096, 4096 and 1408, and the analyser is drained after each piece.
        for (size_t start = 0; start < samples.size(); start += 4096)
        {
            bank.pushSamples (samples.data() + start, (int) std::min<size_t> (4096, samples.size() - start));
            while (bank.process() > 0) {}
        }
    }

    ResonatorBank<float> bank { 9 };
    float rate;
    double phase = 0.0;
};

// Bands are semitones with 440 Hz at 48, so 27.5 Hz, four octaves lower, is 0, and 1000 Hz gives
// 48 + 14.2, rounded to 62.
int bandOf (float hz) { return juce::roundToInt (48.0 + 12.0 * std::log2 (hz / 440.0)); }
} // namespace

TEST (InputSpectrum, levelsRiseAtOnceAndFallFasterWhenLoud)
{
    struct Case { const char* name; float level, x; bool stale; float next; };
    // Levels are powers, so decibels are 10 log10: -70 dB is 1.0e-7 and -35 dB is 10^-3.5.
    const float zeroDb = 1.0f, minus70 = 1.0e-7f, minus35 = std::pow (10.0f, -3.5f);
    // A falling level keeps a share of itself that runs linearly in decibels from 0.9 at 0 dB to
    // 0.99 at -70 dB, hence 0.945 at -35 dB; the rest comes from the reading. From 1.0 towards 0.5
    // that is 0.9 + 0.1 * 0.5 = 0.95.
    const Case cases[] = {
        { "a louder reading replaces the level", 0.1f, 0.5f, false, 0.5f },
        { "at 0 dB it falls with 0.9", zeroDb, 0.0f, false, 0.9f },
        { "at -70 dB with 0.99", minus70, 0.0f, false, 0.99f * minus70 },
        { "at -35 dB half way", minus35, 0.0f, false, (0.99f - 0.045f) * minus35 },
        { "towards a quieter reading", zeroDb, 0.5f, false, 0.5f * 0.1f + 0.9f },
        { "stale: 0.72 whatever the level", minus70, 0.0f, true, 0.72f * minus70 },
    };

    for (const auto& c : cases)
        EXPECT_NEAR (InputSpectrum::nextLevel (c.level, c.x, c.stale), c.next, c.next * 1.0e-4f) << c.name;
}

TEST (InputSpectrum, readsTheNewestFrameAndDecaysFromTheSixthRepeatedRead)
{
    EditorHarness h;
    Feed feed;
    InputSpectrum view (h.context, feed.bank, juce::Colours::white, 0.4f);
    view.setBounds (0, 0, 1000, 264);
    EXPECT_TRUE (view.isShowingResizeSnapshot()) << "a new height shows a picture for 200 ms";
    h.advance (200.0);
    EXPECT_FALSE (view.isShowingResizeSnapshot());

    feed.play (1000.0f, 0.5f, 0.2);
    const auto band = bandOf (1000.0f);
    std::array<float, 112> frame {};
    // The reference is copied straight from the analyser; nothing may be played between this and
    // the refresh, or the view would read a newer frame.
    feed.bank.copyFrame (feed.bank.getNewestFrameIndex(), frame.data());

    double t = 10.0;
    view.refresh (t);
    EXPECT_FLOAT_EQ (view.getLevels()[(size_t) band], 2.0f * frame[(size_t) band]);
    EXPECT_GT (view.getLevelsDb()[(size_t) band], -20.0f);
    const auto peak = view.getLevels()[(size_t) band];

    // Five repeated reads of the same frame keep the level; the sixth on decays by 0.72 each.
    for (int repeat = 1; repeat <= 5; ++repeat)
    {
        view.refresh (t += 0.02);
        EXPECT_FLOAT_EQ (view.getLevels()[(size_t) band], peak) << repeat;
    }
    view.refresh (t += 0.02);
    EXPECT_FLOAT_EQ (view.getLevels()[(size_t) band], 0.72f * peak);
    // 0.72 to the 80th power is about -114 dB, more than the 70 dB of the scale, so the readout
    // must stop at its floor.
    for (int i = 0; i < 80; ++i)
        view.refresh (t += 0.02);
    EXPECT_EQ (view.getLevelsDb()[(size_t) band], -70.0f) << "a stalled feed falls to the bottom";

    // Within 14 ms of the last refresh nothing is read; a resumed feed raises the bands at once.
    feed.play (1000.0f, 0.5f, 0.05);
    // t stays put in both calls, so they lie 10 ms and 15 ms after the same refresh. The dropped
    // one must not count as a refresh, or the second would be only 5 ms behind it and be dropped
    // too.
    view.refresh (t + 0.01);
    EXPECT_EQ (view.getLevelsDb()[(size_t) band], -70.0f);
    view.refresh (t + 0.015);
    EXPECT_GT (view.getLevelsDb()[(size_t) band], -20.0f);
}

TEST (InputSpectrum, drawsTheBandsInsideTheRangeAndBelowNyquist)
{
    EditorHarness h;
    juce::Component host;
    SpectrumFreqAxis axis (host);

    struct Case { const char* name; float sampleRate; bool zoomed; int bands; float highestHz; };
    // Band 111 is 16744 Hz and band 110 is 15804 Hz, so a 16 kHz Nyquist limit costs one band of
    // 112. The zoom keeps bands 7 (41.2 Hz) to 43 (329.63 Hz), which makes 37.
    const Case cases[] = {
        { "48 kHz: every band from 27.5 Hz", 48000.0f, false, 112, 16744.0f },
        { "32 kHz: nothing above 16 kHz", 32000.0f, false, 111, 15804.0f },
        { "zoomed to 40 Hz to 340 Hz", 48000.0f, true, 37, 329.63f },
    };

    for (const auto& c : cases)
    {
        Feed feed (c.sampleRate);
        feed.play (100.0f, 0.5f, 0.1);
        axis.setZoomTarget (c.zoomed, false);

        InputSpectrum view (h.context, feed.bank, juce::Colours::white, 0.4f);
        view.setFrequencyAxis (&axis);
        view.setBounds (0, 0, 800, 264);
        view.dropResizeSnapshot();
        view.refresh (1.0);

        EXPECT_EQ (view.getDrawnBandCount(), c.bands) << c.name;
        const auto& last = view.getBandPoints()[(size_t) c.bands - 1];
        EXPECT_NEAR (last.x, SpectrumFreqAxis::xForFrequency (&axis, c.highestHz, 800.0f), 0.5f) << c.name;

        // The curve reaches both plot edges: flat from the left edge and on to the range's end.
        const auto bounds = view.getPath().getBounds();
        EXPECT_NEAR (bounds.getX(), 0.0f, 0.01f) << c.name;
        EXPECT_NEAR (bounds.getRight(), SpectrumFreqAxis::xForFrequency (&axis, juce::jmin (20000.0f, c.sampleRate * 0.5f,
                                                                                             std::pow (10.0f, axis.logHi)), 800.0f),
                     0.5f) << c.name;
    }
}

TEST (InputSpectrum, theSubLayerViewIsCorrectedByTheOutputHighPass)
{
    EditorHarness h;
    Feed feed;
    // A 40 Hz tone puts level into the lowest bands; if they lay at the bottom of the plot, the
    // correction would have nothing to push down.
    feed.play (40.0f, 0.5f, 0.3);

    std::atomic<float> cutoff { 30.0f }, slope { 3.0f };
    InputSpectrum plain (h.context, feed.bank, juce::Colours::white, 0.4f);
    InputSpectrum corrected (h.context, feed.bank, juce::Colours::white, 0.4f);
    corrected.setHighPassCompensation (&cutoff, &slope);
    for (auto* view : { &plain, &corrected })
    {
        view->setBounds (0, 0, 1000, 264);
        view->dropResizeSnapshot();
        view->refresh (1.0);
    }

    // The full range at 48 kHz draws all 112 bands, so a point's index equals its band. y grows
    // downwards, so a larger y is a quieter level.
    const auto yOf = [] (const InputSpectrum& view, int band) { return view.getBandPoints()[(size_t) band].y; };
    EXPECT_GT (yOf (corrected, 0) - yOf (plain, 0), 20.0f) << "27.5 Hz: steeply down";
    EXPECT_NEAR (yOf (corrected, bandOf (440.0f)), yOf (plain, bandOf (440.0f)), 0.01f) << "well above the cutoff: unchanged";

    cutoff = 4.0f; // below 5 Hz the filter is off
    // Rebuilding reads the cutoff anew but takes no new frame, so both views still show the same
    // levels.
    corrected.rebuildPath();
    EXPECT_NEAR (yOf (corrected, 0), yOf (plain, 0), 0.01f);
}

TEST (InputSpectrum, theVerticalScaleIsPiecewiseAndTheReadoutInvertsIt)
{
    struct Case { float db, fraction; };
    // From 0 to -30 dB each third of the height holds 15 dB, and the last third holds the 40 dB
    // down to -70. So -7.5 dB is 7.5 / 45 = 1/6, and -50 dB lies 20 / 40 into the last third,
    // which is 20 / 120 of the height.
    for (const auto& c : { Case { 0.0f, 0.0f }, Case { -15.0f, 1.0f / 3.0f }, Case { -30.0f, 2.0f / 3.0f }, Case { -70.0f, 1.0f },
                           Case { -7.5f, 1.0f / 6.0f }, Case { -50.0f, 2.0f / 3.0f + 20.0f / 120.0f } })
    {
        EXPECT_NEAR (InputSpectrum::fractionForLevel (c.db), c.fraction, 1.0e-5f) << c.db;
        EXPECT_NEAR (InputSpectrum::levelForFraction (c.fraction), c.db, 1.0e-4f) << c.db;
    }
}

TEST (InputSpectrum, refreshesWithTheDisplayEvenWhenAHostShowsTheEditorOnlyAfterPlacingIt)
{
    // A host adds the editor to its window hidden and shows it afterwards (the plug-in wrapper
    // does exactly that): the views must still get the display refresh.
    EditorHarness h;
    Feed feed;
    juce::Component window, editor;
    window.setSize (300, 200);
    editor.setBounds (0, 0, 300, 200);
    InputSpectrum view (h.context, feed.bank, juce::Colours::white, 0.4f);
    view.setBounds (0, 0, 300, 200);
    editor.addAndMakeVisible (view);
    EXPECT_TRUE (view.hasDisplayRefresh());

    vandrelith::test::DesktopPointer onScreen (window);
    editor.setVisible (false);
    // addChildComponent leaves the editor hidden, so the view joins the window while it is not
    // showing yet.
    window.addChildComponent (editor);
    editor.setVisible (true);
    EXPECT_TRUE (view.isShowing());
    EXPECT_TRUE (view.hasDisplayRefresh());

    InputSpectrum alone (h.context, feed.bank, juce::Colours::white, 0.4f);
    EXPECT_FALSE (alone.hasDisplayRefresh()) << "nothing to attach to without a parent";
}

TEST (InputSpectrum, aRefreshRepaintsTheAreaUnderTheOldAndTheNewCurveAndNothingUnderACover)
{
    EditorHarness h;
    Feed feed;
    InputSpectrum view (h.context, feed.bank, juce::Colours::white, 0.4f);
    view.setBounds (0, 0, 1000, 264);
    vandrelith::test::CoverStage stage (view);
    h.advance (200.0); // the resize picture ends

    RepaintRecorder recorder (view);
    double t = 10.0;
    const auto refresh = [&] { view.refresh (t += 0.02); };

    feed.play (1000.0f, 0.1f, 0.2);
    refresh();
    const auto loud = view.fillExtent();
    // A curve reaching the top would make the fill as large as the view, and a full repaint would
    // pass the next check.
    ASSERT_GT (loud.getY(), 0);
    EXPECT_EQ (recorder.region().getBounds(), loud) << "what lies above the curve is left as drawn";

    // A quieter reading: the curve falls, and the area under the higher one is drawn again.
    recorder.clear();
    feed.play (1000.0f, 0.001f, 0.2);
    refresh();
    EXPECT_GT (view.fillExtent().getY(), loud.getY());
    EXPECT_EQ (recorder.region().getBounds(), loud.getUnion (view.fillExtent()));

    // Under an opaque cover nothing is asked for; once the cover goes, the area of every curve since is.
    stage.cover.setVisible (true);
    recorder.clear();
    const auto* beneath = vandrelith::RepaintCount::of (stage.parent);
    const auto counted = beneath->count();
    feed.play (1000.0f, 0.3f, 0.2);
    refresh();
    const auto whileCovered = view.fillExtent();
    EXPECT_EQ (recorder.requests(), 0);
    EXPECT_GT (beneath->count(), counted) << "a change of what the cover hides all the same";

    stage.cover.setVisible (false);
    // The quieter curve lies lower, so the strip up to the covered curve can only come from what
    // was remembered under the cover.
    feed.play (1000.0f, 0.001f, 0.2);
    refresh();
    EXPECT_TRUE (recorder.region().getBounds().contains (whileCovered));
}

TEST (InputSpectrum, dropsRefreshesWhileTheEditorsFramesFillThePacersShare)
{
    EditorHarness h;
    Feed feed;
    InputSpectrum view (h.context, feed.bank, juce::Colours::white, 0.4f);
    view.setBounds (0, 0, 1000, 264);
    h.advance (200.0);

    struct PacerReset
    {
        // The pacer outlives this test, and a destructor resets it even when an ASSERT leaves the
        // test early.
        ~PacerReset() { FramePacer::shared().reset(); }
    } resetAfterwards;
    int editors[8] {};
    for (auto& editor : editors)
        FramePacer::shared().frameDrawn (&editor, 10000.0, 10.0); // eight editors at 10 ms a frame

    const auto band = (size_t) bandOf (1000.0f);
    feed.play (1000.0f, 0.5f, 0.2);
    view.refresh (10.0);
    const auto first = view.getLevels()[band];
    ASSERT_GT (first, 0.0f);

    feed.play (1000.0f, 0.001f, 0.2);
    // 50 ms is well past the view's own 14 ms limit, so the drop comes from the pacer. Had the
    // refresh gone through, the quieter feed would have lowered the level.
    view.refresh (10.05);
    EXPECT_EQ (view.getLevels()[band], first) << "50 ms after the last refresh: dropped";

    view.refresh (10.101);
    EXPECT_LT (view.getLevels()[band], first) << "100 ms after it: drawn";
}
