#pragma once

#include "gui/mixer/MixerCell.h"
#include "gui/mixer/MixerStepper.h"
#include "gui/mixer/ParamPoller.h"
#include "gui/mixer/StepperValueLabel.h"
#include "gui/toolkit/PolledView.h"
#include "gui/toolkit/UiTimer.h"

#include <atomic>
#include <functional>

struct ParameterStruct;

namespace vandrelith
{
/** The base of the cells whose module follows the tracked pitch (sub layer, resonance, root boost):
    a plot the subclass paints and edits through the hooks below, the stepper row along the bottom,
    a 30 Hz poll of the raw parameter values that repaints on change, and the routing of every mouse
    event between plot and stepper, with "Mixer plot edit" opened before each edit. While
    "spectrumPanelPreview" is on, hovering the plot writes the module into "hoveredSource".

    Plot coordinates are the cell's shifted left by plotContentOffsetX() units. The poll runs while
    the cell is visible. */
class PlotCell : public MixerCell, public PolledView, private UiTimer
{
public:
    PlotCell (Context& context, juce::String title, SourceId id);
    ~PlotCell() override;

    /** Lets the stepper edit the fallback frequency when the module's auto-frequency switch is off or
        the plug-in runs in zero-latency mode; called once after the stepper's offset parameter is set. */
    void bindFrequencyMode (juce::RangedAudioParameter* frequency, std::atomic<float>* frequencyRaw,
                            std::atomic<float>* autoFrequencyRaw, std::function<bool()> fineTune,
                            const ParameterStruct* frequencyRecord);

    /** Writes (or takes back) this module in "hoveredSource" as the plot gains (or loses) the pointer. */
    void updatePlotHoverSource (bool hovered);

    // Hooks for the subclass. Events arrive in plot coordinates, except mouseDownOnPlot's.
    virtual void paintPlot (juce::Graphics&) = 0;
    virtual void mouseDownOnPlot (const juce::MouseEvent&);
    virtual void mouseDragOnPlot (const juce::MouseEvent&);
    virtual void mouseUpOnPlot (const juce::MouseEvent&);
    virtual void mouseDoubleClickOnPlot (const juce::MouseEvent&); // resets the plot's parameters
    virtual bool mouseWheelOnPlot (const juce::MouseEvent&, const juce::MouseWheelDetails&);
    virtual void onTimerTick();
    virtual const ParameterStruct* plotTooltipParam() const;
    virtual const ParameterStruct* auxiliaryTooltipParamAt (juce::Point<float>) const;
    virtual float plotContentOffsetX() const;
    virtual bool plotConsumesHover (juce::Point<float>) const;

    void timerCallback() override;
    void pollNow() override { timerCallback(); }

    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void paint (juce::Graphics&) override;
    void resized() override;
    void visibilityChanged() override;
    void themeChanged (Theme) override;
    void freqDisplayChanged (bool on) override;
    void uiStateChanged (const juce::Identifier& property) override;
    float gearInsetX() const override;

    /** The stepper row in plot coordinates, for the cell's current size. */
    juce::Rectangle<float> stepperRowBounds() const;

    /** A position of the cell in plot coordinates. */
    juce::Point<float> toPlot (juce::Point<float> cellPosition) const;

    ParamPoller poller;
    MixerStepper stepper;
    StepperValueLabel valueLabel;
    juce::Point<float> draggerPosition;
    bool draggerRequested = false;
    bool plotHovered = false;
    float cachedOffset = 0.0f;
    float cachedFrequency = 0.0f;
    std::atomic<float>* autoFreqRaw = nullptr;
    float cachedAutoFreq = 1.0f;
    std::atomic<float>* processingModeRaw = nullptr;
    float cachedProcessingMode = 1.0f;
    int tooltipZone = 0; // 0 none, 1 auxiliary, 2 plot, 3 stepper (offset), 4 stepper (frequency)
    const ParameterStruct* pitchRecord = nullptr;
    const ParameterStruct* frequencyRecord = nullptr;

protected:
    /** The UI scale. */
    float scale() const;

    /** Sets the headline read-out, repainting when it changed. */
    void setHeadline (const juce::String& text);

private:
    juce::MouseEvent toPlotEvent (const juce::MouseEvent&) const;
    void updateStepperMode();
    void placeValueLabel();
    void publishZone (int zone, const ParameterStruct* record);
    void paintStepperRow (juce::Graphics&);

    bool stepperPressed = false, cmdClickPending = false, plotDragMoved = false, plotPressed = false;
    bool valueDragActive = false, valueDragMoved = false;
    MixerStepper::Hit pressedHit = MixerStepper::Hit::none;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PlotCell)
};
} // namespace vandrelith
