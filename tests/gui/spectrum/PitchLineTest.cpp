/*
 * Tests the overlays on the spectrum plot: the pitch line, the signal flow drawing and the hover
 * area that carries its close cross. For the line, LineRig writes a pitch and a confidence into
 * the audio bridge, and the next tick turns them into position, hold time and opacity, which the
 * tests read from its fields. A value written by detect has no effect until tick is called.
 * Painting into images and recording repaint requests show what reaches the screen.
 */
#include "gui/spectrum/HoverHitbox.h"
#include "gui/spectrum/PitchLine.h"
#include "gui/spectrum/SignalFlowChart.h"
#include "gui/spectrum/SpectrumFreqAxis.h"
#include "gui/toolkit/LookAndFeel.h"
#include "gui/support/EditorHarness.h"
#include "gui/support/ImageProbe.h"
#include "gui/support/CoverStage.h"
#include "gui/toolkit/RepaintCount.h"
#include "gui/support/Pointer.h"
#include "gui/support/RepaintRecorder.h"
#include "processor/AudioDataBridge.h"
#include "processor/UIState.h"

#include <gtest/gtest.h>

using namespace vandrelith;
using vandrelith::test::EditorHarness;

namespace
{
// Takes the value in the parameter's own unit; the host call wants 0 to 1. The ASSERT leaves only
// this helper, so a wrong id fails the test but the caller runs on.
void setParameter (juce::AudioProcessorValueTreeState& tree, const juce::String& id, float plain)
{
    auto* parameter = tree.getParameter (id);
    ASSERT_NE (parameter, nullptr) << id;
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (plain));
}

/** A pitch line over a full-range axis of its own, fed by the processor's bridge. */
struct LineRig
{
    LineRig()
    {
        // The axis width must equal the line's 600 px, as the tests compute the expected x for
        // that width. Smoothing goes off so that a tick puts the line straight onto its pitch.
        axis.setPlotWidth (600.0f);
        line.setFrequencyAxis (&axis);
        line.setBounds (0, 0, 600, 200);
        h.getUiState().set (UIState::SPECTRUM_CURVE_SMOOTHING, false);
    }

    void detect (float hz, float confidence)
    {
        h.context.audioData.detectedPitchHz.store (hz);
        h.context.audioData.confidence.store (confidence);
    }

    // Declaration order matters: the line is built from the harness and points to the axis, so
    // both come first and are destroyed after it.
    EditorHarness h;
    juce::Component host;
    SpectrumFreqAxis axis { host };
    PitchLine line { h.context };
};
} // namespace

TEST (PitchLine, sitsAtTheDetectedPitchHoldsFor120MillisecondsThenFades)
{
    LineRig rig;
    EXPECT_LT (rig.line.lineX, 0.0f);

    rig.detect (110.0f, 0.9f);
    rig.line.tick();
    EXPECT_NEAR (rig.line.lineX, SpectrumFreqAxis::xForFrequency (&rig.axis, 110.0f, 600.0f), 1.0e-3f);
    EXPECT_EQ (rig.line.alpha, 1.0f);
    EXPECT_EQ (rig.line.holdMs, 120.0f);
    EXPECT_TRUE (rig.line.detected);

    rig.detect (0.0f, 0.0f);
    // A tick takes 33.33 ms off the hold: 86.67, 53.33, 20, then 0 rather than -13.33. The fourth
    // tick only ends the hold, so the opacity stays 1 until the fifth.
    const float holds[] { 120.0f - 33.333336f, 120.0f - 2.0f * 33.333336f, 120.0f - 3.0f * 33.333336f, 0.0f };
    for (const auto hold : holds)
    {
        rig.line.tick();
        EXPECT_NEAR (rig.line.holdMs, hold, 1.0e-3f);
        EXPECT_EQ (rig.line.alpha, 1.0f);
    }

    auto expected = 1.0f;
    // After 24 fading ticks the opacity is 0.0117; the 25th would give 0.0098, which is below 0.01
    // and becomes 0. The bound lets the loop run one tick more to see it stay there.
    while (expected >= 0.01f * 0.8309504f)
    {
        rig.line.tick();
        expected *= 0.8309504f;
        EXPECT_NEAR (rig.line.alpha, expected >= 0.01f ? expected : 0.0f, 1.0e-5f);
    }
    EXPECT_EQ (rig.line.alpha, 0.0f);
}

TEST (PitchLine, trustsOnlyTheDetectorsPitchAtItsConfidenceAndOnlyWhileAModuleFollowsIt)
{
    LineRig rig;
    auto& parameters = rig.h.context.parameters;

    // A confidence exactly at the threshold counts.
    setParameter (parameters, "pitch_confidence", 0.5f);
    rig.detect (200.0f, 0.5f);
    rig.line.tick();
    EXPECT_TRUE (rig.line.detected);
    rig.detect (200.0f, 0.49f);
    rig.line.tick();
    EXPECT_FALSE (rig.line.detected);
    EXPECT_GT (rig.line.holdMs, 0.0f) << "an untrusted reading holds";

    // The zero-latency mode has no detector: the line holds and fades.
    rig.detect (200.0f, 0.9f);
    // This trusted reading refills the hold, so the tick after the mode change has something to
    // hold.
    rig.line.tick();
    setParameter (rig.h.context.hiddenParameters, "processing_mode", 0.0f);
    rig.line.tick();
    EXPECT_FALSE (rig.line.detected);
    EXPECT_EQ (rig.line.alpha, 1.0f);
    setParameter (rig.h.context.hiddenParameters, "processing_mode", 1.0f);

    // No module follows the pitch: gone at once, no hold, no fade.
    rig.line.tick();
    // The tick before found the pitch again with the detector back on, so the line stands at full
    // strength and the drop to 0 is due to these three switches.
    for (const auto* id : { "sub_auto_freq", "reso_auto_freq", "root_auto_freq" })
        setParameter (parameters, id, 0.0f);
    rig.line.tick();
    EXPECT_EQ (rig.line.alpha, 0.0f);
    EXPECT_EQ (rig.line.holdMs, 0.0f);
}

TEST (PitchLine, movesWithTheSmoothingFactorAndDrawsDashesOrAPlainLine)
{
    LineRig rig;
    rig.h.getUiState().set (UIState::SPECTRUM_CURVE_SMOOTHING, true);
    rig.h.getUiState().set (UIState::SPECTRUM_CURVE_SMOOTHING_SPEED, 0);

    rig.detect (100.0f, 0.9f);
    rig.line.tick();
    const auto from = rig.line.lineX;
    rig.detect (400.0f, 0.9f);
    rig.line.tick();
    const auto to = SpectrumFreqAxis::xForFrequency (&rig.axis, 400.0f, 600.0f);
    // exp (-2.2222223) is about 0.108: one tick covers some 89 % of the way and leaves the rest.
    EXPECT_NEAR (rig.line.lineX, to + (from - to) * std::exp (-2.2222223f), 1.0e-3f);

    // Dashed at full height; a line shorter than one dash period is drawn plain.
    const auto column = [&] (int height)
    {
        rig.line.setBounds (0, 0, 600, height);
        // x is read after setBounds because a resize moves the line. The first call keeps the old
        // size and sees the line still on its way; the second, 10 px high, puts it onto the pitch.
        const auto x = juce::roundToInt (rig.line.lineX);
        const auto image = vandrelith::test::paintToImage (rig.line);
        int lit = 0;
        for (int y = 0; y < height; ++y)
            lit += image.getPixelAt (x, y).getAlpha() > 0 ? 1 : 0;
        return std::pair { lit, height };
    };

    const auto [dashedLit, tall] = column (200);
    EXPECT_GT (dashedLit, tall / 4);
    EXPECT_LT (dashedLit, tall * 3 / 4);
    const auto [plainLit, shortHeight] = column (10);
    EXPECT_EQ (plainLit, shortHeight);
    EXPECT_NEAR (rig.line.lineX, to, 1.0e-3f) << "a resize puts the line onto the pitch at once";
}

TEST (PitchLine, repaintsTheColumnsItLeavesAndEntersAndNoneUnderACoverUntilItGoes)
{
    LineRig rig;
    vandrelith::test::CoverStage stage (rig.line);
    vandrelith::test::RepaintRecorder recorder (rig.line);
    const auto xOf = [&] (float hz) { return SpectrumFreqAxis::xForFrequency (&rig.axis, hz, 600.0f); };
    const auto columnsOf = [] (float x) { return juce::Range<int> ((int) x - 4, (int) x + 5); };
    const auto repaintedColumns = [&] { return juce::Range<int> (recorder.region().getBounds().getX(), recorder.region().getBounds().getRight()); };

    rig.detect (100.0f, 0.9f);
    rig.line.tick();
    rig.detect (400.0f, 0.9f);
    rig.line.tick();
    EXPECT_TRUE (repaintedColumns().contains (columnsOf (xOf (100.0f))));
    EXPECT_TRUE (repaintedColumns().contains (columnsOf (xOf (400.0f))));
    EXPECT_LT (repaintedColumns().getLength(), 600) << "not the whole plot";

    stage.cover.setVisible (true);
    recorder.clear();
    const auto* beneath = vandrelith::RepaintCount::of (stage.parent);
    const auto counted = beneath->count();
    rig.detect (1000.0f, 0.9f);
    rig.line.tick();
    EXPECT_EQ (recorder.requests(), 0);
    EXPECT_GT (beneath->count(), counted) << "a change of what the cover hides all the same";

    stage.cover.setVisible (false);
    rig.detect (2000.0f, 0.9f);
    rig.line.tick();
    // Two ticks have passed since the line was last painted at 400 Hz, so remembering just the
    // previous position, 1000 Hz, would leave the old line standing.
    EXPECT_TRUE (repaintedColumns().contains (columnsOf (xOf (400.0f)))) << "where it was drawn last";
    EXPECT_TRUE (repaintedColumns().contains (columnsOf (xOf (1000.0f)))) << "where it went under the cover";
    EXPECT_TRUE (repaintedColumns().contains (columnsOf (xOf (2000.0f))));
}

TEST (SignalFlowChart, itsCrossTurnsTheChartOffAndAThemeChangeRendersItAgain)
{
    EditorHarness h;
    h.getUiState().set (UIState::SPECTRUM_SIGNAL_FLOW, true);
    SignalFlowChart chart (h.context);
    chart.setBounds (0, 0, 1000, 264);
    EXPECT_EQ (chart.closeHitbox.getBounds(), juce::Rectangle<int> (972, 0, 28, 28));

    const auto dark = vandrelith::test::paintToImage (chart);
    EXPECT_NE (chart.drawables[0], nullptr) << "the dark drawing parses";
    EXPECT_TRUE (chart.rendered.isValid());
    EXPECT_EQ (chart.rendered.getWidth(), 1000);

    h.lookAndFeel.applyPrefs ({ 1, 0xFFB3E0EC });
    // The new theme only drops the rendered image; the next paint must make it again from the
    // other drawing.
    chart.setTheme (Theme::light);
    EXPECT_FALSE (chart.rendered.isValid());
    const auto light = vandrelith::test::paintToImage (chart);
    EXPECT_NE (chart.drawables[1], nullptr) << "the light drawing parses";
    EXPECT_GT (vandrelith::test::channelDistance (vandrelith::test::averageColour (dark), vandrelith::test::averageColour (light)), 60);

    chart.closeHitbox.onHover (true);
    EXPECT_TRUE (chart.closeHovered);
    chart.closeHitbox.mouseDown (vandrelith::test::mouseEventOn (chart.closeHitbox, { 14, 14 }));
    EXPECT_FALSE (static_cast<bool> (h.getUiState().get (UIState::SPECTRUM_SIGNAL_FLOW)));
}

TEST (HoverHitbox, reportsHoverAndClicksAndStaysInFront)
{
    juce::Component parent, sibling;
    HoverHitbox box;
    std::vector<bool> hovers;
    int clicks = 0;
    box.onHover = [&] (bool on) { hovers.push_back (on); };
    box.onClick = [&] { ++clicks; };

    parent.addAndMakeVisible (box);
    parent.addAndMakeVisible (sibling);
    // A sibling added later goes in front, so the box falls to index 0 and takes its front place
    // only by being added again last.
    EXPECT_EQ (parent.getIndexOfChildComponent (&box), 0);
    parent.removeChildComponent (&box);
    parent.addAndMakeVisible (box);
    EXPECT_EQ (parent.getIndexOfChildComponent (&box), 1);

    box.mouseEnter (vandrelith::test::mouseEventOn (box, {}));
    box.mouseExit (vandrelith::test::mouseEventOn (box, {}));
    box.mouseDown (vandrelith::test::mouseEventOn (box, {}));
    // Two entries also show that the press reported no hover.
    EXPECT_EQ (hovers, (std::vector<bool> { true, false }));
    EXPECT_EQ (clicks, 1);

    HoverHitbox silent; // without callbacks nothing happens
    silent.mouseDown (vandrelith::test::mouseEventOn (silent, {}));
}
