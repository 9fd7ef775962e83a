/*
 * Runs a mixer cell made of a plot and a stepper row: it polls parameters, paints both parts and
 * routes the mouse between them. A timer, active while the cell is visible, refreshes the cached
 * values that painting and stepping read, and repaints on a change. Each press is claimed in
 * mouseDown() by the value drag, the stepper or the plot, and the flags set there decide what
 * mouseDrag() and mouseUp() do. Subclasses supply the plot through the ...OnPlot hooks and
 * paintPlot(). Edits open an undo step before writing, and drags settle their last values on
 * release.
 */
#include "gui/mixer/PlotCell.h"

#include "gui/mixer/ApproximatelyEqual.h"
#include "gui/mixer/MixerEdits.h"
#include "gui/toolkit/LookAndFeel.h"
#include "gui/toolkit/Painting.h"
#include "gui/toolkit/Tokens.h"
#include "processor/ParameterStruct.h"
#include "processor/UIState.h"

namespace vandrelith
{
namespace
{
    constexpr int plotPollHz = 30;
    // In design units, multiplied by the UI scale where used; the drag distance and click
    // tolerance below are plain pixels.
    constexpr float stepperRowHeight = 34.6f;
    constexpr float plotDragPixelsForWholeRange = 260.0f;
    constexpr int plotClickTolerancePixels = 3;
    const juce::String plotEditName { "Mixer plot edit" };
}

PlotCell::PlotCell (Context& c, juce::String cellTitle, SourceId id)
    : MixerCell (c, std::move (cellTitle), id), stepper (c.lookAndFeel), valueLabel (c.lookAndFeel, stepper)
{
    stepper.noteNames = static_cast<int> (uiState.get (UIState::FREQ_DISPLAY)) == 1;
    valueLabel.onEditStart = [this] { beginMixerTransaction (context, plotEditName); };
    valueLabel.updateColours (lookAndFeel.getColours());

    addAndMakeVisible (valueLabel);
    setInterceptsMouseClicks (true, true);
}

PlotCell::~PlotCell()
{
    // Ends the callbacks before the members that timerCallback() reads are destroyed.
    stopTimer();
}

void PlotCell::bindFrequencyMode (juce::RangedAudioParameter* frequency, std::atomic<float>* frequencyRaw,
                                  std::atomic<float>* autoFrequencyRaw, std::function<bool()> fineTune,
                                  const ParameterStruct* record)
{
    stepper.freqParam = frequency;
    stepper.fineTune = std::move (fineTune);

    if (frequencyRaw != nullptr)
        poller.watch (frequencyRaw, &cachedFrequency);

    // These two values are polled apart from the poller because a change in either must also
    // recompute the stepper's mode, which scan() alone cannot tell.
    autoFreqRaw = autoFrequencyRaw;
    frequencyRecord = record;
    processingModeRaw = hiddenParameters.getRawParameterValue ("processing_mode");

    // Loading the caches now lets updateStepperMode() below work from the real values, and keeps
    // the first tick from seeing a false mode change.
    if (autoFreqRaw != nullptr)
        cachedAutoFreq = autoFreqRaw->load (std::memory_order_relaxed);
    if (processingModeRaw != nullptr)
        cachedProcessingMode = processingModeRaw->load (std::memory_order_relaxed);

    updateStepperMode();
}

void PlotCell::updateStepperMode()
{
    // Either condition is enough: with the auto value at 1, a processing mode of 0 still gives
    // frequency mode, while 1 and 1 give the tracking offset.
    stepper.frequencyMode = cachedAutoFreq <= 0.5f || cachedProcessingMode < 0.5f;
}

//==============================================================================
void PlotCell::mouseDownOnPlot (const juce::MouseEvent&) {}
void PlotCell::mouseDragOnPlot (const juce::MouseEvent&) {}
void PlotCell::mouseUpOnPlot (const juce::MouseEvent&) {}
void PlotCell::mouseDoubleClickOnPlot (const juce::MouseEvent&) {}
// Returning false marks the wheel as unused, and mouseWheelMove() then hands it to the base class.
bool PlotCell::mouseWheelOnPlot (const juce::MouseEvent&, const juce::MouseWheelDetails&) { return false; }
void PlotCell::onTimerTick() {}
// With no record, publishZone() clears the tooltip instead of showing one.
const ParameterStruct* PlotCell::plotTooltipParam() const { return nullptr; }
const ParameterStruct* PlotCell::auxiliaryTooltipParamAt (juce::Point<float>) const { return nullptr; }
float PlotCell::plotContentOffsetX() const { return 0.0f; }
bool PlotCell::plotConsumesHover (juce::Point<float>) const { return false; }

float PlotCell::gearInsetX() const
{
    // Both values are in design units, so no scale is applied; the gear moves along with the
    // plot's left edge.
    return plotContentOffsetX();
}

float PlotCell::scale() const
{
    return lookAndFeel.getUiScale();
}

void PlotCell::setHeadline (const juce::String& text)
{
    // Setting the same text again costs no repaint, so this can be called on every drag event.
    if (text == headlineOverride)
        return;

    headlineOverride = text;
    repaint();
}

juce::Rectangle<float> PlotCell::stepperRowBounds() const
{
    const auto s = scale();
    const auto width = static_cast<float> (getWidth()), height = static_cast<float> (getHeight());
    const auto offset = plotContentOffsetX() * s;
    // In plot coordinates, hence x = 0 and a width reduced by the offset. The row ends one unit
    // below the cell: with height 200 at scale 1 it runs from 166.4 to 201.
    return { 0.0f, height + s - stepperRowHeight * s, juce::jmax (0.0f, width - offset), stepperRowHeight * s };
}

juce::Point<float> PlotCell::toPlot (juce::Point<float> cellPosition) const
{
    // Only x is shifted; paint() applies the opposite translation before drawing the plot.
    return cellPosition - juce::Point<float> (plotContentOffsetX() * scale(), 0.0f);
}

juce::MouseEvent PlotCell::toPlotEvent (const juce::MouseEvent& e) const
{
    // The current and the mouse-down positions are shifted together, so distances measured from
    // the start of a drag stay the same.
    return { e.source, toPlot (e.position), e.mods, e.pressure, e.orientation, e.rotation, e.tiltX, e.tiltY,
             e.eventComponent, e.originalComponent, e.eventTime, toPlot (e.mouseDownPosition), e.mouseDownTime,
             e.getNumberOfClicks(), e.mouseWasDraggedSinceMouseDown() };
}

//==============================================================================
void PlotCell::timerCallback()
{
    // Scanning comes first so that the label and the hook below work with this tick's values.
    const auto changed = poller.scan();
    bool modeChanged = false;

    if (autoFreqRaw != nullptr)
        if (const auto value = autoFreqRaw->load (std::memory_order_relaxed); ! approximatelyEqual (value, cachedAutoFreq))
        {
            cachedAutoFreq = value;
            modeChanged = true;
        }

    if (processingModeRaw != nullptr)
        if (const auto value = processingModeRaw->load (std::memory_order_relaxed); ! approximatelyEqual (value, cachedProcessingMode))
        {
            cachedProcessingMode = value;
            modeChanged = true;
        }

    // The mode is settled before the repaint, so the caption, value and triangles are all drawn
    // for the same mode.
    if (modeChanged)
        updateStepperMode();

    if (modeChanged || changed)
    {
        valueLabel.lastShownOffset = cachedOffset;
        valueLabel.repaint();
        repaint();
    }

    // Runs on every tick, whether or not a polled value changed.
    onTimerTick();
}

void PlotCell::visibilityChanged()
{
    // Nothing to poll while nobody can see the cell.
    if (isVisible())
        startTimerHz (plotPollHz);
    else
        stopTimer();
}

//==============================================================================
void PlotCell::resized()
{
    MixerCell::resized();
    // The label's place is derived from the stepper's bounds, so these must be set first.
    stepper.bounds = stepperRowBounds();
    placeValueLabel();
}

void PlotCell::placeValueLabel()
{
    // The geometry is in plot coordinates while child bounds are in cell coordinates, so the
    // offset is added back.
    const auto zone = stepper.geometry().valueLabel.translated (plotContentOffsetX() * scale(), 0.0f);
    // Rounding the edges rather than the width keeps each side within half a pixel of the zone:
    // 30.4 to 67.9 becomes 30 to 68.
    const auto bounds = juce::Rectangle<int>::leftTopRightBottom (juce::roundToInt (zone.getX()), juce::roundToInt (zone.getY()),
                                                                  juce::roundToInt (zone.getRight()), juce::roundToInt (zone.getBottom()));
    // This also runs from paint(), so the label is touched only when its bounds or stacking order
    // really differ.
    if (bounds != valueLabel.getBounds())
        valueLabel.setBounds (bounds);
    // Keeps the label above children added later; false leaves the keyboard focus where it is.
    if (getIndexOfChildComponent (&valueLabel) != getNumChildComponents() - 1)
        valueLabel.toFront (false);
}

void PlotCell::paint (juce::Graphics& g)
{
    const auto s = scale();
    const auto offset = plotContentOffsetX() * s;
    const auto width = static_cast<float> (getWidth()), height = static_cast<float> (getHeight());

    // The chrome takes the offset in its rectangle because it is drawn before the translation;
    // everything after it uses plot coordinates.
    paintCellChrome (g, { offset, 0.0f, juce::jmax (0.0f, width - offset), height });

    juce::Graphics::ScopedSaveState saved (g);
    g.addTransform (juce::AffineTransform::translation (offset, 0.0f));

    // The request holds for one paint only: it is cleared here, can be raised during paintPlot()
    // and is read at the end, so the dragger lies over the plot and the row.
    draggerRequested = false;
    paintPlot (g);

    stepper.bounds = stepperRowBounds();
    placeValueLabel(); // follows a caption set after the last resize
    if (! approximatelyEqual (valueLabel.lastShownOffset, cachedOffset))
        valueLabel.lastShownOffset = cachedOffset; // the label paints after this cell, in the same pass

    paintStepperRow (g);

    if (plotHovered && draggerRequested)
        ValueDraggerPainter::paint (g, draggerPosition.x, draggerPosition.y, s, lookAndFeel.getColours().valueDragger(), 1.3f);
}

void PlotCell::paintStepperRow (juce::Graphics& g)
{
    const auto& row = stepper.bounds;
    if (row.getWidth() <= 0.0f || row.getHeight() <= 0.0f)
        return;

    const auto& colours = lookAndFeel.getColours();
    const auto geometry = stepper.geometry();

    if (const auto caption = stepper.captionText(); caption.isNotEmpty())
    {
        g.setFont (lookAndFeel.cachedFontForSpec (Tokens::Mixer::SubLayer::kSublayerValue));
        g.setColour (colours.signature[35]);
        g.drawText (caption, geometry.caption, juce::Justification::centredLeft, false);
    }

    const auto triangleColour = [&] (MixerStepper::Hit hit)
    {
        // Tested before the hover state, because hovered changes only with mouse events: a
        // triangle that has just reached its limit dims at once under a resting pointer.
        if (! stepper.canStep (hit, cachedOffset))
            return colours.signature[42].withAlpha (0.35f);
        return stepper.hovered == hit ? colours.signature[43] : colours.signature[42];
    };

    paintTriangle (g, lookAndFeel, geometry.previousTriangle, false, triangleColour (MixerStepper::Hit::previous));
    paintTriangle (g, lookAndFeel, geometry.nextTriangle, true, triangleColour (MixerStepper::Hit::next));
}

//==============================================================================
void PlotCell::publishZone (int zone, const ParameterStruct* record)
{
    // Mouse moves within one zone stop here. The numbers used are 0 for none, 1 auxiliary, 2 plot,
    // 3 offset row and 4 frequency row.
    if (zone == tooltipZone)
        return;

    tooltipZone = zone;
    if (zone == 0 || record == nullptr)
        deferTooltipClear();
    else if (record->description != nullptr && juce::String (record->description).isNotEmpty())
        publishTooltipText (record->description);
}

void PlotCell::mouseMove (const juce::MouseEvent& e)
{
    const auto p = toPlot (e.position);
    const auto hit = stepper.hitTest (p);
    const auto can = stepper.canStep (hit, cachedOffset);
    setMouseCursor (can ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);

    // The hover state is kept only for a triangle that can step, so a blocked one does not light
    // up.
    const auto hovered = can && (hit == MixerStepper::Hit::previous || hit == MixerStepper::Hit::next) ? hit : MixerStepper::Hit::none;
    if (hovered != stepper.hovered)
    {
        stepper.hovered = hovered;
        repaint();
    }

    const auto inRow = stepper.bounds.contains (p);
    // An auxiliary record wins over both the row and the plot.
    if (const auto* auxiliary = auxiliaryTooltipParamAt (p))
        publishZone (1, auxiliary);
    else if (inRow)
    {
        if (hit == MixerStepper::Hit::none)
            publishZone (0, nullptr);
        else if (stepper.frequencyMode)
            publishZone (4, frequencyRecord);
        else
            publishZone (3, pitchRecord);
    }
    else
        publishZone (2, plotTooltipParam());

    bool overPlot = false;
    if (! inRow && ! plotConsumesHover (p))
    {
        // Replaces the cursor chosen from the stepper hit above, which is the normal one outside
        // the row.
        setMouseCursor (juce::MouseCursor::PointingHandCursor);
        overPlot = true;
    }

    if (overPlot != plotHovered)
    {
        plotHovered = overPlot;
        updatePlotHoverSource (plotHovered);
        repaint();
    }
}

void PlotCell::mouseExit (const juce::MouseEvent& e)
{
    MixerCell::mouseExit (e);
    setMouseCursor (juce::MouseCursor::NormalCursor);

    bool changed = stepper.hovered != MixerStepper::Hit::none;
    stepper.hovered = MixerStepper::Hit::none;

    if (plotHovered)
    {
        plotHovered = false;
        updatePlotHoverSource (false);
        changed = true;
    }

    if (tooltipZone != 0)
    {
        // Resetting the zone lets the same tooltip be published again when the pointer returns.
        tooltipZone = 0;
        deferTooltipClear();
    }

    if (changed)
        repaint();
}

void PlotCell::mouseDown (const juce::MouseEvent& e)
{
    // Every press starts from cleared flags, so nothing from an earlier press can steer this one.
    valueDragActive = stepperPressed = cmdClickPending = plotDragMoved = plotPressed = false;

    const auto p = toPlot (e.position);
    const auto hit = stepper.hitTest (p);

    if (stepper.frequencyMode && hit == MixerStepper::Hit::value)
    {
        stepperPressed = true;
        pressedHit = hit;
        valueDragMoved = false;
        beginMixerTransaction (context, plotEditName);

        if (stepper.freqParam != nullptr)
        {
            // The press only records the starting value. The gesture opens on the first drag
            // event, so a click without a drag writes nothing.
            stepper.dragStartValue = stepper.freqParam->getValue();
            stepper.gestureOpen = false;
            valueDragActive = true;
        }
        return;
    }

    if (hit == MixerStepper::Hit::previous || hit == MixerStepper::Hit::next)
    {
        // Steps happen on the press, not on the release.
        if (stepper.canStep (hit, cachedOffset))
        {
            beginMixerTransaction (context, plotEditName);
            if (hit == MixerStepper::Hit::previous)
                stepper.stepPrev (cachedOffset);
            else
                stepper.stepNext (cachedOffset);
        }
        // Set even when no step was possible, so that the rest of this press is kept from the
        // plot.
        stepperPressed = true;
        pressedHit = hit;
        return;
    }

    if (hit != MixerStepper::Hit::none)
    {
        stepperPressed = true;
        pressedHit = hit;
        return;
    }

    beginMixerTransaction (context, plotEditName);
    // An Alt press performs the double-click action at once and leaves plotPressed false, so the
    // drag and release that follow do not reach the plot.
    if (e.mods.isAltDown())
    {
        mouseDoubleClickOnPlot (toPlotEvent (e));
        return;
    }

    // A Command press starts as a normal plot press; mouseUp() adds the double-click action if the
    // pointer has hardly moved.
    cmdClickPending = e.mods.isCommandDown();
    mouseDownOnPlot (e);
    plotPressed = true;
}

void PlotCell::mouseDrag (const juce::MouseEvent& e)
{
    if (valueDragActive)
    {
        const auto dy = e.getDistanceFromDragStartY();
        if (std::abs (dy) >= plotClickTolerancePixels)
            valueDragMoved = true;

        if (auto* frequency = stepper.freqParam)
        {
            if (! stepper.gestureOpen)
            {
                frequency->beginChangeGesture();
                stepper.gestureOpen = true;
            }
            // Computed from the value at the press rather than the last one, so small moves do not
            // accumulate error. Dragging up raises it: from 0.4, 65 pixels up gives 0.4 + 65 / 260
            // = 0.65.
            frequency->setValueNotifyingHost (
                juce::jlimit (0.0f, 1.0f, stepper.dragStartValue - static_cast<float> (dy) / plotDragPixelsForWholeRange));
        }
        return;
    }

    if (! plotPressed || stepperPressed)
        return;

    // Moving more than 3 pixels on either axis turns a pending Command click into a drag. Smaller
    // moves are still passed to the plot.
    if (std::abs (e.getDistanceFromDragStartY()) > plotClickTolerancePixels || std::abs (e.getDistanceFromDragStartX()) > plotClickTolerancePixels)
    {
        cmdClickPending = false;
        plotDragMoved = true;
    }
    mouseDragOnPlot (toPlotEvent (e));
}

void PlotCell::mouseUp (const juce::MouseEvent& e)
{
    if (valueDragActive)
    {
        // Closed only if a drag opened it, since begin and end calls must pair up.
        if (stepper.gestureOpen && stepper.freqParam != nullptr)
            stepper.freqParam->endChangeGesture();
        stepper.gestureOpen = false;
        valueDragActive = stepperPressed = false;
        settleMixerEdit (context);
        return;
    }

    if (stepperPressed)
    {
        // The step was already written in its own gesture; the next transaction settles it before
        // opening a new step.
        stepperPressed = false;
        return;
    }

    // The plot finishes its press before a Command click runs its action, which gets an undo step
    // of its own.
    if (plotPressed)
        mouseUpOnPlot (toPlotEvent (e));

    if (cmdClickPending && ! plotDragMoved)
    {
        beginMixerTransaction (context, plotEditName);
        mouseDoubleClickOnPlot (toPlotEvent (e));
    }

    if (plotPressed)
        settleMixerEdit (context);

    cmdClickPending = plotDragMoved = plotPressed = false;
}

void PlotCell::mouseDoubleClick (const juce::MouseEvent& e)
{
    const auto p = toPlot (e.position);
    // Fast clicks on a triangle arrive here as double-clicks too; they should only step, which
    // mouseDown() has done.
    if (stepper.bounds.contains (p))
        return;

    beginMixerTransaction (context, plotEditName);
    mouseDoubleClickOnPlot (toPlotEvent (e));
}

void PlotCell::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    const auto p = toPlot (e.position);
    const auto inRow = stepper.bounds.contains (p);

    if (inRow || plotConsumesHover (p) || ! mouseWheelOnPlot (toPlotEvent (e), wheel))
        MixerCell::mouseWheelMove (e, wheel);
}

//==============================================================================
void PlotCell::updatePlotHoverSource (bool hovered)
{
    if (sourceId == SourceId::None)
        return;

    const auto own = static_cast<int> (sourceId);
    if (hovered)
    {
        // The hovered source is announced only while the spectrum preview is on.
        if (static_cast<bool> (uiState.get (UIState::SPECTRUM_PANEL_PREVIEW)))
            uiState.set (UIState::HOVERED_SOURCE, own);
    }
    else if (static_cast<int> (uiState.get (UIState::HOVERED_SOURCE)) == own)
    {
        // Cleared only if it still names this cell, so a cell the pointer has since entered keeps
        // its own entry.
        uiState.set (UIState::HOVERED_SOURCE, 0);
    }
}

void PlotCell::uiStateChanged (const juce::Identifier& property)
{
    MixerCell::uiStateChanged (property);

    // Switching the preview off withdraws this cell's entry even while the pointer rests on the
    // plot.
    if (property == UIState::SPECTRUM_PANEL_PREVIEW.key && ! static_cast<bool> (uiState.get (UIState::SPECTRUM_PANEL_PREVIEW)))
        updatePlotHoverSource (false);
}

void PlotCell::themeChanged (Theme)
{
    setupGearIcon();
    repaint();
    valueLabel.updateColours (lookAndFeel.getColours());
}

void PlotCell::freqDisplayChanged (bool on)
{
    stepper.noteNames = on;
    // The label is a separate component showing the same value, so it is repainted along with the
    // cell.
    valueLabel.repaint();
    repaint();
}
} // namespace vandrelith
