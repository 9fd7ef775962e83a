/*
 * Checks a mixer output cell from the outside: pointer events and timer ticks go in, and parameter
 * values, undo step names, UI state, repaint regions and painted pixels are read back. The tests
 * that need a cell build a fresh one, put parameters or processor state in place, act and compare.
 * Meters, the gain matcher and the band analyser are fed directly, and the cell picks up their
 * state on its next tick, so a tick has to stand between such a change and the check of its
 * effect. Image comparisons then show that what a tick asks to repaint covers what it changed.
 */
#include "gui/mixer/MixCell.h"
#include "gui/mixer/MixerTestSupport.h"
#include "gui/support/ImageProbe.h"
#include "gui/support/CoverStage.h"
#include "gui/support/Pointer.h"
#include "gui/support/RepaintRecorder.h"
#include "dsp/analysis/AutoGainMatcher.h"
#include "dsp/analysis/BandLevelAnalyser.h"
#include "dsp/analysis/LevelSource.h"
#include "gui/toolkit/RepaintCount.h"
#include "gui/toolkit/Tokens.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>

using namespace vandrelith;
using namespace vandrelith::test;

namespace
{
/** An output cell at its mixer size (154 by 346 design units) at a UI scale. */
struct OutputFixture
{
    // The harness gets the scale and theme first, and the cell is then sized in pixels for the
    // same scale. A fixture at 1.5 therefore expects pointer positions at 1.5 times the design
    // units.
    explicit OutputFixture (float scale = 1.0f, Theme theme = Theme::dark) : h (scale, theme)
    {
        cell.setSize (Layout::toPixels (154.0f, scale), Layout::toPixels (345.95816f, scale));
        cell.setVisible (true);
    }

    // Gives the value in the parameter's 0 to 1 range, in which drag and wheel distances are
    // expressed; plainOf is used where a test works in the parameter's own units.
    float normalised (const char* id) { return parameterOf (h, id).getValue(); }

    // The order of declaration matters: the cell is built on the harness's context and the pointer
    // on the cell, and destruction runs the other way, so each goes before what it was built on.
    EditorHarness h;
    MixCell cell { h.context };
    HandlerPointer pointer { cell };
};

/** A gesture counter on one parameter. */
struct Gestures : juce::AudioProcessorParameter::Listener
{
    // Stays registered for the lifetime of the object, so the parameter must outlive it; declare
    // it after the fixture that owns the parameter.
    explicit Gestures (juce::RangedAudioParameter& p) : parameter (p) { parameter.addListener (this); }
    ~Gestures() override { parameter.removeListener (this); }
    void parameterValueChanged (int, float) override {}
    // Begins and ends are counted apart, so a gesture left open shows up as unequal counts.
    void parameterGestureChanged (int, bool starting) override { (starting ? begun : ended)++; }

    juce::RangedAudioParameter& parameter;
    int begun = 0, ended = 0;
};

// A constant signal makes the expected peak the value itself, for example 0.5 for -6.02 dB. Each
// channel is filled because a newly sized AudioBuffer holds undefined samples.
juce::AudioBuffer<float> filled (int channels, int samples, float value)
{
    juce::AudioBuffer<float> buffer (channels, samples);
    for (int c = 0; c < channels; ++c)
        juce::FloatVectorOperations::fill (buffer.getWritePointer (c), value, samples);
    return buffer;
}

// Design units, to be multiplied by the UI scale. The two mix points lie on either side of the
// field's middle: it starts at 10.46 and is 74.12 wide, so the halves meet near x = 47.5. The
// crossover point fits the parameter's initial value and misses the handle once the parameter has
// moved far enough.
const juce::Point<float> onInputFader { 100, 250 }, onOutputFader { 136, 250 }, onDryHalf { 30, 250 }, onEffectHalf { 70, 250 },
    onLowBand { 70, 80 }, onSubLowCrossover { 55, 80 }, onAuto { 110, 325 };
} // namespace

//==============================================================================
TEST (MixCellHitTest, findsFadersFieldCrossoversAndBandsAtEveryScale)
{
    struct Case { float x, y; MixCell::Drag target; };
    // The faders can be grabbed a little outside their drawn track. The input track starts at x =
    // 95.78 and y = 207.97, yet 89.8, 204 still hits it, while 89.7 falls into the gap between it
    // and the mix field.
    const Case cases[] = {
        { 100, 250, MixCell::InputGain }, { 89.8f, 204, MixCell::InputGain }, { 136, 250, MixCell::OutputGain },
        { 40, 250, MixCell::DryWet },     { 89.7f, 250, MixCell::None },       { 55, 80, MixCell::SubLowCrossover },
        { 20, 80, MixCell::BandSub },     { 70, 80, MixCell::BandLow },        { 100, 80, MixCell::LowHighCrossover },
        { 120, 80, MixCell::BandHigh },   { 150, 80, MixCell::None },          { 55, 40, MixCell::None },
        { 110, 325, MixCell::None },
    };
    for (const auto scale : { 1.0f, 1.5f })
    {
        OutputFixture f (scale);
        for (const auto& c : cases)
            EXPECT_EQ (f.cell.dragTargetAt (juce::Point<float> (c.x, c.y) * scale), c.target) << c.x << ", " << c.y << " at " << scale;
        EXPECT_TRUE (f.cell.isOnAutoButton (onAuto * scale));
        EXPECT_FALSE (f.cell.isOnAutoButton (onOutputFader * scale));
    }

    // The crossovers move with their parameters: at its top the first one leaves x = 55 to the sub band.
    OutputFixture f;
    parameterOf (f.h, "sat_sub_lo_xover").setValueNotifyingHost (1.0f);
    EXPECT_EQ (f.cell.dragTargetAt (onSubLowCrossover), MixCell::BandSub);
    EXPECT_EQ (f.cell.dragTargetAt ({ 60, 80 }), MixCell::SubLowCrossover);
}

// Each row sets a start value, drags and compares the normalised change. Screen y grows downwards,
// so a negative y is a drag up. The pointer distance counts by 0.75 of the track height: 77 units
// up on a fader 102.72 high give 77 * 0.75 / 102.72 = 0.562, or 0.056 with the command key held.
TEST (MixCellDrag, movesEachTargetByItsOwnScaleInOneOutputEditStep)
{
    struct Case { const char* id; juce::Point<float> from, by; juce::ModifierKeys modifiers; float start, change, tolerance; };
    const Case cases[] = {
        { "out_gain", onOutputFader, { 0, -77 }, {}, 0.2f, 77.0f * 0.75f / 102.71642f, 1.0f / 360.0f },
        { "out_gain", onOutputFader, { 0, -77 }, command, 0.2f, 0.1f * 77.0f * 0.75f / 102.71642f, 1.0f / 360.0f },
        { "out_input_gain", onInputFader, { 0, 40 }, {}, 0.7f, -40.0f * 0.75f / 102.71642f, 1.0f / 360.0f },
        { "sat_sub_lo_xover", onSubLowCrossover, { 15, 0 }, {}, 0.5f, 15.0f / 14.925373f, 1.0e-3f }, // held at the end
        { "sat_sub_lo_xover", onSubLowCrossover, { 15, 0 }, command, 0.5f, 0.1005f, 3.0e-3f },
        { "sat_band_low", onLowBand, { 0, -30 }, {}, 0.5f, 30.0f * 0.75f / 60.447758f, 1.0f / 240.0f },
        { "out_mix", onEffectHalf, { 0, -20 }, {}, 0.5f, 20.0f * 0.75f / 102.71642f, 0.01f },
        { "out_mix", onDryHalf, { 0, -20 }, {}, 0.5f, -20.0f * 0.75f / 102.71642f, 0.01f }, // up on the dry half: drier
    };
    for (const auto& c : cases)
    {
        OutputFixture f;
        parameterOf (f.h, c.id).setValueNotifyingHost (c.start);
        // Read back instead of taken from the row, since a parameter with steps may settle beside
        // the value it was given.
        const auto start = f.normalised (c.id);
        f.pointer.drag (c.from, c.from + c.by, c.modifiers);
        // The expected change is cut off at the ends of the range: the plain crossover row asks
        // for 15 / 14.93 = 1.005 from 0.5 and can move by no more than 0.5.
        const auto expected = juce::jlimit (-start, 1.0f - start, c.change);
        EXPECT_NEAR (f.normalised (c.id) - start, expected, c.tolerance) << c.id << " by " << c.by.toString();
        EXPECT_EQ (undoName (f.h), "Mixer output edit") << c.id;
        EXPECT_EQ (f.cell.dragTarget, MixCell::None);
    }
}

// A positive notch lowers the value and a negative one raises it. Unlike a drag, the wheel works
// in the same direction on both halves of the mix field: a notch of 1 gives -0.08 on the dry half
// and on the effect half.
TEST (MixCellWheel, stepsEightHundredthsPerNotchOnEitherHalfAndLeavesTheCrossovers)
{
    struct Case { juce::Point<float> at; const char* id; float deltaY; juce::ModifierKeys modifiers; float change; };
    for (const auto& c : { Case { onDryHalf, "out_mix", 1.0f, {}, -0.08f }, Case { onEffectHalf, "out_mix", 1.0f, {}, -0.08f },
                           Case { onEffectHalf, "out_mix", -1.0f, command, 0.01f }, // 0.008 held to the 0.01 steps
                           Case { onLowBand, "sat_band_low", -1.0f, {}, 0.08f } })
    {
        OutputFixture f;
        // Starting in the middle leaves room for 0.08 either way, so no row runs into a limit.
        parameterOf (f.h, c.id).setValueNotifyingHost (0.5f);
        f.pointer.wheel (c.at, 0.0f, c.deltaY, c.modifiers);
        EXPECT_NEAR (f.normalised (c.id) - 0.5f, c.change, 1.0f / 240.0f) << c.id;
        EXPECT_EQ (undoName (f.h), "Mixer output edit");
    }

    OutputFixture f;
    const auto crossover = f.normalised ("sat_sub_lo_xover");
    // The step open afterwards is still the marker and not an output edit: a wheel turn over a
    // crossover neither moves the value nor opens a step.
    EXPECT_EQ (stepOpenAfter (f.h, [&] { f.pointer.wheel (onSubLowCrossover, 0.0f, 1.0f); }), "marker");
    EXPECT_EQ (f.normalised ("sat_sub_lo_xover"), crossover);
}

// The command key has two meanings, told apart by movement: a still click resets, a drag moves
// finely. In the last row 4 px up give 0.1 * 4 * 0.75 / 60.45, about 0.005 normalised, so the
// value stays near 6 instead of returning to 0.
TEST (MixCellResets, altDoubleAndStillCommandClicksRestoreTheDefaultAndACommandDragDoesNot)
{
    struct Case { const char* name; int kind; bool resets; };
    for (const auto& c : { Case { "alt-click", 0, true }, Case { "double-click", 1, true }, Case { "command-click", 2, true },
                           Case { "command-drag of 4 px", 3, false } })
    {
        OutputFixture f;
        // A value away from the default of 0, so that a click without effect would be noticed.
        setPlain (f.h, "sat_band_low", 6.0f);
        if (c.kind == 0)
            f.pointer.click (onLowBand, alt);
        else if (c.kind == 1)
            f.pointer.doubleClick (onLowBand);
        else if (c.kind == 2)
            f.pointer.click (onLowBand, command);
        else
            f.pointer.drag (onLowBand, onLowBand + juce::Point<float> (0, -4), command);

        // The comparison is exact on purpose: a reset lands on 0 itself, while the fine drag has
        // to end on some other value.
        EXPECT_EQ (plainOf (f.h, "sat_band_low") == 0.0f, c.resets) << c.name;
        EXPECT_EQ (undoName (f.h), "Mixer output edit") << c.name;
    }
}

// A fader keeps its place on the cell even when its parameter is null, so drag, double click and
// wheel each have to cope with that. The last drag starts in the top right corner, away from the
// targets.
TEST (MixCellTargets, withoutTheirParameterOrOffTheTargetsDoNothing)
{
    OutputFixture f;
    // Clears only the cell's pointer. The parameter itself stays with the processor, which is why
    // its value can still be read at the end.
    f.cell.outputGainParam = nullptr;
    EXPECT_EQ (stepOpenAfter (f.h,
                              [&]
                              {
                                  f.pointer.drag (onOutputFader, onOutputFader + juce::Point<float> (0, -40));
                                  f.pointer.doubleClick (onOutputFader);
                                  f.pointer.wheel (onOutputFader, 0.0f, 1.0f);
                                  f.pointer.drag ({ 150, 20 }, { 150, 0 });
                              }),
               "marker");
    EXPECT_FLOAT_EQ (plainOf (f.h, "out_gain"), 0.0f);
    (void) paintToImage (f.cell); // draws without it
}

//==============================================================================
TEST (MixCellAuto, asksTheIdleMatcherWithTheChosenWeightingAndNothingWhileItRuns)
{
    OutputFixture f;
    auto& matcher = f.h.getProcessor().autoGain;
    // Chosen before the click, because the click hands the matcher the weighting together with the
    // start request.
    setPlain (f.h, "out_auto_gain_weighting", 2.0f);

    // Asking for a measurement edits no parameter, so no undo step may open here; one opens when
    // the result is applied.
    EXPECT_EQ (stepOpenAfter (f.h, [&] { f.pointer.click (onAuto); }), "marker");
    EXPECT_TRUE (matcher.startRequested.load());
    EXPECT_EQ (matcher.weighting.load(), 2);

    // The audio thread takes the request and measures: a click now changes nothing.
    matcher.startRequested = false;
    matcher.running = true;
    // Changing the choice makes an ignored click visible: had it been taken, the matcher would now
    // hold 0 instead of 2.
    setPlain (f.h, "out_auto_gain_weighting", 0.0f);
    f.pointer.click (onAuto);
    EXPECT_FALSE (matcher.startRequested.load());
    EXPECT_EQ (matcher.weighting.load(), 2);
}

TEST (MixCellAuto, appliesAResultOnceAsOneAutoGainStepClampedToTheRange)
{
    struct Case { float startDb, offsetDb; bool valid; float endDb; };
    for (const auto& c : { Case { -5.0f, -3.5f, true, -8.5f }, Case { 6.0f, 20.0f, true, 12.0f }, Case { -5.0f, -3.5f, false, -5.0f } })
    {
        OutputFixture f;
        auto& matcher = f.h.getProcessor().autoGain;
        setPlain (f.h, "out_gain", c.startDb);
        // Separates the setup from what follows, so that the undo below takes back the auto gain
        // alone and lands on startDb.
        f.h.getProcessor().undoManager.beginNewTransaction ("before");

        matcher.gainOffsetDb = c.offsetDb;
        matcher.resultValid = c.valid;
        // Raised after the values it announces; the cell acts on them at its next tick.
        matcher.resultReady = true;
        tick (f.h);

        EXPECT_NEAR (plainOf (f.h, "out_gain"), c.endDb, 1.0e-3f) << c.offsetDb;
        EXPECT_FALSE (matcher.resultReady.load()); // taken once, applied or not
        // A second tick must not apply the offset again; in the first row a repeat would give -8.5
        // - 3.5 = -12.
        tick (f.h);
        EXPECT_NEAR (plainOf (f.h, "out_gain"), c.endDb, 1.0e-3f);

        if (c.valid)
        {
            EXPECT_EQ (undoName (f.h), "Mixer auto gain");
            undo (f.h);
            EXPECT_NEAR (plainOf (f.h, "out_gain"), c.startDb, 1.0e-3f);
        }
    }
}

// Applied in mid-drag, the offset would mix with the user's own edit of the same parameter, so the
// cell leaves the ready flag up until the release. The history then holds auto gain on top of the
// drag, and two undos walk back from released - 6 to released and on to the start.
TEST (MixCellAuto, aResultArrivingDuringAFaderDragWaitsForTheDragToEnd)
{
    OutputFixture f;
    auto& matcher = f.h.getProcessor().autoGain;
    setPlain (f.h, "out_gain", 0.0f);
    const auto startDrag = f.normalised ("out_gain");

    f.pointer.press (onOutputFader);
    f.pointer.dragTo (onOutputFader + juce::Point<float> (0, -20));
    matcher.gainOffsetDb = -6.0f;
    matcher.resultValid = true;
    matcher.resultReady = true;
    tick (f.h);
    EXPECT_TRUE (matcher.resultReady.load()); // still waiting in the matcher
    const auto dragged = plainOf (f.h, "out_gain");
    f.pointer.dragTo (onOutputFader + juce::Point<float> (0, -30));
    f.pointer.release (onOutputFader + juce::Point<float> (0, -30));
    // Read after the release but before the next tick, while the waiting offset has not been added
    // yet; this is the base it will be added to.
    const auto released = plainOf (f.h, "out_gain");
    EXPECT_GT (released, dragged);

    tick (f.h);
    EXPECT_NEAR (plainOf (f.h, "out_gain"), released - 6.0f, 1.0e-3f);
    EXPECT_EQ (undoName (f.h), "Mixer auto gain");
    undo (f.h);
    EXPECT_NEAR (plainOf (f.h, "out_gain"), released, 1.0e-3f); // the drag is a step of its own
    EXPECT_EQ (undoName (f.h), "Mixer output edit");
    undo (f.h);
    EXPECT_NEAR (f.normalised ("out_gain"), startDrag, 1.0e-4f);
}

// The pulse is 0.5 + 0.5 * cos (phase), and the phase moves by 2 pi / 48 = 0.1308997 a tick. It
// stands at about 0.9957 after one tick and is back at 1 after 48. Once the matcher stops, the
// next tick sets it to 0 wherever it was in the cycle.
TEST (MixCellAuto, pulsesOncePerFortyEightTicksWhileTheMatcherRuns)
{
    OutputFixture f;
    auto& matcher = f.h.getProcessor().autoGain;
    matcher.running = true;
    tick (f.h);
    EXPECT_NEAR (f.cell.autoPulse, 0.5f + 0.5f * std::cos (0.1308997f), 1.0e-4f);
    // Counts from 1 because the tick above has already made the first of the 48 steps.
    for (int i = 1; i < 48; ++i)
        f.cell.timerCallback();
    EXPECT_NEAR (f.cell.autoPulse, 1.0f, 1.0e-3f); // a whole cycle
    matcher.running = false;
    tick (f.h);
    EXPECT_EQ (f.cell.autoPulse, 0.0f);
}

//==============================================================================
TEST (MeterBallistics, showTheHeldPeakInDecibelsRisingQuicklyAndFallingSlowly)
{
    // A peak of 0.01 is -40 dB and is held at the floor of -30, just like silence. The conversion
    // has no matching ceiling at 12: a peak of 4 gives 12.04.
    struct Level { float peak, db; };
    for (const auto& c : { Level { 0.0f, -30.0f }, Level { 1.0f, 0.0f }, Level { 0.5f, -6.0206f }, Level { 0.01f, -30.0f },
                           Level { 4.0f, 12.0412f } })
        EXPECT_NEAR (meterLevelDb (c.peak), c.db, 1.0e-3f) << c.peak;

    // The first factor serves a rise and the second a fall, each as a share of the distance left:
    // -12 + 0.85 * 12 = -1.8, and 0 - 0.22 * 30 = -6.6.
    EXPECT_NEAR (approach (-12.0f, 0.0f, 0.85f, 0.22f), -1.8f, 1.0e-5f);
    EXPECT_NEAR (approach (0.0f, -30.0f, 0.85f, 0.22f), -6.6f, 1.0e-5f);

    // Built over silence, the meters show it from their first paint; then they rise by the factor.
    OutputFixture f;
    EXPECT_FLOAT_EQ (f.cell.inputDb, -30.0f);
    EXPECT_FLOAT_EQ (f.cell.outputDb, -30.0f);
    auto& meter = f.h.getProcessor().inputLevel;
    meter.prepare (2, 48000.0, 0.1);
    meter.measureBlock (filled (2, 480, 0.5f));
    tick (f.h);
    // One tick covers 85 % of the way from -30 to -6.02, so the meter shows about -9.62 and not
    // yet the level itself.
    EXPECT_NEAR (f.cell.inputDb, -30.0f + 0.85f * (-6.0206f + 30.0f), 1.0e-3f);
    EXPECT_FLOAT_EQ (f.cell.outputDb, -30.0f); // an unprepared meter reads silence
}

TEST (MeterBallistics, aMeterWithoutNewSamplesFor100MsShowsSilenceAndResumesAtItsNewLevelWithoutTheOldPeak)
{
    // A host that stops calling while its transport stands, then plays quieter material: the peak
    // held before the pause must not come back when the blocks resume.
    constexpr int samplesPerTick = 1632; // 34 ms at 48 kHz: blocks arrive in real time
    const float minus20Db = juce::Decibels::decibelsToGain (-20.0f);

    // source picks the level in the processor and shown the member of the cell that displays it,
    // so the same body runs for both meters.
    struct Meter { const char* name; LevelSource& (*source) (EditorHarness&); float MixCell::*shown; };
    const Meter meters[] = {
        { "input", [] (EditorHarness& h) -> LevelSource& { return h.getProcessor().inputLevel; }, &MixCell::inputDb },
        { "output", [] (EditorHarness& h) -> LevelSource& { return h.getProcessor().outputLevel; }, &MixCell::outputDb },
    };

    for (const auto& m : meters)
    {
        OutputFixture f;
        auto& meter = m.source (f.h);
        const auto shown = [&] { return f.cell.*(m.shown); };
        meter.prepare (2, 48000.0, 0.1);

        // Each tick leaves 15 % of the distance, so six of them shrink the initial 30 dB to about
        // 0.0003 dB, well within the tolerance.
        for (int i = 0; i < 6; ++i)
        {
            meter.measureBlock (filled (2, samplesPerTick, 1.0f)); // 0 dB
            tick (f.h);
        }
        EXPECT_NEAR (shown(), 0.0f, 0.01f) << m.name;

        tick (f.h); // 34 and 68 ms without blocks: the peak still stands
        tick (f.h);
        EXPECT_NEAR (shown(), 0.0f, 0.01f) << m.name;

        // A second without blocks is far beyond the 100 ms limit and gives the slow fall, 22 % of
        // the remaining distance a tick, time to come within half a decibel of the floor.
        f.h.advance (1000.0);
        EXPECT_LT (shown(), -29.5f) << m.name;
        // The level source is checked as well as the display, because a peak that was merely
        // hidden could show again with the next block.
        EXPECT_EQ (meter.getPeak (0), 0.0f) << m.name << ": the stale peak is cleared";
        EXPECT_EQ (meter.getRms (1), 0.0f) << m.name;

        // The maximum catches a brief flash of the old peak that the final value would miss: a
        // tick towards 0 dB would show -30 + 0.85 * 30 = -4.5, while one towards -20 dB shows
        // -21.5.
        auto highest = -100.0f;
        for (int i = 0; i < 20; ++i) // 680 ms of audio at -20 dB, longer than the meter's hold
        {
            meter.measureBlock (filled (2, samplesPerTick, minus20Db));
            tick (f.h);
            highest = std::max (highest, shown());
        }
        EXPECT_LE (highest, -19.99f) << m.name << ": never above the resumed level";
        EXPECT_NEAR (shown(), -20.0f, 0.05f) << m.name;
    }
}

TEST (MixCellRepaints, aMovingMeterRepaintsItsFaderOnlyACellAtRestNothingAndACoveredCellWaits)
{
    OutputFixture f;
    CoverStage stage (f.cell);

    f.h.advance (3000.0); // the meters and the band display settle on silence
    // Created after the settling time, so that requests made on the way to silence are not
    // counted.
    RepaintRecorder recorder (f.cell);
    for (int i = 0; i < 3; ++i)
        tick (f.h);
    EXPECT_EQ (recorder.requests(), 0) << "nothing the cell shows moved";

    auto& meter = f.h.getProcessor().inputLevel;
    meter.prepare (2, 48000.0, 0.1);
    meter.measureBlock (filled (2, 480, 0.5f));
    tick (f.h);
    // The tracks of the two faders in pixels. About 18 pixels lie between them, so a repaint with
    // a small margin around one need not touch the other.
    const auto inputFader = Layout::toPixels (95.776115f, 207.97014f, 14.925373f, 102.71642f, 1.0f);
    const auto outputFader = Layout::toPixels (128.61194f, 207.97014f, 14.925373f, 102.71642f, 1.0f);
    const auto repainted = recorder.region().getBounds();
    EXPECT_TRUE (repainted.contains (inputFader)) << repainted.toString();
    EXPECT_FALSE (repainted.intersects (outputFader)) << repainted.toString();
    // The track is about 103 pixels high and a third of the cell is 115, which allows a margin
    // around the fader but not a repaint of the whole column.
    EXPECT_LT (repainted.getHeight(), f.cell.getHeight() / 3) << "the rest of the cell is left as drawn";

    // Under an opaque cover the cell asks for nothing; once it goes, what moved meanwhile is drawn.
    stage.cover.setVisible (true);
    // Cleared once the cover is up, so that the meter's movement before it does not count below.
    recorder.clear();
    const auto* beneath = RepaintCount::of (stage.parent);
    const auto counted = beneath->count();
    for (int i = 0; i < 300; ++i) // ten seconds of a moving meter behind an open browser
    {
        meter.measureBlock (filled (2, 480, 0.01f * (float) (1 + i % 100))); // rising: a new peak every tick
        tick (f.h);
    }
    EXPECT_EQ (recorder.requests(), 0);
    EXPECT_GT (beneath->count(), counted) << "a change of what the cover hides all the same";
    // A region that took in a new rectangle on each of the 300 ticks would go far beyond 12, so
    // the bound shows that it does not grow with the time spent covered.
    EXPECT_LE (f.cell.pendingRepaint.getNumRectangles(), 12) << "what waits is the changed areas, not each tick's copy";

    stage.cover.setVisible (false);
    // One tick after the cover has gone is enough for the waiting areas to be asked for.
    tick (f.h);
    EXPECT_TRUE (recorder.region().getBounds().contains (inputFader));
    EXPECT_LE (recorder.requests(), 12);
}

// Compares the cell before and after a tick and allows a difference only inside the region asked
// for. On screen just that region is drawn again, so a changed pixel outside it would stay stale.
TEST (MixCellRepaints, everyPixelATickChangesLiesInWhatItRepaints)
{
    for (const auto scale : { 1.0f, 1.5f })
        for (const auto theme : { Theme::dark, Theme::light })
        {
            SCOPED_TRACE (juce::String (scale) + (theme == Theme::dark ? " dark" : " light"));
            OutputFixture f (scale, theme);
            auto& input = f.h.getProcessor().inputLevel;
            auto& output = f.h.getProcessor().outputLevel;
            input.prepare (2, 48000.0, 0.1);
            output.prepare (2, 48000.0, 0.1);
            auto& bands = f.h.context.bandLevels;
            bands.prepare ({ 48000.0, 512, 2 });
            // Keeps the auto gain pulse moving, so that its changes have to be covered as well.
            f.h.getProcessor().autoGain.running = true;

            juce::AudioBuffer<float> tone (2, 512);
            // Counts cycles, not radians, and runs on from block to block, so the sine has no jump
            // where a block starts or where the frequency changes.
            double phase = 0.0;
            for (int step = 0; step < 12; ++step)
            {
                const auto before = paintToImage (f.cell);
                // Declared outside the recorder's scope to keep the region after it; the second
                // paint then takes place with recording over.
                juce::RectangleList<int> repainted;
                {
                    RepaintRecorder recorder (f.cell);
                    // Steps 0, 3, 6 and 9 are loud for the input and the others quiet. The output
                    // gets the opposite, 0.1 against 0.9 and 0.8 against 0.2, so the two meters
                    // are driven in different directions.
                    const auto level = step % 3 == 0 ? 0.9f : 0.2f;
                    input.measureBlock (filled (2, 480, level));
                    output.measureBlock (filled (2, 480, 1.0f - level));
                    // The first six steps carry 40 Hz and the last six 900 Hz, which changes the
                    // balance between the bands midway.
                    for (int i = 0; i < 512; ++i, phase += (step < 6 ? 40.0 : 900.0) / 48000.0)
                        for (int c = 0; c < 2; ++c)
                            tone.setSample (c, i, level * static_cast<float> (std::sin (juce::MathConstants<double>::twoPi * phase)));
                    bands.process (tone, 512);
                    tick (f.h);
                    repainted = recorder.region();
                }
                // A meter settling by less than the cell notices moves an anti-aliased edge by a level at most.
                EXPECT_LE (channelDistanceOutside (before, paintToImage (f.cell), repainted), 1) << "step " << step;
            }
        }
}

// The rows share one gate, so each starts from the state and hold that the row before left, and
// the gate starts open. It closes at -83 but not at -80, and opens at -70 but not at -78. The two
// thresholds thus lie apart, and a level between them keeps the present state, which prevents
// flicker around a single limit.
TEST (BandGate, changesAtMostOncePerEightTicksWithItsOwnThresholds)
{
    struct Step { float activityDb; int ticks; bool open; };
    const Step steps[] = {
        { -90.0f, 7, true },  // quiet at once, but the hold from the start runs eight ticks
        { -90.0f, 1, false }, // the eighth tick closes it
        { -70.0f, 7, false }, // loud again: held closed
        { -70.0f, 1, true },
        { -80.0f, 20, true }, // between the thresholds nothing changes
        { -83.0f, 1, false }, // the hold has run out long ago: closes at once
        { -78.0f, 20, false },
    };
    MixCell::BandGate gate;
    for (const auto& step : steps)
    {
        for (int i = 0; i < step.ticks; ++i)
            gate.step (step.activityDb);
        EXPECT_EQ (gate.open, step.open) << step.activityDb;
    }
}

TEST (BandDisplay, risesWithTheBandsAndFadesOutWhenTheyFallSilent)
{
    OutputFixture f;
    auto& bands = f.h.context.bandLevels;
    bands.prepare ({ 48000.0, 512, 2 });

    juce::AudioBuffer<float> tone (2, 512);
    double phase = 0.0;
    for (int block = 0; block < 40; ++block)
    {
        for (int i = 0; i < 512; ++i, phase += 40.0 / 48000.0)
            for (int c = 0; c < 2; ++c)
                tone.setSample (c, i, 0.5f * static_cast<float> (std::sin (juce::MathConstants<double>::twoPi * phase)));
        bands.process (tone, 512);
        tick (f.h);
    }
    EXPECT_GT (f.cell.bandDisplay[0], 0.8f); // a 40 Hz tone: the sub band leads
    EXPECT_LT (f.cell.bandDisplay[2], f.cell.bandDisplay[0]);
    EXPECT_GT (f.cell.presence, 0.99f);

    juce::AudioBuffer<float> silence (2, 512);
    silence.clear();
    // Five times as many rounds as the tone had, enough for the gate to close and for the presence
    // to fall from above 0.99 to below 0.005.
    for (int block = 0; block < 200; ++block)
    {
        bands.process (silence, 512);
        f.cell.timerCallback();
    }
    EXPECT_LT (f.cell.presence, 0.005f);
    EXPECT_FALSE (f.cell.gate.open);
}

//==============================================================================
TEST (MixCellPreview, showsTheEqualiserCurveWhileTheStripIsDraggedOrHoveredWithPreviewsOn)
{
    OutputFixture f;
    auto& ui = f.h.getUiState();
    const auto preview = [&] { return static_cast<bool> (ui.get (UIState::MIX_BAND_PREVIEW)); };

    // With the setting on, hovering over the strip is enough to show the curve, and moving on to a
    // fader takes it away again.
    ui.set (UIState::SPECTRUM_PANEL_PREVIEW, true);
    f.pointer.move (onLowBand);
    EXPECT_TRUE (preview());
    f.pointer.move (onInputFader);
    EXPECT_FALSE (preview());

    ui.set (UIState::SPECTRUM_PANEL_PREVIEW, false);
    f.pointer.move (onLowBand);
    EXPECT_FALSE (preview());
    f.pointer.press (onSubLowCrossover);
    EXPECT_TRUE (preview()); // a drag shows it whatever the setting
    f.pointer.release (onSubLowCrossover);
    // The pointer is still over the strip at this point, but with the setting off hovering alone
    // does not keep the curve.
    EXPECT_FALSE (preview());
}

TEST (MixCellHover, publishesEachTargetsTooltipAndLightsTheBandMarker)
{
    OutputFixture f;
    auto& ui = f.h.getUiState();
    ui.set (UIState::SHOW_TOOLTIPS, true);
    const auto tooltip = [&] { return ui.get (UIState::TOOLTIP_TEXT).toString(); };

    struct Case { juce::Point<float> at; const char* text; };
    // The pointer goes straight from one target to the next, so each text has to replace the one
    // before it.
    for (const auto& c : { Case { onInputFader, "Adjust the input gain" },
                           Case { onAuto, "Click to auto-match the Output level to the Input based on the currently playing material" },
                           Case { { 100, 80 }, "Fine-tune the split between the Low and Hi output EQ bands" },
                           Case { onLowBand, "Set the level of the Low band" },
                           Case { onEffectHalf, "Set the mix between the fully dry and the processed signal" } })
    {
        f.pointer.move (c.at);
        EXPECT_EQ (tooltip(), c.text) << c.at.toString();
    }

    f.pointer.move (onLowBand);
    for (int i = 0; i < 10; ++i)
        f.cell.timerCallback();
    EXPECT_GT (f.cell.bandEmphasis[1], 0.99f);
    // The emphasis is kept for each band separately: the neighbour stays at exactly 0 while the
    // hovered one climbs.
    EXPECT_EQ (f.cell.bandEmphasis[0], 0.0f);
    f.pointer.move (onEffectHalf);
    // A single tick off the band takes away a quarter of the emphasis, from about 1 to 0.75.
    f.cell.timerCallback();
    EXPECT_NEAR (f.cell.bandEmphasis[1], 0.75f, 0.01f); // it fades more slowly than it came

    f.pointer.exit ({ -5, -5 });
    // The hover target must go at once with the exit, while the text is looked at only after
    // another 100 ms.
    EXPECT_EQ (f.cell.hoverTarget, MixCell::None);
    f.h.advance (100.0);
    EXPECT_EQ (tooltip(), "");
}

// Calls the button's click handler directly. Hosts record automation by gesture, so one toggle has
// to come as exactly one begin and one end. The second click brings the value back from 1 to 0.
TEST (MixCellBypass, togglesTheBypassInOneGestureAsANewUndoStep)
{
    OutputFixture f;
    auto& bypass = parameterOf (f.h, "out_bypass");
    Gestures gestures (bypass);

    EXPECT_EQ (stepOpenAfter (f.h, [&] { f.cell.bypassButton.onClick(); }), "");
    EXPECT_EQ (bypass.getValue(), 1.0f);
    EXPECT_EQ (gestures.begun, 1);
    EXPECT_EQ (gestures.ended, 1);
    f.cell.bypassButton.onClick();
    EXPECT_EQ (bypass.getValue(), 0.0f);

    // The highlight follows the popup: it comes and goes with BYPASS_MODAL_OPEN while the bypass
    // parameter stays at 0.
    EXPECT_FALSE (f.cell.bypassButton.active);
    f.h.getUiState().set (UIState::BYPASS_MODAL_OPEN, true);
    EXPECT_TRUE (f.cell.bypassButton.active); // lit while the bypass popup is open
    f.h.getUiState().set (UIState::BYPASS_MODAL_OPEN, false);
    EXPECT_FALSE (f.cell.bypassButton.active);
}

TEST (MixCellSliders, editHpfAndMonoInTheirOwnOutputEditSteps)
{
    OutputFixture f;
    // Compares addresses, so each slider has to be bound to that very parameter and not just to
    // one with the same value.
    EXPECT_EQ (f.cell.hpfSlider.getParameter(), &parameterOf (f.h, "out_hpf"));
    EXPECT_EQ (f.cell.monoSlider.getParameter(), &parameterOf (f.h, "out_mono_freq"));
    EXPECT_EQ (f.cell.hpfSlider.getBounds(), juce::Rectangle<int> (49, 126, 100, 15));

    auto& slider = f.cell.hpfSlider.getSlider();
    EXPECT_EQ (stepOpenAfter (f.h,
                              [&]
                              {
                                  // The braces zero the fields that are not set here. The event
                                  // lands at 50, 7, about the middle of the 100 by 15 slider.
                                  juce::MouseWheelDetails wheel {};
                                  wheel.deltaY = 0.5f;
                                  slider.mouseWheelMove (mouseEventOn (slider, { 50, 7 }), wheel);
                              }),
               "Mixer output edit");
    EXPECT_GT (plainOf (f.h, "out_hpf"), 0.0f);
}

//==============================================================================
TEST (GainFader, lightsNoTickAtMinusThirtyAllEighteenAtPlusTwelveTheTopFiveHot)
{
    OutputFixture f (2.0f);
    const juce::Rectangle<float> area (20.0f, 20.0f, 30.0f, 216.0f); // 12 pixels per tick
    // The middle row of a tick, counted from the top: tick 0 is read at 20 + 0.5 * 12 = 26 and
    // tick 17 at 230. The middle keeps the sample away from the edges between ticks.
    const auto tickRow = [&] (int i) { return static_cast<int> (area.getY() + (static_cast<float> (i) + 0.5f) / 18.0f * area.getHeight()); };
    // Paints the fader alone with the level passed in, so neither a meter nor the rise and fall
    // over ticks affects the picture.
    const auto paintAt = [&] (float db)
    { return paintWith (80, 260, [&] (juce::Graphics& g) { f.cell.paintGainFader (g, area, nullptr, db, MixCell::InputGain); }); };

    const auto quiet = paintAt (-30.0f), loud = paintAt (12.0f);
    const auto tickColour = Tokens::Mixer::Mix::meterTickColour;
    for (int i = 0; i < 18; ++i)
    {
        const auto row = tickRow (i);
        EXPECT_LT (channelDistance (quiet.getPixelAt (35, row), tickColour), 24) << i;
        const auto lit = loud.getPixelAt (35, row);
        EXPECT_GT (channelDistance (lit, quiet.getPixelAt (35, row)), 8) << i; // the lowest lit ticks are dim
        // Compares two truth values, so the hot colour is required in ticks 0 to 4 and refused in
        // the 13 below them.
        EXPECT_EQ (channelDistance (lit, Tokens::Mixer::Mix::meterTickHot) < 24, i < 5) << i;
    }
}

TEST (OutputTexts, splitUnitsShowTheMixSharesAndMeasureText)
{
    EditorHarness h;
    setPlain (h, "sat_sub_lo_xover", 70.0f);
    setPlain (h, "out_gain", -3.0f);
    setPlain (h, "sat_narrow_high", 3400.0f);

    struct Case { const char* id; const char* value; const char* unit; };
    // In the kHz row the unit stays inside the value text, while Hz and dB are split off.
    for (const auto& c : { Case { "sat_sub_lo_xover", "70", "Hz" }, Case { "out_gain", "-3.0", "dB" }, Case { "sat_narrow_high", "3.4 kHz", "" } })
    {
        const auto [value, unit] = splitParamReadout (&parameterOf (h, c.id));
        EXPECT_EQ (value, c.value) << c.id;
        EXPECT_EQ (unit, c.unit) << c.id;
    }
    EXPECT_EQ (splitParamReadout (nullptr), std::make_pair (juce::String(), juce::String()));

    struct Shares { float mix; const char* dry; const char* wet; };
    // At 0.125 the exact shares are 87.5 and 12.5. The expected 88 and 12 still add up to 100,
    // where rounding both up would show 101.
    for (const auto& c : { Shares { 0.75f, "25%", "75%" }, Shares { 1.0f, "0%", "100%" }, Shares { 0.125f, "88%", "12%" } })
        EXPECT_EQ (mixShareTexts (c.mix), std::make_pair (juce::String (c.dry), juce::String (c.wet))) << c.mix;

    const auto font = h.lookAndFeel.cachedFontForSpec (Tokens::Mixer::Mix::kFieldLabel);
    EXPECT_EQ (measureTextWidth (font, ""), 0.0f);
    EXPECT_GT (measureTextWidth (font, "70"), 0.0f);
    EXPECT_GT (measureTextWidth (font, "700"), measureTextWidth (font, "70"));
}

// Counts pixels near the glow colour in a small box, so the marker has to be absent at rest and
// present after the hover.
TEST (OutputCellPaint, drawsInBothThemesWithAndWithoutHover)
{
    for (const auto theme : { Theme::dark, Theme::light })
    {
        OutputFixture f (1.5f, theme);
        f.cell.setTheme (theme);
        const auto plain = paintToImage (f.cell);
        // Set directly, without a pointer event; the ten ticks that follow give the emphasis time
        // to rise before the second paint.
        f.cell.hoverTarget = MixCell::BandLow;
        for (int i = 0; i < 10; ++i)
            f.cell.timerCallback();
        const auto hovered = paintToImage (f.cell);

        // The low band's marker appears at the middle of its band (gain 0 dB), above the flat display.
        const auto [c1, c2] = f.cell.crossoverUnits();
        // The middle between the crossovers, shifted by 7.01, goes through two factors: 1.4925373
        // to reach the cell's design units and 1.5 for the UI scale. The numbers for y are design
        // units already and need only the second: 84.59 * 1.5 = 126.9.
        const auto x = ((c1 + c2) * 0.5f + 7.01f) * 1.4925373f * 1.5f;
        const auto y = (54.365482f + 60.447758f * 0.5f) * 1.5f;
        const auto around = juce::Rectangle<float> (x - 15.0f, y - 9.0f, 30.0f, 18.0f).toNearestInt();
        const auto glow = f.h.lookAndFeel.getColours().bandGlow();
        EXPECT_EQ (countPixelsNear (plain, glow, 40, around), 0);
        EXPECT_GT (countPixelsNear (hovered, glow, 40, around), 30);
    }
}

namespace
{
/** An output cell that lets a test act at the start of its paint, before anything is drawn. */
struct OutputCellWithPaintHook : MixCell
{
    using MixCell::MixCell;

    // Depends on the cell asking for its background colour as it paints. The exchange empties the
    // hook before running it, so it acts once and is not entered again if the hook itself leads
    // back here.
    juce::Colour getCellBackgroundColour() const override
    {
        if (auto hook = std::exchange (whilePainting, nullptr))
            hook();
        return MixCell::getCellBackgroundColour();
    }

    // Mutable because the overridden getter is const and still has to empty it.
    mutable std::function<void()> whilePainting;
};
} // namespace

TEST (MixCellRepaints, aMixThatMovesAfterTheTickEndsOnScreenAsItStands)
{
    // Host automation moves the mix after the cell's tick: before the paint that tick asked for
    // (which the frame's budget may put off) or while it runs, and back to where the tick saw it;
    // or before a paint of a moving meter alone. After the next tick the field on screen (what the
    // last paint that covered it drew, or a new paint if the tick asked for one) shows the mix as it
    // stands.
    enum class Moves { beforeThePaint, whileItPaints, beforeAMeterPaint };
    struct Case { const char* what; Moves moves; float endsAt; };
    // In the first two rows the mix can be drawn at 35 % and is back at 100 %, the value the last
    // tick saw, when the next tick comes. Comparing one tick with the next would find no change
    // and leave the wrong picture, so what was painted has to count. In the third row a paint
    // takes place that does not draw the field, and it must not pass for one that did.
    const Case cases[] = {
        { "before the paint, and back", Moves::beforeThePaint, 1.0f },
        { "while it paints, and back", Moves::whileItPaints, 1.0f },
        { "before a meter's paint", Moves::beforeAMeterPaint, 0.35f },
    };
    const auto field = Layout::toPixels (10.462687f, 207.97014f, 74.11939f, 102.71642f, 1.0f);
    const auto inputFader = Layout::toPixels (95.776115f, 207.97014f, 14.925373f, 102.71642f, 1.0f);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EditorHarness h;
        OutputCellWithPaintHook cell { h.context };
        cell.setSize (154, 346);
        cell.setVisible (true);
        auto& mix = parameterOf (h, "out_mix");
        const auto moveMix = [&mix] { mix.setValueNotifyingHost (0.35f); };

        cell.timerCallback(); // sees 100 %
        // Stands for what the screen shows of the field, and is replaced only when a paint covers
        // the field.
        auto fieldOnScreen = paintToImage (cell).getClippedImage (field);
        switch (c.moves)
        {
            case Moves::beforeThePaint:
                moveMix();
                fieldOnScreen = paintToImage (cell).getClippedImage (field);
                break;
            case Moves::whileItPaints:
                cell.whilePainting = moveMix;
                fieldOnScreen = paintToImage (cell).getClippedImage (field);
                break;
            case Moves::beforeAMeterPaint:
                // The paint that follows is clipped to the input fader, so fieldOnScreen keeps its
                // picture of 100 % and the next tick has to ask for the field.
                moveMix();
                (void) paintWith (cell.getWidth(), cell.getHeight(), [&cell, inputFader] (juce::Graphics& g)
                                  {
                                      g.reduceClipRegion (inputFader);
                                      cell.paintEntireComponent (g, true);
                                  });
                break;
        }
        mix.setValueNotifyingHost (c.endsAt);

        RepaintRecorder recorder (cell);
        cell.timerCallback();
        const auto current = paintToImage (cell).getClippedImage (field);
        // A requested repaint brings the screen up to date. Without one the older picture stays,
        // and it must then match a fresh paint exactly.
        if (recorder.region().getBounds().contains (field))
            fieldOnScreen = current;
        EXPECT_EQ (channelDistance (fieldOnScreen, current), 0);
    }
}
