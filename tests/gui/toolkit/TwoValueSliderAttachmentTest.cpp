/*
 * Checks the link between a two-thumbed slider and a pair of plugin parameters, for the plain
 * range slider and the mirrored one. Values travel both ways: a parameter change on the message
 * thread moves the thumbs at once, one from another thread waits for the next frame, and a thumb
 * move or typed text writes to the parameters. The tests advance time through the harness and
 * compare both sides, while a HostRecorder lists the writes and gestures the host sees.
 */
#include "WidgetTestSupport.h"

#include "gui/support/EditorHarness.h"
#include "gui/support/Pointer.h"
#include "gui/toolkit/MirroredRangeSlider.h"
#include "gui/toolkit/RangeSlider.h"
#include "gui/toolkit/TwoValueSliderAttachment.h"
#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <thread>

using namespace vandrelith;
using namespace vandrelith::test;

namespace
{
// Parameters take normalised values, so the plain value is converted first. The notification
// starts on the calling thread, which is how the tests choose between a message-thread change and
// a background one.
void setPlain (juce::AudioProcessorValueTreeState& tree, const juce::String& id, float value)
{
    auto* parameter = tree.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

float plainOf (juce::AudioProcessorValueTreeState& tree, const juce::String& id)
{
    return tree.getRawParameterValue (id)->load();
}

/** A range slider on "pitch_min" (45 to 2000 Hz, default 45) and "pitch_max" (default 2000). */
struct PitchRange
{
    PitchRange()
    {
        slider.attachToParameters (tree, "pitch_min", "pitch_max");
        slider.setBounds (0, 0, 400, 20);
    }

    // The harness owns the processor that tree refers to and supplies the look and feel, so it
    // must be built first and destroyed last. The slider must precede inner, which refers into it.
    EditorHarness harness;
    juce::AudioProcessorValueTreeState& tree = harness.getProcessor().parameters;
    RangeSlider slider { harness.lookAndFeel, "Range" };
    juce::Slider& inner = slider.getSlider();
};
} // namespace

TEST (TwoValueSliderAttachment, theSliderSpansBothParametersAndItsThumbsFollowThem)
{
    PitchRange f;
    EXPECT_DOUBLE_EQ (f.inner.getMinimum(), 45.0);
    EXPECT_DOUBLE_EQ (f.inner.getMaximum(), 2000.0);
    EXPECT_DOUBLE_EQ (f.inner.getMinValue(), 45.0);
    EXPECT_DOUBLE_EQ (f.inner.getMaxValue(), 2000.0);
    EXPECT_EQ (f.slider.getDisplayText(), "45-2kHz");

    setPlain (f.tree, "pitch_min", 80.0f);
    EXPECT_DOUBLE_EQ (f.inner.getMinValue(), 80.0) << "a change on the message thread moves the thumb at once";

    // Synchronous notification runs the slider's listeners before the call returns, so the
    // parameters can be read on the next line.
    f.inner.setMinAndMaxValues (100.0, 900.0, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (plainOf (f.tree, "pitch_min"), 100.0f);
    EXPECT_FLOAT_EQ (plainOf (f.tree, "pitch_max"), 900.0f);
}

TEST (TwoValueSliderAttachment, changesFromAnotherThreadArriveWithTheLatestValueOfEachParameter)
{
    PitchRange f;

    std::thread host ([&f]
    {
        setPlain (f.tree, "pitch_max", 1000.0f);
        // Overwrites 1000 before any frame has run, so only the latest value may reach the thumb.
        setPlain (f.tree, "pitch_max", 1500.0f);
        setPlain (f.tree, "pitch_min", 60.0f);
    });
    host.join();

    f.harness.dispatchMessages();
    EXPECT_DOUBLE_EQ (f.inner.getMaxValue(), 2000.0) << "nothing moves before the next frame";
    f.harness.advance (ManualUiClock::frameMs);
    EXPECT_DOUBLE_EQ (f.inner.getMinValue(), 60.0);
    EXPECT_DOUBLE_EQ (f.inner.getMaxValue(), 1500.0);

    // A message-thread change of one parameter brings the other's pending change along.
    std::thread other ([&f] { setPlain (f.tree, "pitch_max", 700.0f); });
    // Joining first makes sure 700 is pending when the minimum changes below; no frame is
    // advanced, so that change alone must deliver it.
    other.join();
    setPlain (f.tree, "pitch_min", 90.0f);
    EXPECT_DOUBLE_EQ (f.inner.getMinValue(), 90.0);
    EXPECT_DOUBLE_EQ (f.inner.getMaxValue(), 700.0);
}

TEST (TwoValueSliderAttachment, aBackgroundThreadOnOneThumbAndTheMessageThreadOnTheOtherLeaveBothRight)
{
    PitchRange f;
    constexpr int rounds = 300;
    std::atomic<bool> started { false };

    // The host's thread automates the maximum while the user moves the minimum.
    std::thread automation ([&f, &started]
    {
        started = true;
        for (int i = 0; i < rounds; ++i)
            setPlain (f.tree, "pitch_max", 1000.0f + (float) (i % 7) * 100.0f);
        // The loop writes 1000 to 1600 in steps of 100, so 1234 can be told apart from a stale
        // value.
        setPlain (f.tree, "pitch_max", 1234.0f);
    });

    while (! started)
        std::this_thread::yield();

    for (int i = 0; i < rounds; ++i)
    {
        // The values 50 to 60 stay below the maximum's lowest 1000, so the thumbs never cross, and
        // false tells the slider not to push the other thumb.
        f.inner.setMinValue (50.0 + (double) (i % 11), juce::sendNotificationSync, false);
        if (i % 16 == 0)
            f.harness.advance (ManualUiClock::frameMs);
    }
    f.inner.setMinValue (321.0, juce::sendNotificationSync, false);

    // The last maximum must be written before the frame below, or that frame could not deliver it.
    automation.join();
    f.harness.advance (ManualUiClock::frameMs);

    EXPECT_FLOAT_EQ (plainOf (f.tree, "pitch_min"), 321.0f);
    EXPECT_FLOAT_EQ (plainOf (f.tree, "pitch_max"), 1234.0f);
    EXPECT_DOUBLE_EQ (f.inner.getMinValue(), 321.0);
    EXPECT_DOUBLE_EQ (f.inner.getMaxValue(), 1234.0);
}

TEST (TwoValueSliderAttachment, aParameterIsWrittenOnlyWhenItsValueReallyChanges)
{
    PitchRange f;
    HostRecorder host (f.harness.getProcessor());

    EXPECT_TRUE (f.slider.applyTextEntry ("45, 2000"));
    EXPECT_EQ (host.takeEvents(), juce::StringArray()) << "typing the current range back tells the host nothing";

    EXPECT_TRUE (f.slider.applyTextEntry ("45, 1800"));
    EXPECT_EQ (host.takeEvents(), juce::StringArray ({ "set pitch_max" }));
}

TEST (TwoValueSliderAttachment, aDragIsOneGestureOnBothParameters)
{
    PitchRange f;
    HostRecorder host (f.harness.getProcessor());
    const auto mods = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);

    f.inner.mouseDown (mouseEventOn (f.inner, { 225.0f, 10.0f }, mods));
    f.inner.mouseDrag (mouseEventOn (f.inner, { 100.0f, 10.0f }, mods, 1, true));
    f.inner.mouseUp (mouseEventOn (f.inner, { 100.0f, 10.0f }));

    EXPECT_EQ (host.takeEvents(), juce::StringArray ({ "begin pitch_min", "begin pitch_max", "set pitch_max", "end pitch_min",
                                                       "end pitch_max" }))
        << "the last move, reported late by the slider, is written inside the gesture";
    EXPECT_LT (plainOf (f.tree, "pitch_max"), 1500.0f);

    // Runs whatever is still queued: no further write may follow the end of the gestures.
    f.harness.dispatchMessages();
    EXPECT_EQ (host.takeEvents(), juce::StringArray());
}

TEST (TwoValueSliderAttachment, aDoubleClickResetsBothParametersEachInItsOwnGesture)
{
    PitchRange f;
    setPlain (f.tree, "pitch_min", 100.0f);
    setPlain (f.tree, "pitch_max", 800.0f);

    // Left empty until the first click is over, so the record holds only what the second click
    // causes.
    std::optional<HostRecorder> host;
    {
        DesktopPointer pointer (f.slider);
        // On the minimum thumb: the second click lands where the first one left it.
        const auto x = (float) f.inner.getX() + (float) f.inner.getPositionOfValue (f.inner.getMinValue());
        pointer.click ({ x, 10.0f });
        host.emplace (f.harness.getProcessor());
        pointer.click ({ x, 10.0f });
    }

    EXPECT_FLOAT_EQ (plainOf (f.tree, "pitch_min"), 45.0f);
    EXPECT_FLOAT_EQ (plainOf (f.tree, "pitch_max"), 2000.0f);

    auto events = host->takeEvents();
    // The gesture events are stripped so that only the writes and their order are compared: one
    // for each parameter, minimum first.
    events.removeString ("begin pitch_min");
    events.removeString ("begin pitch_max");
    events.removeString ("end pitch_min");
    events.removeString ("end pitch_max");
    EXPECT_EQ (events, juce::StringArray ({ "set pitch_min", "set pitch_max" }));
}

TEST (MirroredTwoValueSliderAttachment, theLeftThumbShowsTheNegatedLowParameter)
{
    EditorHarness harness;
    auto& tree = harness.getProcessor().parameters;
    MirroredRangeSlider slider { harness.lookAndFeel, "Bandwidth" };
    slider.attachToParameters (tree, "sub_width_low", "sub_width_high");
    auto& inner = slider.getSlider();

    // "sub_width_low" and "sub_width_high" run from 1 to 50.
    EXPECT_DOUBLE_EQ (inner.getMinimum(), -50.0);
    EXPECT_DOUBLE_EQ (inner.getMaximum(), 50.0);
    // The parameters start at 1, so neither thumb may reach the centre: the left one stops at -1
    // and the right one at 1.
    EXPECT_DOUBLE_EQ (slider.slider.minThumbUpperBound, -1.0);
    EXPECT_DOUBLE_EQ (slider.slider.maxThumbLowerBound, 1.0);
    // The same bounds as fractions of the range from -50 to 50: (-1 + 50) / 100 = 0.49 and (1 +
    // 50) / 100 = 0.51.
    EXPECT_FLOAT_EQ ((float) inner.getProperties()[minThumbMaxId], 49.0f / 100.0f);
    EXPECT_FLOAT_EQ ((float) inner.getProperties()[maxThumbMinId], 51.0f / 100.0f);

    setPlain (tree, "sub_width_low", 12.0f);
    setPlain (tree, "sub_width_high", 30.0f);
    EXPECT_DOUBLE_EQ (inner.getMinValue(), -12.0);
    EXPECT_DOUBLE_EQ (inner.getMaxValue(), 30.0);
    EXPECT_EQ (slider.getDisplayText(), "-12/+30 Hz");

    // A single number sets both sides of the mirrored range.
    EXPECT_TRUE (slider.applyTextEntry ("20"));
    EXPECT_FLOAT_EQ (plainOf (tree, "sub_width_low"), 20.0f);
    EXPECT_FLOAT_EQ (plainOf (tree, "sub_width_high"), 20.0f);
}
