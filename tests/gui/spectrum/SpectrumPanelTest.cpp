/*
 * Checks the spectrum panel and its read-out without a window or a running message loop. The
 * read-out's text and placement functions are tested as plain tables of inputs and results. The
 * panel tests build a panel on a harness, change a UI property, a bridge flag or the pointer
 * position, and then read the panel's state. What is posted, polled or animated shows only after
 * the harness's clock has been advanced, while the expectations that follow a change directly hold
 * at once. Each panel has to be destroyed before the harness it was built on.
 */
#include "gui/spectrum/Spectrum.h"
#include "gui/spectrum/SpectrumReadout.h"
#include "gui/toolkit/Easings.h"
#include "gui/toolkit/LookAndFeel.h"
#include "gui/toolkit/Tokens.h"
#include "gui/support/EditorHarness.h"
#include "gui/support/ImageProbe.h"
#include "gui/support/Pointer.h"
#include "processor/AudioDataBridge.h"
#include "processor/UIState.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace vandrelith;
using vandrelith::test::EditorHarness;
using vandrelith::test::mouseEventOn;

namespace
{
/** A panel at its editor size for the harness's UI scale, its first layout and posted refresh done. */
struct PanelRig
{
    // The size is scaled here because the panel is laid out in real pixels: at scale 1.5 the plot
    // starts 1500 pixels wide.
    explicit PanelRig (float scale = 1.0f) : h (scale)
    {
        panel = std::make_unique<Spectrum> (h.context);
        panel->setSize (juce::roundToInt (1000.0f * scale), juce::roundToInt (Spectrum::designHeight * scale));
        h.advance (1.0);
    }

    // The panel uses the harness's context and clock, so it has to go first. Keep the member order
    // below as well, since it gives the same order of destruction.
    ~PanelRig() { panel.reset(); }

    // Hands the event straight to the panel's listener, so hovering needs neither a window nor a
    // real mouse.
    void moveTo (juce::Point<float> p) { panel->hoverListener->mouseMove (mouseEventOn (*panel, p)); }
    UIState& ui() { return h.getUiState(); }

    EditorHarness h;
    std::unique_ptr<Spectrum> panel;
};

// Height of the strip along the bottom edge that does not belong to the plot; the plot's -70 dB
// line lies on its upper edge.
float strip (float scale) { return 1.555f * scale; }
} // namespace

TEST (SpectrumReadout, wordsFrequencyAndLevel)
{
    struct Case { float hz; const char* text; };
    // The unit is chosen before rounding: 999.6 is still below 1000, so it reads "1000 Hz", while
    // 1000.0 reads "1.0 kHz".
    for (const auto& c : { Case { 20.0f, "20 Hz" }, Case { 999.4f, "999 Hz" }, Case { 999.6f, "1000 Hz" }, Case { 1000.0f, "1.0 kHz" },
                           Case { 12345.0f, "12.3 kHz" } })
        EXPECT_EQ (SpectrumReadout::frequencyText (c.hz), c.text) << c.hz;

    struct Level { float db; const char* text; };
    // The sign follows the rounded value: -0.04 rounds to zero and gets a plus, -0.06 rounds to
    // -0.1 and keeps its minus.
    for (const auto& c : { Level { 0.0f, "+0.0 dB" }, Level { -0.04f, "+0.0 dB" }, Level { 0.04f, "+0.0 dB" },
                           Level { -0.06f, "-0.1 dB" }, Level { -70.0f, "-70.0 dB" }, Level { 3.5f, "+3.5 dB" } })
        EXPECT_EQ (SpectrumReadout::levelText (c.db), c.text) << c.db;

    struct Height { float y, db; };
    // The scale has a bend. In a plot 300 high the upper 200 pixels cover 0 to -30 dB, 0.15 dB a
    // pixel, and the last 100 cover the remaining 40 dB. Positions beyond either end are held at 0
    // or -70 dB.
    for (const auto& c : { Height { 0.0f, 0.0f }, Height { 100.0f, -15.0f }, Height { 200.0f, -30.0f }, Height { 300.0f, -70.0f },
                           Height { 400.0f, -70.0f }, Height { -5.0f, 0.0f } })
        EXPECT_NEAR (SpectrumReadout::levelAt (c.y, 300.0f), c.db, 1.0e-3f) << c.y;
    // A plot without height yields the lowest level.
    EXPECT_EQ (SpectrumReadout::levelAt (10.0f, 0.0f), -70.0f);
}

TEST (SpectrumReadout, placesItsBoxPinnedOrBesideThePointerInsideThePlot)
{
    const juce::Point<float> size { 100.0f, 40.0f };
    struct Case { const char* name; juce::Point<float> pointer; bool pinned; float inset, scale; juce::Rectangle<float> box; };
    // Beside the pointer the box sits 18 to the right and 8 below: 300 becomes 318 and 100 becomes
    // 108. Where it would cross an edge it changes sides: 900 + 18 + 100 exceeds 1000, so x is 900
    // - 18 - 100 = 782, and 240 + 8 + 40 exceeds 262, so y is 240 - 8 - 40 = 192. A top inset of
    // 28 keeps y at 32 or lower down the plot. The pinned margin of 8 grows with the scale, but
    // the size passed in does not.
    const Case cases[] = {
        { "pinned", { 500, 100 }, true, 0.0f, 1.0f, { 8, 8, 100, 40 } },
        { "pinned under the tooltip bar", { 500, 100 }, true, 28.0f, 1.0f, { 8, 32, 100, 40 } },
        { "pinned at scale 1.5", { 500, 100 }, true, 0.0f, 1.5f, { 12, 12, 100, 40 } },
        { "following", { 300, 100 }, false, 0.0f, 1.0f, { 318, 108, 100, 40 } },
        { "left of the pointer at the right edge", { 900, 100 }, false, 0.0f, 1.0f, { 782, 108, 100, 40 } },
        { "above the pointer at the bottom", { 300, 240 }, false, 0.0f, 1.0f, { 318, 192, 100, 40 } },
        { "never under the tooltip bar", { 300, 10 }, false, 28.0f, 1.0f, { 318, 32, 100, 40 } },
        { "clamped into the plot", { 10, 250 }, false, 0.0f, 1.0f, { 28, 202, 100, 40 } },
    };
    for (const auto& c : cases)
    {
        SpectrumReadout::Placement p;
        p.pointer = c.pointer;
        p.pinned = c.pinned;
        p.topInset = c.inset;
        p.plotWidth = 1000.0f;
        p.plotHeight = 262.0f;
        p.scale = c.scale;
        EXPECT_EQ (SpectrumReadout::placeBox (size, p), c.box) << c.name;
    }

    SpectrumReadout::Placement tiny;
    tiny.plotWidth = 100.0f;
    tiny.plotHeight = 300.0f;
    EXPECT_TRUE (SpectrumReadout::placeBox (size, tiny).isEmpty()) << "a box as wide as the plot is not drawn";
}

TEST (SpectrumPanel, thePointerReadoutFollowsThePlotAndLeavesWithIt)
{
    PanelRig rig;
    // Collects each report in order, so a repeated report for a move within the plot would show up
    // as an extra entry.
    std::vector<bool> hovers;
    rig.panel->onPlotHoverChanged = [&] (bool over) { hovers.push_back (over); };
    const auto h = (float) rig.panel->getHeight();

    rig.moveTo ({ 500.0f, 0.0f });
    EXPECT_TRUE (rig.panel->readoutValid);
    EXPECT_EQ (hovers, std::vector<bool> { true });
    EXPECT_NEAR (rig.panel->readoutFreqHz, SpectrumFreqAxis::frequencyForX (&rig.panel->freqAxis, 500.0f), 0.01f);
    EXPECT_EQ (SpectrumReadout::levelText (rig.panel->readoutDb), "+0.0 dB") << "the top edge";
    EXPECT_TRUE (rig.panel->readoutPinned) << "\"spectrumFreqInfoMode\" is 1 by default";
    EXPECT_EQ (rig.panel->readoutBounds().getTopLeft(), juce::Point<float> (8.0f, 8.0f));

    rig.moveTo ({ 500.0f, h - strip (1.0f) });
    EXPECT_EQ (SpectrumReadout::levelText (rig.panel->readoutDb), "-70.0 dB") << "the bottom of the plot";

    // The stored mode takes effect at once, without another mouse move or any clock time.
    rig.ui().set (UIState::SPECTRUM_FREQ_INFO_MODE, 0);
    EXPECT_FALSE (rig.panel->readoutPinned);

    // Half a pixel from the bottom lies within the strip of 1.555, so this counts as leaving the
    // plot.
    rig.moveTo ({ 500.0f, h - 0.5f }); // on the bottom strip: out of the plot
    EXPECT_FALSE (rig.panel->readoutValid);
    EXPECT_EQ (hovers, (std::vector<bool> { true, false }));

    // The chart hides the read-out.
    rig.moveTo ({ 200.0f, 100.0f });
    // The box is taken while the read-out is showing and rounded outwards, so both images are
    // searched at the same place.
    const auto box = rig.panel->readoutBounds().getSmallestIntegerContainer();
    const auto withReadout = vandrelith::test::paintToImage (*rig.panel);
    rig.ui().set (UIState::SPECTRUM_SIGNAL_FLOW, true);
    EXPECT_FALSE (rig.panel->zoomButton.isVisible());
    const auto withChart = vandrelith::test::paintToImage (*rig.panel);
    const auto& colours = rig.h.lookAndFeel.getColours();
    EXPECT_GT (vandrelith::test::countPixelsNear (withReadout, colours.spectrumLabelDim, 40, box), 0);
    // Trimming a third from each side leaves the middle of the box, where the text colour must no
    // longer appear. The tolerance is tighter than above, so merely similar shades in the chart do
    // not count.
    EXPECT_EQ (vandrelith::test::countPixelsNear (withChart, colours.spectrumLabelDim, 8, box.reduced (box.getWidth() / 3, 0)), 0);
}

TEST (SpectrumPanel, theZoomButtonSitsAboveTheLastGridLabel)
{
    struct Case { float scale; bool zoomed, pageOpen; };
    for (const auto& c : { Case { 1.0f, false, false }, Case { 1.0f, true, false }, Case { 1.5f, false, false },
                           Case { 1.5f, true, true }, Case { 1.0f, false, true } })
    {
        PanelRig rig (c.scale);
        rig.ui().set (UIState::SPECTRUM_ZOOM, c.zoomed);
        // Long enough for the zoom to finish, so the button is measured at rest.
        rig.h.advance (400.0);
        if (c.pageOpen)
        {
            rig.panel->beginOverlayOpenAnimation();
            rig.h.advance (400.0);
        }

        const auto s = c.scale;
        const auto font = rig.h.lookAndFeel.cachedFontForSpec (Tokens::Spectrum::kFreqLabel);
        // The last label reads differently in each range and its width differs too, so the
        // button's centre moves with the zoom.
        const auto textWidth = font.getStringWidthFloat (c.zoomed ? "340" : "20k");
        const auto plotW = (float) rig.panel->outputView.getWidth();
        // The label ends 4 design pixels before the plot's right edge and the button is centred
        // over it. At scale 1 its top is 27 + 12 = 39 pixels above the panel's bottom.
        const auto centreX = plotW - 4.0f * s - textWidth * 0.5f, centreY = (float) rig.panel->getHeight() - 27.0f * s;
        const juce::Rectangle<int> expected (juce::roundToInt (centreX - 12.0f * s), juce::roundToInt (centreY - 12.0f * s),
                                             juce::roundToInt (24.0f * s), juce::roundToInt (24.0f * s));
        EXPECT_EQ (rig.panel->zoomButton.getBounds(), expected) << s << c.zoomed << c.pageOpen;
        EXPECT_EQ (rig.panel->zoomButton.active, c.zoomed);
        // The view's width is a whole number: with a page open it is 616 at scale 1 and 924 at
        // scale 1.5.
        EXPECT_EQ (plotW, c.pageOpen ? (float) juce::roundToInt (616.1359f * s) : (float) rig.panel->getWidth());
    }
}

TEST (SpectrumPanel, zoomFollowsItsUiPropertyAnimatedAndTheButtonWritesIt)
{
    {
        EditorHarness h;
        // Stored before the panel is built, so the panel has to pick it up in its constructor and
        // not through a change.
        h.getUiState().set (UIState::SPECTRUM_ZOOM, true);
        Spectrum panel (h.context);
        EXPECT_TRUE (panel.freqAxis.zoomed) << "a stored zoom applies at once";
        EXPECT_FALSE (panel.freqAxis.isZoomAnimating());
        EXPECT_FLOAT_EQ (panel.freqAxis.logLo, std::log10 (40.0f));
        EXPECT_TRUE (panel.zoomButton.active);
    }

    PanelRig rig;
    auto& axis = rig.panel->freqAxis;
    rig.panel->zoomButton.onClick();
    EXPECT_TRUE (static_cast<bool> (rig.ui().get (UIState::SPECTRUM_ZOOM)));
    EXPECT_TRUE (axis.isZoomAnimating());
    EXPECT_TRUE (rig.panel->zoomButton.active);

    rig.h.advance (100.0);
    const auto startLo = axis.startLo;
    rig.ui().set (UIState::SPECTRUM_ZOOM, true); // the target already: no restart
    EXPECT_EQ (axis.startLo, startLo);

    // Taken in the middle of the animation. Turning back must start from this value; starting from
    // the zoomed end would make the plot jump.
    const auto partLo = axis.logLo;
    rig.panel->zoomButton.onClick(); // during the zoom-in: back from where it is
    EXPECT_FALSE (static_cast<bool> (rig.ui().get (UIState::SPECTRUM_ZOOM)));
    EXPECT_EQ (axis.startLo, partLo);
    EXPECT_FALSE (rig.panel->zoomButton.active);
    rig.h.advance (300.0);
    EXPECT_FLOAT_EQ (axis.logLo, std::log10 (20.0f));

    // Every drawing follows the axis once the posted refresh ran.
    rig.h.context.audioData.detectedPitchHz = 200.0f;
    // A deliberately wrong position, so the check below passes only if the refresh has really
    // moved the line.
    rig.panel->pitchLine.lineX = 10.0f;
    rig.ui().set (UIState::SPECTRUM_ZOOM, true);
    rig.h.advance (300.0);
    EXPECT_FALSE (rig.panel->axisChangePending.load());
    EXPECT_NEAR (rig.panel->pitchLine.lineX, SpectrumFreqAxis::xForFrequency (&axis, 200.0f, 1000.0f), 0.01f);
}

TEST (SpectrumPanel, aCalibrationPageNarrowsThePlotIn250MillisecondsAndClosingWidensIt)
{
    for (const auto scale : { 1.0f, 1.5f })
    {
        PanelRig rig (scale);
        auto& panel = *rig.panel;
        const auto full = (float) panel.getWidth(), narrow = 616.1359f * scale;

        panel.beginOverlayOpenAnimation();
        EXPECT_TRUE (panel.pageOpen && panel.grid.pageOpen);
        // The half frame on top leaves the clock between two frames, so the progress to expect is
        // that of six whole frames.
        rig.h.advance (ManualUiClock::frameMs * 6.5);
        const auto p = Easings::createEaseOut() ((float) (6.0 * ManualUiClock::frameMs / 250.0));
        EXPECT_NEAR (panel.plotWidth, full + (narrow - full) * p, 0.01f) << scale;
        EXPECT_EQ (panel.outputView.getWidth(), juce::roundToInt (panel.plotWidth));

        rig.h.advance (200.0);
        EXPECT_FALSE (panel.isPlotWidthAnimating());
        EXPECT_FLOAT_EQ (panel.plotWidth, narrow);
        // The panel keeps the exact width, but the axis and the child views use the rounded one,
        // 616 instead of 616.1359, so that their positions agree.
        EXPECT_EQ (panel.freqAxis.plotWidth, (float) juce::roundToInt (narrow));
        for (auto* child : std::initializer_list<juce::Component*> { &panel.subView, &panel.grid, &panel.hpfCurve, &panel.pitchLine })
            EXPECT_EQ (child->getWidth(), juce::roundToInt (narrow));

        panel.beginOverlayCloseAnimation();
        rig.h.advance (ManualUiClock::frameMs * 6.5);
        // Closing uses the ease-in curve where opening used ease-out, so the same six frames give
        // a different width.
        const auto q = Easings::createEaseIn() ((float) (6.0 * ManualUiClock::frameMs / 250.0));
        EXPECT_NEAR (panel.plotWidth, narrow + (full - narrow) * q, 0.01f);
        EXPECT_TRUE (panel.grid.pageOpen) << "the grid keeps its page state until the plot is wide again";
        rig.h.advance (200.0);
        EXPECT_FLOAT_EQ (panel.plotWidth, full);
        EXPECT_FALSE (panel.grid.pageOpen);
    }

    // Narrower than the page's plot already: applied at once. A resize mid-way ends at the target.
    PanelRig rig;
    // 600 is already below 616.1359, so there is nothing to narrow and no animation to start.
    rig.panel->setSize (600, 264);
    rig.panel->beginOverlayOpenAnimation();
    EXPECT_FALSE (rig.panel->isPlotWidthAnimating());
    EXPECT_EQ (rig.panel->plotWidth, 600.0f);

    rig.panel->setSize (1000, 264);
    rig.panel->beginOverlayCloseAnimation();
    rig.panel->beginOverlayOpenAnimation();
    rig.h.advance (50.0);
    rig.panel->setSize (1200, 264);
    EXPECT_FALSE (rig.panel->isPlotWidthAnimating());
    // The same width as in a panel of 1000: the narrowed plot depends on the UI scale and not on
    // the panel's width.
    EXPECT_FLOAT_EQ (rig.panel->plotWidth, 616.1359f);
}

TEST (SpectrumPanel, theOutputPreviewsActivateTheirCurves)
{
    PanelRig rig;
    auto& panel = *rig.panel;

    rig.ui().set (UIState::MIX_BAND_PREVIEW, true);
    EXPECT_TRUE (panel.bandEqCurve.isActive());
    rig.ui().set (UIState::MIX_HPF_PREVIEW, true);
    EXPECT_TRUE (panel.hpfCurve.active);

    // A plain field: setting it updates no curve. It is consulted when a preview property changes,
    // which is why the properties are set afterwards.
    panel.activeSource = Spectrum::outputSourceId; // the output's page keeps them on
    rig.ui().set (UIState::MIX_BAND_PREVIEW, false);
    rig.ui().set (UIState::MIX_HPF_PREVIEW, false);
    EXPECT_TRUE (panel.bandEqCurve.isActive());
    EXPECT_TRUE (panel.hpfCurve.active);

    panel.activeSource = 0;
    // Both properties are already false here, so each is switched on first to make switching it
    // off a real change.
    rig.ui().set (UIState::MIX_BAND_PREVIEW, true);
    rig.ui().set (UIState::MIX_BAND_PREVIEW, false);
    rig.ui().set (UIState::MIX_HPF_PREVIEW, true);
    rig.ui().set (UIState::MIX_HPF_PREVIEW, false);
    EXPECT_FALSE (panel.bandEqCurve.isActive());
    EXPECT_FALSE (panel.hpfCurve.active);
}

TEST (SpectrumPanel, reportsPolyphonyUntilTheWarningIsDismissed)
{
    PanelRig rig;
    auto& bridge = rig.h.context.audioData;
    int shown = 0, hidden = 0;
    rig.panel->onPolyphonyWarningShown = [&] { ++shown; };
    rig.panel->onPolyphonyWarningHidden = [&] { ++hidden; };

    bridge.polyphonic = true;
    // The panel learns of the bridge's flag as the clock runs, so every change of a flag is
    // followed by an advance.
    rig.h.advance (100.0);
    EXPECT_EQ (shown, 1);
    EXPECT_TRUE (rig.panel->polyphonyWarningShown);

    bridge.polyphonic = false;
    rig.h.advance (100.0);
    EXPECT_EQ (hidden, 1);

    bridge.polyphonic = true;
    rig.h.advance (100.0);
    // The notes are still polyphonic here, so it is the dismissal alone that hides the warning.
    bridge.polyphonyWarningDismissed = true;
    rig.h.advance (100.0);
    EXPECT_EQ (shown, 2);
    EXPECT_EQ (hidden, 2);
    EXPECT_FALSE (rig.panel->polyphonyWarningShown);
    rig.h.advance (500.0);
    EXPECT_EQ (shown, 2) << "dismissed for good";

    // A badge (when one has bounds) takes the click that dismisses the warning.
    PanelRig badge;
    // A fresh rig is needed because the dismissal is kept in the bridge, and the first rig's
    // bridge already has it.
    badge.h.context.audioData.polyphonic = true;
    badge.h.advance (100.0);
    // Set by hand to give the click a target; the click empties the bounds again, so the badge
    // cannot be hit twice.
    badge.panel->polyphonyButtonBounds = { 10.0f, 10.0f, 20.0f, 20.0f };
    badge.panel->updatePolyphonyButtonHover ({ 15.0f, 15.0f });
    EXPECT_TRUE (badge.panel->polyphonyButtonHovered);
    badge.panel->handlePolyphonyWarningMouseDown ({ 15.0f, 15.0f });
    EXPECT_TRUE (badge.h.context.audioData.polyphonyWarningDismissed.load());
    EXPECT_FALSE (badge.panel->polyphonyWarningShown);
    EXPECT_TRUE (badge.panel->polyphonyButtonBounds.isEmpty());
}

TEST (SpectrumPanel, twoEditorsMapThroughTheirOwnAxes)
{
    EditorHarness h;
    auto first = std::make_unique<Spectrum> (h.context);
    first->setSize (1000, 264);
    auto second = std::make_unique<Spectrum> (h.context);
    second->setSize (800, 264);
    h.advance (1.0);
    // This pointer is shared by all panels and follows the one built last. The views must
    // therefore map through their own panel's axis and not through this one.
    EXPECT_EQ (FrequencyGrid::sUtilitiesAxis, &second->freqAxis);

    // Zoom and narrow the first: the second keeps its range and plot width, and each pitch line
    // sits where its own axis puts the pitch.
    first->freqAxis.setZoomTarget (true, false);
    first->beginOverlayOpenAnimation();
    h.context.audioData.detectedPitchHz = 100.0f;
    // Both lines start at a wrong place, so each has to be moved by its own panel.
    first->pitchLine.lineX = second->pitchLine.lineX = 0.0f;
    h.advance (400.0);
    // The second panel's axis has not changed, so its refresh is requested directly.
    second->refreshDrawings();

    EXPECT_FALSE (second->freqAxis.zoomed);
    EXPECT_EQ (second->plotWidth, 800.0f);
    EXPECT_NEAR (first->pitchLine.lineX, SpectrumFreqAxis::xForFrequency (&first->freqAxis, 100.0f, 616.0f), 0.01f);
    // Worked out without the axis class: 20 Hz is 1.30103 in log10 and the range spans three
    // decades, so 100 Hz lies at 800 * 0.69897 / 3, about 186.4.
    EXPECT_NEAR (second->pitchLine.lineX, 800.0f * (2.0f - 1.30103f) / 3.0f, 0.01f);
    EXPECT_EQ (first->outputView.getDrawnBandCount(), 37);
    EXPECT_EQ (second->outputView.getDrawnBandCount(), 112);

    second.reset();
    // With the newest panel gone the pointer returns to the one still alive; it must not be left
    // on a destroyed axis.
    EXPECT_EQ (FrequencyGrid::sUtilitiesAxis, &first->freqAxis);

    // A refresh posted for a panel that is gone does nothing.
    first->freqAxis.setZoomTarget (false, false);
    first.reset();
    EXPECT_EQ (FrequencyGrid::sUtilitiesAxis, nullptr);
    // Runs the refresh that was posted just before the panel was destroyed.
    h.advance (50.0);
}

TEST (SpectrumPanel, drawsItsFrameAndCoversBesideANarrowedPlot)
{
    PanelRig rig;
    rig.panel->beginOverlayOpenAnimation();
    rig.h.advance (400.0);
    rig.panel->hpfCurve.active = true;

    const auto& colours = rig.h.lookAndFeel.getColours();
    const auto image = vandrelith::test::paintToImage (*rig.panel);
    EXPECT_EQ (image.getPixelAt (0, 100), colours.gridLine);
    EXPECT_EQ (image.getPixelAt (999, 100), colours.gridLine);
    // Along the bottom the line's colour lies over an opaque base of the same colour, so the
    // expected pixel is that blend.
    EXPECT_EQ (image.getPixelAt (500, 263), colours.gridLine.withAlpha (1.0f).overlaidWith (colours.gridLine));
    // The area starts at x = 700, well to the right of the plot's edge at 616, and ends at 950,
    // short of the frame on the right.
    EXPECT_EQ (vandrelith::test::averageColour (image, { 700, 20, 250, 200 }), colours.spectrumBackground)
        << "nothing is drawn right of the narrowed plot";
}
