/*
 * Follows the sub layer's stepper row from geometry to parameter: which control a point belongs
 * to, what a press writes, what the texts say, and how typing or dragging on the value label edits
 * the same parameters. Offset mode works on sub_tracking_offset and frequency mode on sub_freq.
 * The bare stepper fixture switches modes through a flag, whereas the bound cell takes its mode
 * from sub_auto_freq and needs a tick to notice a change. Results are read back from the
 * parameters, so the expected numbers include their rounding and range limits.
 */
#include "gui/mixer/MixerStepper.h"
#include "gui/mixer/PlotCellBindings.h"
#include "gui/mixer/StepperValueLabel.h"
#include "gui/mixer/SubLayerCell.h"
#include "gui/mixer/MixerTestSupport.h"
#include "processor/UIState.h"

#include <gtest/gtest.h>

using namespace vandrelith;
using namespace vandrelith::test;
using Hit = MixerStepper::Hit;

namespace
{
/** A stepper on the sub layer's offset and frequency parameters. */
struct StepperFixture
{
    // Wires the stepper by hand, without a cell, so that a test can change its mode, caption or
    // fine tuning directly.
    StepperFixture()
    {
        stepper.pitchParam = &parameterOf (h, "sub_tracking_offset");
        stepper.freqParam = &parameterOf (h, "sub_freq");
        // The callback reads the flag at the time of the call, so tests can set it after
        // construction. It captures this, so the fixture must stay where it was built.
        stepper.fineTune = [this] { return fine; };
        // The row starts at y = 300 rather than 0, so a hit test that ignored the row's own origin
        // would fail.
        stepper.bounds = { 0.0f, 300.0f, 250.0f, 34.6f };
    }

    // The stepper's initialiser uses this harness's look and feel, so the harness has to come
    // first.
    EditorHarness h;
    MixerStepper stepper { h.lookAndFeel };
    bool fine = false;
};
} // namespace

TEST (MixerStepperZones, triangleZonesReachTenUnitsBeyondTheGroupAndTheValueSitsBetween)
{
    StepperFixture f;
    struct Case { juce::String caption; float x, y; Hit hit; };
    // With a caption the group is right-aligned: t = 250 - 31.4 - 97.5 = 121.1; without, centred: t = 76.25.
    const Case cases[] = {
        { "AUTO PITCH", 111.0f, 310.0f, Hit::row },      { "AUTO PITCH", 111.2f, 310.0f, Hit::previous },
        { "AUTO PITCH", 151.0f, 300.0f, Hit::previous }, { "AUTO PITCH", 151.2f, 310.0f, Hit::value },
        { "AUTO PITCH", 188.5f, 310.0f, Hit::value },    { "AUTO PITCH", 188.7f, 310.0f, Hit::next },
        { "AUTO PITCH", 228.5f, 334.5f, Hit::next },     { "AUTO PITCH", 228.7f, 310.0f, Hit::row },
        { "AUTO PITCH", 20.0f, 310.0f, Hit::row },       { "AUTO PITCH", 150.0f, 299.9f, Hit::none },
        { "AUTO PITCH", 150.0f, 334.6f, Hit::none },     { "AUTO PITCH", 250.0f, 310.0f, Hit::none },
        { "", 66.3f, 310.0f, Hit::previous },            { "", 107.0f, 310.0f, Hit::value },
        { "", 183.6f, 310.0f, Hit::next },               { "", 66.2f, 310.0f, Hit::row },
    };
    for (const auto& c : cases)
    {
        // Only the caption changes between cases, with no layout call after it, so the zones have
        // to follow the current caption.
        f.stepper.caption = c.caption;
        EXPECT_EQ (f.stepper.hitTest ({ c.x, c.y }), c.hit) << c.caption << " at " << c.x << ", " << c.y;
    }
}

TEST (MixerStepperZones, theValueLabelAndTrianglesFollowTheGroupAndTheScale)
{
    EditorHarness h (1.5f);
    MixerStepper stepper (h.lookAndFeel);
    stepper.caption = {};
    // These bounds are already in pixels, while the stepper scales the group's own widths by the
    // look and feel's factor.
    stepper.bounds = { 0.0f, 450.0f, 300.0f, 52.0f };
    const auto geometry = stepper.geometry();
    // The group is 97.5 * 1.5 = 146.25 pixels wide, and centring it in 300 gives t = 150 - 73.125
    // = 76.875. The value label then starts 30 * 1.5 = 45 pixels further on, and the triangles are
    // centred on the row's middle at 450 + 26 = 476.
    const auto t = 150.0f - 97.5f * 1.5f * 0.5f;

    struct Case { const char* part; juce::Rectangle<float> actual, expected; };
    const Case cases[] = {
        { "value", geometry.valueLabel, { t + 45.0f, 450.0f, 56.25f, 52.0f } },
        { "previous", geometry.previousTriangle, { t, 476.0f - 4.125f, 8.25f, 8.25f } },
        { "next", geometry.nextTriangle, { t + 146.25f - 8.25f, 476.0f - 4.125f, 8.25f, 8.25f } },
    };
    for (const auto& c : cases)
    {
        EXPECT_NEAR (c.actual.getX(), c.expected.getX(), 1.0e-3f) << c.part;
        EXPECT_NEAR (c.actual.getY(), c.expected.getY(), 1.0e-3f) << c.part;
        EXPECT_NEAR (c.actual.getWidth(), c.expected.getWidth(), 1.0e-3f) << c.part;
        EXPECT_NEAR (c.actual.getHeight(), c.expected.getHeight(), 1.0e-3f) << c.part;
    }
}

TEST (MixerStepperSteps, offsetsMoveByOctaveStopsOrSemitonesAndStopAtTheEnds)
{
    struct Case { float offset; bool fine; bool canPrevious, canNext; float afterPrevious, afterNext; };
    // The octave stops are -24, -12, 0, 12 and 24. A press jumps by 12 only from a stop and with
    // fine tuning off; otherwise it moves by 1. At an end the outward direction reports that it
    // cannot step, and pressing it anyway leaves the parameter alone.
    const Case cases[] = {
        { -12.0f, false, true, true, -24.0f, 0.0f },
        { 0.0f, false, true, true, -12.0f, 12.0f },
        { 24.0f, false, true, false, 12.0f, 24.0f },   // next is disabled and writes nothing
        { -24.0f, false, false, true, -24.0f, -12.0f },
        { -7.0f, false, true, true, -8.0f, -6.0f },    // between stops: one semitone per press
        { -12.0f, true, true, true, -13.0f, -11.0f },  // fine tune: always one semitone
        { -24.0f, true, false, true, -24.0f, -23.0f },
        { 24.0f, true, true, false, 23.0f, 24.0f },
    };
    for (const auto& c : cases)
    {
        StepperFixture f;
        f.fine = c.fine;
        setPlain (f.h, "sub_tracking_offset", c.offset);
        EXPECT_EQ (f.stepper.canStep (Hit::previous, c.offset), c.canPrevious) << c.offset << " fine " << c.fine;
        EXPECT_EQ (f.stepper.canStep (Hit::next, c.offset), c.canNext) << c.offset << " fine " << c.fine;
        // The value zone is a valid hit but has no direction, so it can never step.
        EXPECT_FALSE (f.stepper.canStep (Hit::value, c.offset));

        setPlain (f.h, "sub_tracking_offset", c.offset);
        f.stepper.stepPrev (c.offset);
        EXPECT_EQ (plainOf (f.h, "sub_tracking_offset"), c.afterPrevious) << c.offset << " fine " << c.fine;

        // The press before this one may have moved the parameter, so the starting offset is
        // restored before trying the other direction.
        setPlain (f.h, "sub_tracking_offset", c.offset);
        f.stepper.stepNext (c.offset);
        EXPECT_EQ (plainOf (f.h, "sub_tracking_offset"), c.afterNext) << c.offset << " fine " << c.fine;
    }
}

TEST (MixerStepperSteps, frequenciesMoveToTheNeighbouringNoteOrByOneHertz)
{
    // The frequency is first rounded to its nearest note and the step is taken from there. 65 Hz
    // is about MIDI note 35.9, so it counts as 36, and its neighbours are 37 at 69.30 Hz and 35 at
    // 61.74 Hz. 0 Hz is treated as note 0, which makes the next one note 1 at 8.66 Hz.
    EXPECT_NEAR (MixerStepper::neighbourNoteFrequency (65.0f, +1), 69.2957f, 1.0e-3f);
    EXPECT_NEAR (MixerStepper::neighbourNoteFrequency (65.0f, -1), 61.7354f, 1.0e-3f);
    EXPECT_NEAR (MixerStepper::neighbourNoteFrequency (440.0f, +1), 466.1638f, 1.0e-3f);
    EXPECT_NEAR (MixerStepper::neighbourNoteFrequency (0.0f, +1), 8.6620f, 1.0e-3f); // no log of 0

    struct Case { float hz; bool fine; bool canPrevious, canNext; float afterPrevious, afterNext; };
    // 20 Hz is nearest to note 15 at 19.45 Hz, so its next note is 16 at 20.60 Hz, which the 1 Hz
    // steps turn into 21. From 987 Hz, nearest to B5, the note below is 932.33 Hz and becomes 932.
    const Case cases[] = {
        { 65.0f, false, true, true, 62.0f, 69.0f },      // 61.74 and 69.30 Hz, held to the parameter's 1 Hz steps
        { 1000.0f, true, true, false, 999.0f, 1000.0f }, // at the top: next disabled, previous exactly 1 Hz lower
        { 20.0f, false, false, true, 20.0f, 21.0f },     // 20.60 Hz
        { 987.0f, false, true, true, 932.0f, 1000.0f },  // B5 + 1 = 1046.5 Hz, held at the range's end
    };
    for (const auto& c : cases)
    {
        StepperFixture f;
        f.fine = c.fine;
        f.stepper.frequencyMode = true;
        setPlain (f.h, "sub_freq", c.hz);
        // The offset argument stays at -12 in every case while the answers change with the
        // frequency, so in this mode they come from the frequency parameter.
        EXPECT_EQ (f.stepper.canStep (Hit::previous, -12.0f), c.canPrevious) << c.hz;
        EXPECT_EQ (f.stepper.canStep (Hit::next, -12.0f), c.canNext) << c.hz;

        f.stepper.stepPrev (-12.0f);
        EXPECT_EQ (plainOf (f.h, "sub_freq"), c.afterPrevious) << c.hz;
        // Asking canStep writes nothing, so the first press needed no reset; this second one does.
        setPlain (f.h, "sub_freq", c.hz);
        f.stepper.stepNext (-12.0f);
        EXPECT_EQ (plainOf (f.h, "sub_freq"), c.afterNext) << c.hz;
    }
}

TEST (MixerStepperSteps, withoutParametersNothingStepsOrBreaks)
{
    EditorHarness h;
    MixerStepper stepper (h.lookAndFeel);
    stepper.bounds = { 0.0f, 0.0f, 200.0f, 34.6f };
    // One offset on a stop, one between stops and one at the lower end, so that each stepping rule
    // is tried without a parameter.
    for (const auto offset : { 0.0f, 5.0f, -24.0f })
    {
        EXPECT_FALSE (stepper.canStep (Hit::previous, offset)) << offset;
        EXPECT_FALSE (stepper.canStep (Hit::next, offset)) << offset;
        stepper.stepPrev (offset);
        stepper.stepNext (offset);
    }

    stepper.frequencyMode = true;
    EXPECT_FALSE (stepper.canStep (Hit::next, 0.0f));
    stepper.stepNext (0.0f);
    // A missing frequency parameter reads as 0 Hz instead of being dereferenced.
    EXPECT_EQ (stepper.valueText (0.0f), "0 Hz");
    stepper.noteNames = true;
    EXPECT_EQ (stepper.valueText (0.0f), "0 Hz"); // no note for 0 Hz
}

TEST (MixerStepperTexts, offsetsReadInOctavesOrSemitonesAndFrequenciesInHertzOrNotes)
{
    struct OffsetCase { float offset; const char* text; };
    // The offset is rounded to whole semitones before the unit is chosen: 11.6 becomes 12 and
    // reads as +1 oct. Multiples of 12 read in octaves, and zero carries no plus sign.
    for (const auto& c : { OffsetCase { -12.0f, "-1 oct" }, OffsetCase { 0.0f, "0 oct" }, OffsetCase { 7.0f, "+7 st" },
                           OffsetCase { 24.0f, "+2 oct" }, OffsetCase { 5.0f, "+5 st" }, OffsetCase { -7.0f, "-7 st" },
                           OffsetCase { -24.0f, "-2 oct" }, OffsetCase { 11.6f, "+1 oct" } })
        EXPECT_EQ (MixerStepper::offsetText (c.offset), c.text) << c.offset;

    struct FrequencyCase { float hz; bool notes; const char* text; };
    // Kilohertz with one decimal begin at 1000 Hz. Notes are the nearest ones, spelled with sharps
    // and counted so that 440 Hz is A4; 1000 Hz is about 0.2 semitones above B5 and is named B5.
    for (const auto& c : { FrequencyCase { 65.0f, false, "65 Hz" }, FrequencyCase { 65.0f, true, "C2" },
                           FrequencyCase { 440.0f, true, "A4" }, FrequencyCase { 1000.0f, false, "1.0 kHz" },
                           FrequencyCase { 1000.0f, true, "B5" }, FrequencyCase { 131.0f, true, "C3" },
                           FrequencyCase { 69.0f, true, "C#2" } })
        EXPECT_EQ (MixerStepper::frequencyText (c.hz, c.notes), c.text) << c.hz;

    StepperFixture f;
    EXPECT_EQ (f.stepper.captionText(), "AUTO PITCH");
    f.stepper.frequencyMode = true;
    EXPECT_EQ (f.stepper.captionText(), "FREQUENCY");
    // An empty caption stays empty in frequency mode as well; the word FREQUENCY only replaces a
    // caption that is there.
    f.stepper.caption = {};
    EXPECT_EQ (f.stepper.captionText(), "");
}

TEST (StepperValueLabelEntry, readsALeadingNumberWithItsUnitAndIgnoresTextWithout)
{
    // An empty optional means that no number was found, which keeps such text apart from a typed
    // 0.
    struct Case { const char* text; bool frequencyMode; std::optional<float> value; };
    // Units ignore case and surrounding spaces. The k multiplies by 1000 in both modes, but oct
    // multiplies by 12 only in offset mode, so 2 oct is 24 semitones there and plain 2 in
    // frequency mode. A lone sign, point or letter e does not count as a number.
    const Case cases[] = {
        { "1.2k", true, 1200.0f },   { "1.5 kHz", true, 1500.0f }, { "65 hz", true, 65.0f },  { "2 oct", true, 2.0f },
        { "-1 oct", false, -12.0f }, { "7 st", false, 7.0f },      { "+5 st", false, 5.0f }, { " 2 OCT ", false, 24.0f },
        { "1 khz", false, 1000.0f }, { "", true, std::nullopt },   { "  ", false, std::nullopt },
        { "c2", true, std::nullopt }, { "e", false, std::nullopt }, { "oct", false, std::nullopt }, { "-", false, std::nullopt },
        { ".", true, std::nullopt },  { ".5", true, 0.5f },
    };
    for (const auto& c : cases)
        EXPECT_EQ (StepperValueLabel::parseEntry (c.text, c.frequencyMode), c.value) << "'" << c.text << "'";
}

namespace
{
/** The sub layer cell as the mixer binds it, at its mixer size. */
struct BoundSubLayer
{
    explicit BoundSubLayer (float scale = 1.0f) : h (scale)
    {
        bindSubLayerCell (cell, h.context);
        cell.setSize (263, 346);
        cell.setVisible (true);
        // The first tick lets the cell take over the parameter values before a test looks at it.
        tick (h);
    }

    void enterFrequencyMode()
    {
        // Writing 0 switches off automatic pitch, but the cell sees the new mode only after the
        // following tick. Without that tick the label would still act on the offset.
        setPlain (h, "sub_auto_freq", 0.0f);
        tick (h);
    }

    /** Types into the label's editor as a user would after a double-click, then presses Return. */
    void type (const juce::String& text)
    {
        // The handlers are called directly, so no window or keyboard focus is needed. The text is
        // parsed and applied when the editor closes with true.
        cell.valueLabel.mouseDoubleClick (HandlerPointer (cell.valueLabel).event ({ 5, 5 }, {}, 2, false));
        cell.valueLabel.editor.setText (text, false);
        cell.valueLabel.closeEditor (true);
    }

    // The cell is built from this harness's context, so the harness must precede it.
    EditorHarness h;
    SubLayerCell cell { h.context };
};
} // namespace

TEST (StepperValueLabelEntry, typedValuesAreClampedToTheActiveParameterInTheirOwnUndoStep)
{
    struct Case { bool frequencyMode; const char* text; const char* id; float expected; };
    // The parameters start at 65 Hz and -12 semitones, so rejected text has to leave those values.
    // 3 oct asks for 36 semitones and is held at the range's end of 24.
    const Case cases[] = {
        { true, "1.2k", "sub_freq", 1000.0f },           // the sub layer's range ends at 1000 Hz
        { true, "2 oct", "sub_freq", 20.0f },            // 2 Hz, held at the range's start
        { true, "c2", "sub_freq", 65.0f },               // no leading number: nothing written
        { true, "", "sub_freq", 65.0f },
        { false, "-1 oct", "sub_tracking_offset", -12.0f },
        { false, "7 st", "sub_tracking_offset", 7.0f },
        { false, "oct", "sub_tracking_offset", -12.0f },
        { false, "3 oct", "sub_tracking_offset", 24.0f },
    };
    for (const auto& c : cases)
    {
        BoundSubLayer f;
        if (c.frequencyMode)
            f.enterFrequencyMode();
        f.type (c.text);
        EXPECT_EQ (plainOf (f.h, c.id), c.expected) << c.text;
        // The editor closes even when the text held no number, so bad input cannot leave it open.
        EXPECT_FALSE (f.cell.valueLabel.editor.isVisible()) << c.text;
        // The undo name is checked only if the value moved. Rejected text, and -1 oct typed onto
        // an offset of -12, make no change that could be named.
        if (plainOf (f.h, c.id) != (c.frequencyMode ? 65.0f : -12.0f))
        {
            EXPECT_EQ (undoName (f.h), "Mixer plot edit") << c.text;
        }
    }
}

TEST (StepperValueLabelEntry, doubleClickOpensTheEditorOnTheValueWithTwoDecimalsAndEscapeAppliesNothing)
{
    BoundSubLayer f;
    auto& label = f.cell.valueLabel;
    label.mouseDoubleClick (HandlerPointer (label).event ({ 5, 5 }, {}, 2, false));
    EXPECT_TRUE (label.editor.isVisible());
    EXPECT_EQ (label.editor.getText(), "-12.00");

    // This text would write 5 if it were applied, so finding -12 afterwards shows that Escape
    // discarded it, even though a close with true follows.
    label.editor.setText ("5 st", false);
    label.editor.onEscapeKey();
    EXPECT_FALSE (label.editor.isVisible());
    label.closeEditor (true); // as the focus loss that follows would
    EXPECT_EQ (plainOf (f.h, "sub_tracking_offset"), -12.0f);

    f.enterFrequencyMode();
    label.mouseDoubleClick (HandlerPointer (label).event ({ 5, 5 }, {}, 2, false));
    // The same label now edits the frequency, because the mode is looked up when the editor opens.
    EXPECT_EQ (label.editor.getText(), "65.00");
}

TEST (StepperValueLabelDrag, twoHundredSixtyPixelsSpanTheFrequencyRangeAtEveryScaleAndOffsetsDoNotDrag)
{
    for (const auto scale : { 1.0f, 1.5f })
    {
        BoundSubLayer f (scale);
        auto& label = f.cell.valueLabel;
        HandlerPointer pointer (label);

        // The pointer moves up by a full 260 pixels, which would cross the whole range if dragging
        // worked in offset mode; neither parameter may move.
        pointer.drag ({ 10, 10 }, { 10, -250 });
        EXPECT_EQ (plainOf (f.h, "sub_tracking_offset"), -12.0f); // offset mode: no drag
        EXPECT_EQ (plainOf (f.h, "sub_freq"), 65.0f);

        f.enterFrequencyMode();
        auto& frequency = parameterOf (f.h, "sub_freq");
        struct Case { float startNormalised; float dy; };
        // Upward movement has a negative dy and raises the value. In normalised terms the drags
        // should end near 0.5 + 0.5 = 1, 1 - 1 = 0, 0.5 - 0.1 = 0.4 and 0.2 + 0.1 = 0.3, before
        // the limits and the 1 Hz steps apply.
        for (const auto& c : { Case { 0.5f, -130.0f }, Case { 1.0f, 260.0f }, Case { 0.5f, 26.0f }, Case { 0.2f, -26.0f } })
        {
            frequency.setValueNotifyingHost (c.startNormalised);
            // The start is read back because the parameter may have rounded the requested value;
            // computing from the request could end one step off.
            const auto start = frequency.getValue(); // held to the parameter's 1 Hz steps
            // The distance is not multiplied by the scale, so 260 real pixels cover the range at
            // 1.5 too.
            pointer.drag ({ 10, 10 }, { 10, 10 + c.dy });
            EXPECT_EQ (plainOf (f.h, "sub_freq"), frequency.convertFrom0to1 (juce::jlimit (0.0f, 1.0f, start - c.dy / 260.0f)))
                << c.startNormalised << " by " << c.dy << " at scale " << scale;
        }
        EXPECT_EQ (undoName (f.h), "Mixer plot edit");
    }
}
