/*
 * Runs the spectrum panel: it maps the spectra and curves through one frequency axis, sizes them
 * to the current plot width and paints the borders and the pointer read-out over them. Width
 * changes, from a resize or from the page animation, go through applyPlotBounds(), while axis
 * changes arrive by callback and are gathered into one posted refresh. Stored settings come in
 * through uiStateChanged(), so a click on the zoom button only writes the setting. pointerMoved()
 * stores the read-out's values, and readoutBounds() and paintReadout() both work from them. A 30
 * Hz timer mirrors the polyphony flags of the audio data bridge.
 */
#include "gui/spectrum/Spectrum.h"

#include "dsp/analysis/SpectrumProcessor.h"
#include "gui/spectrum/SpectrumReadout.h"
#include "gui/toolkit/Icons.h"
#include "gui/toolkit/LookAndFeel.h"
#include "gui/toolkit/Tokens.h"
#include "processor/AudioDataBridge.h"
#include "processor/UIState.h"

#include <cmath>

namespace vandrelith
{
namespace
{
    constexpr float stripHeight = 1.555f; // design units of the bottom strip
    const juce::String zoomTooltip { "Toggle sub-bass frequency zoom (40 Hz to 340 Hz)" };

    /** The framework's float tolerance, as its approximatelyEqual applies it. */
    bool nearlyEqual (float a, float b) noexcept
    {
        // The absolute test covers values around zero, where the relative bound shrinks to
        // nothing. For widths near 600 the relative bound is about 0.00007, roughly one float
        // step.
        const auto difference = std::abs (a - b);
        return difference <= std::numeric_limits<float>::min()
            || difference <= juce::jmax (std::abs (a), std::abs (b)) * std::numeric_limits<float>::epsilon();
    }
}

//==============================================================================
void Spectrum::HoverListener::mouseMove (const juce::MouseEvent& e)
{
    // The listener also receives events of nested children, whose positions are in the child's own
    // coordinates, so they are converted to the panel's first.
    owner.pointerMoved (e.getEventRelativeTo (&owner).position);
}

void Spectrum::HoverListener::mouseExit (const juce::MouseEvent& e)
{
    const auto position = e.getEventRelativeTo (&owner).position;
    // Exits of children reach this listener too. Only the panel's own exit ends the plot hover, so
    // leaving a child alone does not clear the read-out.
    if (e.eventComponent == &owner)
        owner.pointerLeftPlot();
    owner.updatePolyphonyButtonHover (position);
}

void Spectrum::HoverListener::mouseDown (const juce::MouseEvent& e)
{
    owner.handlePolyphonyWarningMouseDown (e.getEventRelativeTo (&owner).position);
}

//==============================================================================
Spectrum::Spectrum (Context& c)
    : Component (c),
      freqAxis (*this),
      grid (c),
      outputView (c, c.outputSpectrum.getAnalyser(), juce::Colours::transparentBlack, 0.42f),
      subView (c, c.subSpectrum.getAnalyser(), Tokens::Spectrum::subRibbonAccent, 0.95f),
      hpfCurve (c),
      bandEqCurve (c),
      bellBoostCurve (c),
      resonanceCurve (c),
      bandPassCurve (c),
      pitchLine (c),
      signalFlowChart (c),
      zoomButton (c.lookAndFeel, 14.0f, 0.7f),
      overlayUpdater (*this)
{
    // This editor's drawings map through this panel's axis, whatever other editors are open.
    grid.setAxis (&freqAxis);
    outputView.setFrequencyAxis (&freqAxis);
    subView.setFrequencyAxis (&freqAxis);
    hpfCurve.setFrequencyAxis (&freqAxis);
    for (auto* curve : { static_cast<ResponseCurve*> (&bandEqCurve), static_cast<ResponseCurve*> (&bellBoostCurve),
                         static_cast<ResponseCurve*> (&resonanceCurve), static_cast<ResponseCurve*> (&bandPassCurve) })
        curve->setFrequencyAxis (&freqAxis);
    pitchLine.setFrequencyAxis (&freqAxis);

    subView.setHighPassCompensation (c.parameters.getRawParameterValue ("out_hpf"),
                                     c.parameters.getRawParameterValue ("out_hpf_slope"));

    // Set before the first setZoomTarget() below, so that call already posts a refresh of the
    // drawings.
    freqAxis.onChange = [this] { onFreqAxisChanged(); };

    applySpectrumPalette();
    updateZoomButton();

    // freqAxis.zoomed holds the target, not the range reached so far, so a click during a running
    // zoom turns it round.
    zoomButton.onClick = [this] { uiState.set (UIState::SPECTRUM_ZOOM, ! freqAxis.zoomed); };
    setChildTooltip (zoomButton, zoomTooltip);
    addAndMakeVisible (zoomButton);

    addChildComponent (signalFlowChart);
    signalFlowChart.setVisible (static_cast<bool> (uiState.get (UIState::SPECTRUM_SIGNAL_FLOW)));
    zoomButton.setVisible (! signalFlowChart.isVisible());

    // The stored zoom is applied without animation, so the panel opens directly at its range.
    const auto zoomed = static_cast<bool> (uiState.get (UIState::SPECTRUM_ZOOM));
    freqAxis.setZoomTarget (zoomed, false);
    if (zoomButton.active != zoomed)
    {
        zoomButton.active = zoomed;
        zoomButton.refreshIcon();
    }

    hoverListener = std::make_unique<HoverListener> (*this);
    // The second argument asks for the events of all nested children as well; without it the
    // read-out would stop over any child that takes the mouse.
    addMouseListener (hoverListener.get(), true);

    startTimerHz (30);
}

Spectrum::~Spectrum()
{
    // The timer and the listener both call into the panel, so they are detached before anything
    // they use is taken down.
    stopTimer();
    removeMouseListener (hoverListener.get());
    hoverListener.reset();

    stopPlotWidthAnimation();
    // A running zoom would still report through onChange, which captures this panel. The animation
    // is removed and the callback cleared before the members are destroyed.
    if (freqAxis.zoomAnimator.has_value())
        freqAxis.animatorUpdater.removeAnimator (*freqAxis.zoomAnimator);
    freqAxis.zoomAnimator.reset();
    freqAxis.onChange = nullptr;

    grid.releaseAxis();
}

//==============================================================================
void Spectrum::defineLayout()
{
    // Full-width bounds in design units. The chart and the zoom button are left out:
    // applyPlotBounds() and layoutZoomButton() place them, and resized() then gives these drawings
    // the plot's bounds too.
    for (auto* child : std::initializer_list<juce::Component*> { &grid, &outputView, &subView, &hpfCurve, &bandEqCurve,
                                                                  &bellBoostCurve, &resonanceCurve, &bandPassCurve, &pitchLine })
        layout.add (*child, 0.0f, 0.0f, 1000.0f, designHeight);
}

float Spectrum::narrowWidth() const
{
    // At a UI scale of 1.5 this is about 924 pixels, or the panel width if that is smaller.
    return juce::jmin ((float) getWidth(), narrowPlotWidth * lookAndFeel.getUiScale());
}

void Spectrum::resized()
{
    Component::resized();

    if (! overlayAnimator.has_value())
    {
        // A negative width lets applyPlotBounds() choose the resting width from pageOpen.
        applyPlotBounds (-1.0f);
        return;
    }

    // A resize during the narrowing ends it at its target.
    stopPlotWidthAnimation();
    applyPlotBounds (pageOpen ? narrowWidth() : (float) getWidth());
    // The stopped animation no longer reaches finishPlotWidth(), which would have cleared the
    // grid's flag at the end of a closing, so it is done here.
    if (! pageOpen)
        grid.pageOpen = false;
    layoutZoomButton();
    refreshDrawings();
}

void Spectrum::applyPlotBounds (float w)
{
    if (w < 0.0f)
        w = pageOpen ? narrowWidth() : (float) getWidth();

    // The unrounded width is kept as the start for a later animation. The axis gets it before the
    // drawings are rebuilt, because their paths depend on it, and rounds it just as the bounds
    // below do: 924.2 becomes 924 in both, so positions on the axis match component pixels.
    plotWidth = w;
    freqAxis.setPlotWidth (w);

    const juce::Rectangle<int> bounds (0, 0, juce::roundToInt (w), getHeight());
    for (auto* child : std::initializer_list<juce::Component*> { &outputView, &subView, &hpfCurve, &grid, &bandEqCurve,
                                                                  &bellBoostCurve, &resonanceCurve, &bandPassCurve, &pitchLine,
                                                                  &signalFlowChart })
        child->setBounds (bounds);

    refreshDrawings();
    layoutZoomButton();
    // The order matters: the chart goes over the drawings, then the button over the chart. Passing
    // false leaves the keyboard focus alone.
    signalFlowChart.toFront (false);
    zoomButton.toFront (false);
}

void Spectrum::refreshDrawings()
{
    outputView.dropResizeSnapshot();
    subView.dropResizeSnapshot();

    hpfCurve.rebuildPath();
    hpfCurve.repaint();

    // The casts give the four curve classes one common pointer type for the list. Curves that are
    // not shown are skipped, which saves rebuilding their paths on each animation step.
    for (auto* curve : { static_cast<ResponseCurve*> (&bandEqCurve), static_cast<ResponseCurve*> (&bellBoostCurve),
                         static_cast<ResponseCurve*> (&resonanceCurve), static_cast<ResponseCurve*> (&bandPassCurve) })
    {
        if (curve->isShown())
        {
            curve->rebuildPath();
            curve->repaint();
        }
    }

    if (pitchLine.lineX >= 0.0f)
    {
        pitchLine.updatePosition();
        pitchLine.repaint();
    }
}

void Spectrum::layoutZoomButton()
{
    const auto s = lookAndFeel.getUiScale();
    const auto side = juce::roundToInt (24.0f * s);
    // The label measured depends on the axis range, so the button has to be laid out again when
    // the range changes and not only on a resize.
    const auto reference = FrequencyGrid::usesZoomedTable (&freqAxis) ? "340" : "20k";
    const auto textWidth = lookAndFeel.cachedFontForSpec (Tokens::Spectrum::kFreqLabel).getStringWidthFloat (reference);

    // With a scale of 1, a plot 1000 wide and a label 20 wide, the centre is 1000 - 4 - 10 = 986,
    // and the 24 pixel button spans 974 to 998.
    const auto centreX = (float) outputView.getWidth() - 4.0f * s - textWidth * 0.5f;
    const auto centreY = (float) getHeight() - 27.0f * s;
    zoomButton.setBounds (juce::roundToInt (centreX - 12.0f * s), juce::roundToInt (centreY - 12.0f * s), side, side);
}

void Spectrum::updateZoomButton()
{
    const auto& colours = lookAndFeel.getColours();
    zoomButton.normalColour = colours.iconIdle;
    zoomButton.hoverColour = colours.zoomIconActive;
    zoomButton.iconFactory = [] (juce::Colour colour) { return Icons::zoom (colour); };
    zoomButton.activeIconFactory = [] (juce::Colour colour) { return Icons::zoomMinus (colour); };
    zoomButton.refreshIcon();
}

void Spectrum::applySpectrumPalette()
{
    const auto& colours = lookAndFeel.getColours();
    const auto light = lookAndFeel.getTheme() == 1;

    // The panel fills itself: what lies beneath it need not be painted.
    setOpaque (colours.spectrumBackground.isOpaque());

    // The view's own alphas are handed back to it, so only the colour changes with the theme.
    outputView.setFlatFill (colours.spectrumFillBase, outputView.fillTopAlpha, outputView.fillBottomAlpha);
    subView.setGradientFill (colours.spectrumGradientTop, colours.spectrumGradientMid, colours.spectrumGradientBottom,
                             light ? 0.45f : 0.75f, light ? 0.25f : 0.45f, 0.0f);
    updateZoomButton();
}

void Spectrum::themeChanged (Theme)
{
    applySpectrumPalette();
    repaint();
}

void Spectrum::freqDisplayChanged (bool)
{
    repaint();
}

//==============================================================================
void Spectrum::uiStateChanged (const juce::Identifier& property)
{
    if (property == UIState::SPECTRUM_ZOOM.key)
    {
        const auto zoomed = static_cast<bool> (uiState.get (UIState::SPECTRUM_ZOOM));
        // The axis already holds the new target while a zoom is running, so a repeated
        // notification does not restart the animation.
        if (zoomed == freqAxis.zoomed)
            return;

        if (zoomButton.active != zoomed)
        {
            zoomButton.active = zoomed;
            zoomButton.refreshIcon();
        }
        freqAxis.setZoomTarget (zoomed, true);
    }
    else if (property == UIState::SPECTRUM_FREQ_INFO_MODE.key)
    {
        // Without a visible read-out nothing has to change now, since pointerMoved() reads the
        // mode again on the next move. The whole panel is repainted because the box may jump to
        // another place.
        if (readoutValid)
        {
            readoutPinned = static_cast<int> (uiState.get (UIState::SPECTRUM_FREQ_INFO_MODE)) == 1;
            repaint();
        }
    }
    else if (property == UIState::SPECTRUM_SIGNAL_FLOW.key)
    {
        const auto showChart = static_cast<bool> (uiState.get (UIState::SPECTRUM_SIGNAL_FLOW));
        signalFlowChart.setVisible (showChart);
        zoomButton.setVisible (! showChart);
        // paintOverChildren() leaves out the read-out and the band above the bottom strip while
        // the chart is visible, so the panel itself must be drawn again.
        repaint();
    }
    else if (property == UIState::MIX_BAND_PREVIEW.key)
    {
        mixBandPreview = static_cast<bool> (uiState.get (UIState::MIX_BAND_PREVIEW));
        // Either reason is enough: when the preview ends while the output stage's page is the
        // active source, the curve stays active.
        bandEqCurve.setActive (mixBandPreview || activeSource == outputSourceId);
    }
    else if (property == UIState::MIX_HPF_PREVIEW.key)
    {
        mixHpfPreview = static_cast<bool> (uiState.get (UIState::MIX_HPF_PREVIEW));
        hpfCurve.active = mixHpfPreview || activeSource == outputSourceId;
    }
}

void Spectrum::onFreqAxisChanged()
{
    auto expected = false;
    // Only the change that turns the flag from false to true posts a message. Further changes
    // before that message runs, such as several steps of a zoom, are covered by it.
    if (! axisChangePending.compare_exchange_strong (expected, true))
        return;

    juce::MessageManager::callAsync ([safe = SafePointer<Spectrum> (this)]
                                     {
                                         auto* panel = safe.getComponent();
                                         // The panel may be deleted between posting and running;
                                         // the safe pointer is null then.
                                         if (panel == nullptr)
                                             return;

                                         // Cleared before the refresh, so a change that arrives
                                         // during it posts a new message instead of being lost.
                                         panel->axisChangePending.exchange (false);
                                         panel->layoutZoomButton();
                                         panel->refreshDrawings();
                                         panel->grid.repaint();
                                         panel->repaint();
                                     });
}

//==============================================================================
void Spectrum::stopPlotWidthAnimation()
{
    if (! overlayAnimator.has_value())
        return;

    overlayUpdater.removeAnimator (*overlayAnimator);
    overlayAnimator.reset();
}

void Spectrum::finishPlotWidth (float target, bool closing)
{
    // The grid's flag outlasts pageOpen on closing: it is dropped only once the plot is back at
    // full width, whereas opening sets it at the start.
    if (closing)
        grid.pageOpen = false;
    // Applies the exact target, so the final width does not depend on the last animation step.
    applyPlotBounds (target);
    layoutZoomButton();
    refreshDrawings();
    repaint();
}

void Spectrum::beginOverlayOpenAnimation()
{
    stopPlotWidthAnimation();
    pageOpen = true;
    grid.pageOpen = true;
    animatePlotWidth (narrowWidth(), false);
}

void Spectrum::beginOverlayCloseAnimation()
{
    stopPlotWidthAnimation();
    // Cleared at once, so a resize during the widening already aims at the full panel width.
    pageOpen = false;
    animatePlotWidth ((float) getWidth(), true);
}

void Spectrum::animatePlotWidth (float target, bool closing)
{
    // Starts from the width reached so far: a page closed while the plot is at 800 on its way to
    // 616 widens from 800 without a jump. Before the first layout plotWidth is -1 and the
    // component's width is used.
    const auto start = plotWidth >= 0.0f ? plotWidth : (float) outputView.getWidth();
    // With no distance to cover, the end state is applied directly and no animation is created.
    if (nearlyEqual (start, target))
    {
        finishPlotWidth (target, closing);
        return;
    }

    // Opening eases out, closing eases in, as the calibration overlay slides.
    overlayAnimator = ValueAnimatorBuilder()
                          .withDurationMs (plotWidthAnimationMs)
                          .withEasing (closing ? Easings::createEaseIn() : Easings::createEaseOut())
                          .withValueChangedCallback ([safe = SafePointer<Spectrum> (this), start, target] (float p)
                                                     {
                                                         if (auto* panel = safe.getComponent())
                                                         {
                                                             // Interpolates linearly over the eased progress:
                                                             // from 1000 to 616, p = 0.5 gives 808.
                                                             panel->applyPlotBounds (start + (target - start) * p);
                                                             panel->repaint();
                                                         }
                                                     })
                          .withOnCompleteCallback ([safe = SafePointer<Spectrum> (this), target, closing]
                                                   {
                                                       if (auto* panel = safe.getComponent())
                                                       {
                                                           panel->overlayAnimator.reset();
                                                           panel->finishPlotWidth (target, closing);
                                                       }
                                                   })
                          .build();
    overlayUpdater.addAnimator (*overlayAnimator);
    overlayAnimator->start();
}

//==============================================================================
void Spectrum::timerCallback()
{
    auto& bridge = context.audioData;

    // A dismissal outranks the polyphonic flag: while it is set, the warning stays hidden even if
    // the audio side still reports polyphony. Relaxed loads are enough because no other data is
    // read on the strength of these flags.
    if (bridge.polyphonyWarningDismissed.load (std::memory_order_relaxed))
    {
        if (polyphonyWarningShown)
        {
            polyphonyWarningShown = false;
            polyphonyButtonHovered = false;
            polyphonyButtonBounds = {};
            if (onPolyphonyWarningHidden)
                onPolyphonyWarningHidden();
            repaint();
        }
        return;
    }

    const auto wanted = bridge.polyphonic.load (std::memory_order_relaxed);
    // Acts on changes only, so the hooks and the repaint do not run on every tick.
    if (wanted == polyphonyWarningShown)
        return;

    polyphonyWarningShown = wanted;
    if (wanted)
    {
        if (onPolyphonyWarningShown)
            onPolyphonyWarningShown();
    }
    else
    {
        polyphonyButtonHovered = false;
        // Empty bounds make both the hover test and the click test fail.
        polyphonyButtonBounds = {};
        if (onPolyphonyWarningHidden)
            onPolyphonyWarningHidden();
    }
    repaint();
}

void Spectrum::updatePolyphonyButtonHover (juce::Point<float> p)
{
    // The right and bottom edges are exclusive: for a button from 10 to 30, x = 10 is over it and
    // x = 30 is not.
    const auto over = polyphonyWarningShown && ! context.audioData.polyphonyWarningDismissed.load (std::memory_order_relaxed)
                   && ! polyphonyButtonBounds.isEmpty() && p.x >= polyphonyButtonBounds.getX()
                   && p.x < polyphonyButtonBounds.getRight() && p.y >= polyphonyButtonBounds.getY()
                   && p.y < polyphonyButtonBounds.getBottom();

    setMouseCursor (over ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);

    if (over == polyphonyButtonHovered)
        return;

    polyphonyButtonHovered = over;
    // Grown by 2 pixels and rounded outwards so that partly covered pixels are redrawn: edges at
    // 10.3 and 30.6 become 8 and 33.
    const auto area = polyphonyButtonBounds.expanded (2.0f);
    const auto left = (int) std::floor (area.getX()), top = (int) std::floor (area.getY());
    repaint (left, top, (int) std::ceil (area.getRight()) - left, (int) std::ceil (area.getBottom()) - top);
}

void Spectrum::handlePolyphonyWarningMouseDown (juce::Point<float> p)
{
    const auto dismissed = context.audioData.polyphonyWarningDismissed.load (std::memory_order_relaxed);
    // A click on the panel itself arrives twice, through mouseDown() and through the listener. The
    // first call clears polyphonyWarningShown, so the second returns here.
    if (! polyphonyWarningShown || dismissed || polyphonyButtonBounds.isEmpty() || ! polyphonyButtonBounds.contains (p))
        return;

    context.audioData.polyphonyWarningDismissed.store (true, std::memory_order_relaxed);
    polyphonyWarningShown = false;
    polyphonyButtonHovered = false;
    polyphonyButtonBounds = {};
    setMouseCursor (juce::MouseCursor::NormalCursor);
    repaint();
}

void Spectrum::mouseMove (const juce::MouseEvent& e)
{
    updatePolyphonyButtonHover (e.position);
}

void Spectrum::mouseExit (const juce::MouseEvent& e)
{
    Component::mouseExit (e);
    updatePolyphonyButtonHover (e.position);
}

void Spectrum::mouseDown (const juce::MouseEvent& e)
{
    handlePolyphonyWarningMouseDown (e.position);
}

//==============================================================================
void Spectrum::pointerLeftPlot()
{
    if (pointerOverPlot)
    {
        pointerOverPlot = false;
        if (onPlotHoverChanged)
            onPlotHoverChanged (false);
    }

    if (readoutValid)
    {
        // Measured before readoutValid is cleared, since readoutBounds() returns an empty box
        // afterwards and the old one would stay on screen.
        const auto old = readoutBounds();
        readoutValid = false;
        if (! old.isEmpty())
            repaint (old.getSmallestIntegerContainer().expanded (2));
    }
}

void Spectrum::pointerMoved (juce::Point<float> p)
{
    const auto s = lookAndFeel.getUiScale();
    const auto plotW = (float) outputView.getWidth();
    const auto plotH = (float) getHeight() - stripHeight * s;

    // While the plot is narrowed, the area to its right counts as outside, as does the bottom
    // strip.
    if (p.x < 0.0f || p.x > plotW || p.y < 0.0f || p.y > plotH)
    {
        pointerLeftPlot();
        updatePolyphonyButtonHover (p);
        return;
    }

    if (! pointerOverPlot)
    {
        pointerOverPlot = true;
        if (onPlotHoverChanged)
            onPlotHoverChanged (true);
    }

    const auto hz = SpectrumFreqAxis::frequencyForX (&freqAxis, p.x);
    const auto db = SpectrumReadout::levelAt (p.y, plotH);
    const auto pinned = static_cast<int> (uiState.get (UIState::SPECTRUM_FREQ_INFO_MODE)) == 1;

    // Small jitter is ignored to save repaints. The top inset is compared too, because the main
    // view can change it while the pointer rests, and that moves the box.
    const auto unchanged = readoutValid && std::abs (hz - readoutFreqHz) <= 0.01f && std::abs (db - readoutDb) <= 0.05f
                        && p.getDistanceFrom (readoutPos) <= 0.5f && pinned == readoutPinned && nearlyEqual (topInset, readoutTopInset);

    if (! unchanged)
    {
        // The old box has to be taken before the stored values are overwritten, as readoutBounds()
        // computes it from them.
        const auto old = readoutValid ? readoutBounds() : juce::Rectangle<float>();
        readoutFreqHz = hz;
        readoutDb = db;
        readoutPos = p;
        readoutPinned = pinned;
        readoutTopInset = topInset;
        readoutValid = true;

        // Only the old and the new box need drawing again.
        if (! old.isEmpty())
            repaint (old.getSmallestIntegerContainer().expanded (2));
        repaint (readoutBounds().getSmallestIntegerContainer().expanded (2));
    }

    updatePolyphonyButtonHover (p);
}

//==============================================================================
void Spectrum::paint (juce::Graphics& g)
{
    g.fillAll (lookAndFeel.getColours().spectrumBackground);
}

void Spectrum::paintOverChildren (juce::Graphics& g)
{
    const auto& colours = lookAndFeel.getColours();
    const auto s = lookAndFeel.getUiScale();
    const auto w = (float) getWidth(), h = (float) getHeight();
    const auto plotW = (float) outputView.getWidth();
    const auto strip = stripHeight * s;

    g.setColour (colours.spectrumBackground);
    // Covers what lies right of a narrowed plot: with a panel of 1000 and a plot of 616, a block
    // 384 wide.
    if (w > plotW)
        g.fillRect (juce::Rectangle<float> (plotW, 0.0f, w - plotW, h));
    if (! signalFlowChart.isVisible())
        g.fillRect (juce::Rectangle<float> (0.0f, h - strip - 3.0f * s, plotW, 3.0f * s));

    // At least one whole pixel, so the side borders survive small scales: 0.4 rounds to 0 and is
    // raised to 1.
    const auto border = (float) juce::jmax (1, (int) std::round (s));
    g.setColour (colours.gridLine);
    g.fillRect (juce::Rectangle<float> (0.0f, 0.0f, border, h));
    g.fillRect (juce::Rectangle<float> (w - border, 0.0f, border, h));
    g.fillRect (juce::Rectangle<float> (0.0f, h - strip, w, strip));

    if (readoutValid && ! signalFlowChart.isVisible())
        paintReadout (g);
}

juce::Rectangle<float> Spectrum::readoutBounds() const
{
    if (! readoutValid)
        return {};

    const auto s = lookAndFeel.getUiScale();
    const auto font = lookAndFeel.cachedFontForSpec (Tokens::Tweak::RowLabel::kLabel);
    const auto space = font.getStringWidthFloat (" ");
    const auto freqRow = font.getStringWidthFloat ("Freq:") + space + font.getStringWidthFloat (SpectrumReadout::frequencyText (readoutFreqHz));
    const auto gainRow = font.getStringWidthFloat ("Gain:") + space + font.getStringWidthFloat (SpectrumReadout::levelText (readoutDb));
    // The wider row sets the width, plus 6 units of padding on each side. The height is two rows,
    // 1 unit between them and 4 above and below: a 12 pixel font at scale 1 gives 24 + 1 + 8 = 33.
    const juce::Point<float> size (juce::jmax (0.0f, freqRow, gainRow) + 12.0f * s, 2.0f * font.getHeight() + s + 8.0f * s);

    SpectrumReadout::Placement placement;
    placement.pointer = readoutPos;
    placement.pinned = readoutPinned;
    // Uses the inset stored with the read-out, not the live topInset, so the box being erased is
    // the same one that was drawn.
    placement.topInset = readoutTopInset;
    placement.plotWidth = (float) outputView.getWidth();
    placement.plotHeight = (float) getHeight() - stripHeight * s;
    placement.scale = s;
    return SpectrumReadout::placeBox (size, placement);
}

void Spectrum::paintReadout (juce::Graphics& g)
{
    const auto box = readoutBounds();
    if (box.isEmpty())
        return;

    const auto& colours = lookAndFeel.getColours();
    const auto s = lookAndFeel.getUiScale();
    const auto font = lookAndFeel.cachedFontForSpec (Tokens::Tweak::RowLabel::kLabel);
    const auto fh = font.getHeight();
    const auto space = font.getStringWidthFloat (" ");

    juce::Graphics::ScopedSaveState saved (g);
    // Keeps the box off the bottom strip and the area beside a narrowed plot; the saved state
    // restores the clip on return.
    g.reduceClipRegion (0, 0, juce::jmax (1, juce::roundToInt ((float) outputView.getWidth())),
                        juce::jmax (1, juce::roundToInt ((float) getHeight() - stripHeight * s)));

    g.setColour (colours.spectrumBackground);
    g.fillRoundedRectangle (box, 3.0f * s);

    // Moved half a pixel inwards so the stroke stays close to the box's edge: a box of 80 x 33
    // gets an outline of 79 x 32.
    const auto outline = box.reduced (0.5f).withSize (juce::jmax (0.0f, box.getWidth() - 1.0f), juce::jmax (0.0f, box.getHeight() - 1.0f));
    g.setColour (colours.spectrumLabelDim);
    g.drawRoundedRectangle (outline, juce::jmin (3.0f * s, outline.getWidth() * 0.5f, outline.getHeight() * 0.5f), 0.94f * s);

    g.setFont (font);
    const auto drawRow = [&] (float y, const juce::String& label, const juce::String& value, juce::Colour valueColour)
    {
        const auto x = box.getX() + 6.0f * s;
        const auto labelWidth = font.getStringWidthFloat (label);
        g.setColour (colours.spectrumLabel);
        // The spare pixel keeps rounding from cutting off the last character.
        g.drawText (label, juce::Rectangle<float> (x, y, labelWidth + 1.0f, fh), juce::Justification::centredLeft, false);
        g.setColour (valueColour);
        g.drawText (value, juce::Rectangle<float> (x + labelWidth + space, y, font.getStringWidthFloat (value) + 1.0f, fh),
                    juce::Justification::centredLeft, false);
    };

    // These offsets repeat the sums in readoutBounds() and must change with them. For a box at y =
    // 100 and a 12 pixel font, the rows start at 104 and 117, and the second ends 4 above the
    // box's bottom at 133.
    const auto top = box.getY() + 4.0f * s;
    drawRow (top, "Freq:", SpectrumReadout::frequencyText (readoutFreqHz), colours.spectrumLine);
    drawRow (top + fh + s, "Gain:", SpectrumReadout::levelText (readoutDb), colours.spectrumAccent);
}
} // namespace vandrelith
