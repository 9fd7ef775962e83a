/*
 * Drives the input handling that plot cells share, through a probe subclass whose plot hooks log
 * their calls. HandlerPointer sends events straight to the cell, which serves the stepper row
 * itself or hands the event to a hook; the tests then check that log along with the parameters,
 * the UI state and the undo step. A parameter written by a test reaches the cell at its next poll,
 * so a tick comes between the write and a check of the cell's mode. The last test polls and paints
 * while a second thread writes parameters.
 */
#include "gui/mixer/PlotCell.h"
#include "gui/mixer/SubLayerCell.h"
#include "gui/mixer/PlotCellBindings.h"
#include "gui/mixer/MixerTestSupport.h"
#include "processor/PluginParameters.h"
#include "processor/UIState.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace vandrelith;
using namespace vandrelith::test;

namespace
{
/** A plot cell on the resonance's stepper parameters that records which plot hooks ran. */
class ProbePlotCell : public PlotCell
{
public:
    explicit ProbePlotCell (Context& c) : PlotCell (c, "Probe", SourceId::Resonance)
    {
        using namespace PluginParameters::Resonance;
        stepper.pitchParam = parameters.getParameter ("reso_tracking_offset");
        stepper.caption = {};
        // The raw value is an atomic owned by the parameter tree, so the poll can read it while a
        // host thread writes.
        poller.watch (parameters.getRawParameterValue ("reso_tracking_offset"), &cachedOffset);
        pitchRecord = &PITCH;
        // Gives the stepper its second mode: it edits reso_freq instead of the tracking offset
        // while reso_auto_freq or processing_mode is 0.
        bindFrequencyMode (parameters.getParameter ("reso_freq"), parameters.getRawParameterValue ("reso_freq"),
                           parameters.getRawParameterValue ("reso_auto_freq"), [] { return false; }, &FREQ);
    }

    void paintPlot (juce::Graphics&) override {}
    void mouseDownOnPlot (const juce::MouseEvent&) override { calls.add ("down"); }
    void mouseDragOnPlot (const juce::MouseEvent&) override { calls.add ("drag"); }
    void mouseUpOnPlot (const juce::MouseEvent&) override { calls.add ("up"); }
    void mouseDoubleClickOnPlot (const juce::MouseEvent&) override
    {
        calls.add ("reset");
        // Taken inside the hook, so it shows whether the cell had opened its named undo step
        // before it asked for the reset.
        resetTransaction = context.undoManager.getCurrentTransactionName();
    }
    bool mouseWheelOnPlot (const juce::MouseEvent&, const juce::MouseWheelDetails&) override
    {
        calls.add ("wheel");
        // False tells the cell that the plot had no use for the wheel, and the event then goes on
        // to the parent.
        return usesWheel;
    }
    const ParameterStruct* plotTooltipParam() const override { return &PluginParameters::Resonance::AMOUNT; }
    bool plotConsumesHover (juce::Point<float> p) const override { return consumed.contains (p); }

    juce::StringArray calls;
    juce::String resetTransaction;
    bool usesWheel = true;
    juce::Rectangle<float> consumed { 0.0f, 60.0f, 20.0f, 20.0f };
};

/** Hears the wheel events that the cell passes on. */
struct WheelCatcher : juce::Component
{
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override { ++wheels; }
    int wheels = 0;
};

// At 164 x 346 and scale 1 the stepper row runs from y = 312.4 and its group is centred at t = 33.25.
const juce::Point<float> onPlot { 80.0f, 150.0f }, onPrevious { 40.0f, 330.0f }, onNext { 120.0f, 330.0f },
    onValue { 80.0f, 330.0f }, onRow { 5.0f, 330.0f }, onConsumed { 10.0f, 70.0f };

// Members are destroyed in reverse order: the cell needs the harness's context until its own end,
// and the pointer holds a reference to the cell. The closing tick runs a first poll, so the tests
// start from cached values that match the parameters.
struct ProbeFixture
{
    ProbeFixture()
    {
        parent.setSize (200, 400);
        parent.addAndMakeVisible (cell);
        cell.setBounds (0, 0, 164, 346);
        tick (h);
    }

    EditorHarness h;
    WheelCatcher parent;
    ProbePlotCell cell { h.context };
    HandlerPointer pointer { cell };
};
} // namespace

TEST (PlotCellMode, theStepperEditsTheFrequencyWithinOneTickOfAutoFrequencyOffOrZeroLatency)
{
    ProbeFixture f;
    EXPECT_FALSE (f.cell.stepper.frequencyMode);

    struct Step { const char* id; float value; bool frequencyMode; };
    // Rows two and four put the parameter back, so processing_mode has to switch the mode by
    // itself, with auto frequency on again.
    const Step steps[] = {
        { "reso_auto_freq", 0.0f, true }, { "reso_auto_freq", 1.0f, false },
        { "processing_mode", 0.0f, true }, { "processing_mode", 1.0f, false },
    };
    for (const auto& step : steps)
    {
        setPlain (f.h, step.id, step.value);
        tick (f.h);
        EXPECT_EQ (f.cell.stepper.frequencyMode, step.frequencyMode) << step.id << " = " << step.value;
    }

    // No tick here: the cell has to follow this UI state at once, not at its next poll.
    f.h.getUiState().set (UIState::FREQ_DISPLAY, 0);
    EXPECT_FALSE (f.cell.stepper.noteNames);
    f.h.getUiState().set (UIState::FREQ_DISPLAY, 1);
    EXPECT_TRUE (f.cell.stepper.noteNames);

    SubLayerCell sub (f.h.context);
    bindSubLayerCell (sub, f.h.context);
    sub.setVisible (true);
    setPlain (f.h, "sub_auto_freq", 0.0f);
    tick (f.h);
    EXPECT_EQ (sub.stepper.captionText(), "FREQUENCY");
    EXPECT_EQ (sub.valueLabel.lastShownOffset, -12.0f);
}

TEST (PlotCellPress, aDisabledTriangleOpensNoStepAndItsDragNeverReachesThePlot)
{
    ProbeFixture f;
    // At 24 the next triangle is disabled. The press on it still owns the gesture, so dragging on
    // to the plot must not start a plot drag, and the marker step stays open because nothing began
    // another.
    setPlain (f.h, "reso_tracking_offset", 24.0f);
    tick (f.h);
    EXPECT_EQ (stepOpenAfter (f.h,
                              [&]
                              {
                                  f.pointer.press (onNext);
                                  f.pointer.dragTo (onPlot);
                                  f.pointer.release (onPlot);
                              }),
               "marker");
    EXPECT_EQ (plainOf (f.h, "reso_tracking_offset"), 24.0f);
    EXPECT_TRUE (f.cell.calls.isEmpty());

    f.pointer.click (onPrevious); // one press, one step, in its own step
    EXPECT_EQ (plainOf (f.h, "reso_tracking_offset"), 12.0f);
    EXPECT_EQ (undoName (f.h), "Mixer plot edit");
}

TEST (PlotCellPress, resetsComeFromAltAtPressCommandWithoutMovementAtReleaseAndDoubleClickOffTheRow)
{
    struct Case
    {
        const char* name;
        juce::ModifierKeys modifiers;
        juce::Point<float> moveBy; // (0, 0): a click
        bool doubleClick;
        juce::Point<float> at;
        juce::StringArray calls;
    };
    // A drag logs "drag" twice because HandlerPointer sends the halfway point and the end. Moving
    // by (3, -3) is 4.24 px in a straight line and still resets, while (0, -4) does not, so the
    // limit is not a straight-line distance. With alt the press itself resets, and neither "down"
    // nor "up" reaches the plot.
    const Case cases[] = {
        { "alt-click", alt, {}, false, onPlot, { "reset" } },
        { "command-click", command, {}, false, onPlot, { "down", "up", "reset" } },
        { "command-click moving 3 px", command, { 3, -3 }, false, onPlot, { "down", "drag", "drag", "up", "reset" } },
        { "command-drag of 4 px", command, { 0, -4 }, false, onPlot, { "down", "drag", "drag", "up" } },
        { "plain drag", {}, { 0, -40 }, false, onPlot, { "down", "drag", "drag", "up" } },
        { "double-click", {}, {}, true, onPlot, { "down", "up", "down", "up", "reset" } },
        { "double-click on the row", {}, {}, true, onRow, {} },
        { "double-click on a triangle", {}, {}, true, onPrevious, {} },
    };
    for (const auto& c : cases)
    {
        ProbeFixture f;
        if (c.doubleClick)
            f.pointer.doubleClick (c.at, c.modifiers);
        else if (c.moveBy.isOrigin())
            f.pointer.click (c.at, c.modifiers);
        else
            f.pointer.drag (c.at, c.at + c.moveBy, c.modifiers);

        EXPECT_EQ (f.cell.calls, c.calls) << c.name;
        if (c.calls.contains ("reset"))
        {
            EXPECT_EQ (f.cell.resetTransaction, "Mixer plot edit") << c.name;
        }
    }
}

TEST (PlotCellWheel, theRowAndHoverConsumingControlsPassTheWheelOnAndSoDoesAnUnusedPlotWheel)
{
    struct Case { juce::Point<float> at; bool usesWheel; bool reachesPlot; int reachesParent; };
    // The hook runs in both onPlot rows, but the parent hears the wheel just when the hook returns
    // false. In the other rows usesWheel is true and the hook still must not run, so the parent
    // gets the event.
    const Case cases[] = {
        { onPlot, true, true, 0 }, { onPlot, false, true, 1 }, { onRow, true, false, 1 },
        { onNext, true, false, 1 }, { onConsumed, true, false, 1 },
    };
    for (const auto& c : cases)
    {
        ProbeFixture f;
        f.cell.usesWheel = c.usesWheel;
        f.pointer.wheel (c.at, 0.0f, 0.5f);
        EXPECT_EQ (f.cell.calls.contains ("wheel"), c.reachesPlot) << c.at.toString();
        EXPECT_EQ (f.parent.wheels, c.reachesParent) << c.at.toString();
    }
}

TEST (PlotCellHover, thePlotPublishesItsModuleOnlyWhilePreviewIsOnAndTakesBackOnlyItsOwn)
{
    ProbeFixture f;
    auto& ui = f.h.getUiState();
    const auto hovered = [&] { return static_cast<int> (ui.get (UIState::HOVERED_SOURCE)); };

    f.pointer.move (onPlot);
    EXPECT_TRUE (f.cell.plotHovered);
    // 2 is what a cell built with SourceId::Resonance publishes; 0 means that no module is
    // hovered.
    EXPECT_EQ (hovered(), 2);
    f.pointer.move (onRow); // the stepper row is not the plot
    EXPECT_EQ (hovered(), 0);
    f.pointer.move (onPlot);
    // The cell may clear the value just while it still holds its own 2. Wiping the 3 would cancel
    // the hover of the cell that took over.
    ui.set (UIState::HOVERED_SOURCE, 3); // another cell took over
    f.pointer.exit ({ 300, 300 });
    EXPECT_EQ (hovered(), 3);

    ui.set (UIState::HOVERED_SOURCE, 0);
    f.pointer.move (onPlot);
    EXPECT_EQ (hovered(), 2);
    // The pointer still rests on the plot, so the cell has to react to the setting itself, without
    // a mouse event. The exit and the new move then show that entering with preview off publishes
    // nothing.
    ui.set (UIState::SPECTRUM_PANEL_PREVIEW, false); // switching preview off takes the module back
    EXPECT_EQ (hovered(), 0);
    f.pointer.exit ({ 300, 300 });
    f.pointer.move (onPlot);
    EXPECT_EQ (hovered(), 0);
    f.pointer.move (onConsumed);
    EXPECT_FALSE (f.cell.plotHovered);
}

TEST (PlotCellHover, tooltipsFollowThePlotAndTheStepperInItsMode)
{
    ProbeFixture f;
    auto& ui = f.h.getUiState();
    ui.set (UIState::SHOW_TOOLTIPS, true);
    const auto tooltip = [&] { return ui.get (UIState::TOOLTIP_TEXT).toString(); };

    f.pointer.move (onPlot);
    EXPECT_EQ (tooltip(), PluginParameters::Resonance::AMOUNT.description);
    f.pointer.move (onNext);
    EXPECT_EQ (tooltip(), PluginParameters::Resonance::PITCH.description);

    setPlain (f.h, "reso_auto_freq", 0.0f);
    tick (f.h);
    // The plot's text replaces the PITCH text first, so the stepper is entered afresh in its new
    // mode.
    f.pointer.move (onPlot);
    f.pointer.move (onValue);
    EXPECT_EQ (tooltip(), PluginParameters::Resonance::FREQ.description);

    f.pointer.exit ({ 300, 300 });
    f.h.advance (60.0);
    EXPECT_EQ (tooltip(), "");
}

TEST (PlotCellValueDrag, aFrequencyDragOnTheCellSpansTheRangeInTwoHundredSixtyPixelsInOneUndoStep)
{
    ProbeFixture f;
    setPlain (f.h, "reso_auto_freq", 0.0f);
    tick (f.h);
    auto& frequency = parameterOf (f.h, "reso_freq");
    frequency.setValueNotifyingHost (0.6f);
    const auto start = frequency.getValue();
    const auto before = plainOf (f.h, "reso_freq");

    f.pointer.press (onValue);
    // Movement counts from the press, not from the last event: 52 of 260 px are 0.2 of the range,
    // so 0.6 becomes 0.8. Adding up both positions would give 72 px.
    f.pointer.dragTo (onValue + juce::Point<float> (0, -20));
    f.pointer.dragTo (onValue + juce::Point<float> (0, -52));
    f.pointer.release (onValue + juce::Point<float> (0, -52));
    EXPECT_EQ (plainOf (f.h, "reso_freq"), frequency.convertFrom0to1 (start + 0.2f));
    EXPECT_TRUE (f.cell.calls.isEmpty());
    EXPECT_EQ (undoName (f.h), "Mixer plot edit");

    // 300 / 260 is 1.15 of the range, so from 0.8 the value stops at 1.
    f.pointer.drag (onValue, onValue + juce::Point<float> (0, -300));
    EXPECT_EQ (frequency.getValue(), 1.0f);

    undo (f.h); // one Undo reverts one drag
    EXPECT_EQ (plainOf (f.h, "reso_freq"), frequency.convertFrom0to1 (start + 0.2f));
    undo (f.h);
    EXPECT_EQ (plainOf (f.h, "reso_freq"), before);
}

TEST (PlotCellThreads, hostAutomationOnAnotherThreadOnlyMeetsThePollsAtomicReads)
{
    EditorHarness h;
    SubLayerCell sub (h.context);
    bindSubLayerCell (sub, h.context);
    sub.setSize (263, 346);
    sub.setVisible (true);

    std::atomic<bool> done { false };
    // Plays the host while the main thread polls and paints. The last round, i = 399, leaves the
    // gain at 0.9 and the offset at 1.0 of their ranges.
    std::thread host ([&]
                      {
                          auto& gain = parameterOf (h, "sub_gain");
                          auto& offset = parameterOf (h, "sub_tracking_offset");
                          for (int i = 0; i < 400; ++i)
                          {
                              gain.setValueNotifyingHost (static_cast<float> (i % 10) / 10.0f);
                              offset.setValueNotifyingHost (static_cast<float> (i % 5) / 4.0f);
                          }
                          done = true;
                      });

    juce::Image frame (juce::Image::ARGB, 263, 346, true);
    while (! done)
    {
        tick (h);
        juce::Graphics g (frame);
        sub.paintEntireComponent (g, true);
    }
    // Joined before the last tick: once no more writes can come, one poll must bring the cached
    // values level with the parameters. The thread also holds references to locals, so it has to
    // end before they do.
    host.join();

    tick (h);
    EXPECT_EQ (sub.cachedGain, plainOf (h, "sub_gain"));
    EXPECT_EQ (sub.cachedOffset, plainOf (h, "sub_tracking_offset"));
}
