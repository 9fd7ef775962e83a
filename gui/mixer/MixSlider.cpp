/*
 * Turns pointer and wheel input into normalised writes to one host parameter and draws its value
 * as a ladder of rungs. The input handlers write only to the parameter; the timer copies its value
 * into displayedValue, which paint uses, so edits and host automation reach the screen by the same
 * route. A press opens a change gesture, drags write inside it and the release closes it, with
 * gestureActive tying the three together.
 */
#include "gui/mixer/MixSlider.h"

#include "gui/mixer/MixerEdits.h"
#include "gui/toolkit/LookAndFeel.h"
#include "gui/toolkit/Painting.h"

namespace vandrelith
{
namespace
{
    constexpr int sliderPollHz = 30;
    constexpr int rungs = 18;
    constexpr int sliderClickTolerancePixels = 3;
    constexpr float finePointerFactor = 0.1f;
    const juce::String sliderEditName { "Mixer slider edit" };
}

MixSlider::MixSlider (Context& c) : Component (c)
{
    lineColour = lookAndFeel.getColours().sliderDefaultAccent();
}

MixSlider::~MixSlider()
{
    stopTimer();
}

void MixSlider::startPolling()
{
    startTimerHz (sliderPollHz);
}

void MixSlider::visibilityChanged()
{
    if (isVisible())
        startTimerHz (sliderPollHz);
    else
        stopTimer();
}

void MixSlider::timerCallback()
{
    // With no parameter bound the value counts as 0, so the line drops to the bottom. Changes of
    // 0.0001 or less cause no repaint.
    const auto value = parameter != nullptr ? parameter->getValue() : 0.0f;
    if (std::abs (value - displayedValue) > 1.0e-4f)
    {
        displayedValue = value;
        repaint();
    }
}

// Callers must check parameter for null first, since it is dereferenced here without a test.
void MixSlider::resetToDefault()
{
    beginMixerTransaction (context, sliderEditName);
    writeDefaultInGesture (*parameter);
}

void MixSlider::mouseEnter (const juce::MouseEvent&)
{
    hovered = true;
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    repaint();
}

void MixSlider::mouseExit (const juce::MouseEvent&)
{
    hovered = false;
    setMouseCursor (juce::MouseCursor::NormalCursor);
    repaint();
}

void MixSlider::mouseDown (const juce::MouseEvent& e)
{
    if (parameter == nullptr)
        return;

    cmdClickPending = dragMoved = gestureActive = false;
    // Alt-click resets at once and returns with gestureActive still false, so the drag and release
    // that follow do nothing.
    if (e.mods.isAltDown())
    {
        resetToDefault();
        return;
    }

    cmdClickPending = e.mods.isCommandDown();
    // Drags are measured from this stored start, not from the last write, so returning to the
    // start height restores the value.
    dragStartValue = displayedValue;
    dragStartY = e.y;
    beginMixerTransaction (context, sliderEditName);
    parameter->beginChangeGesture();
    gestureActive = true;
}

void MixSlider::mouseDrag (const juce::MouseEvent& e)
{
    if (parameter == nullptr || ! gestureActive)
        return;

    // A 3 pixel wobble still counts as a click; 4 pixels make it a drag for good, even if the
    // pointer returns.
    if (std::abs (e.getDistanceFromDragStartY()) > sliderClickTolerancePixels || std::abs (e.getDistanceFromDragStartX()) > sliderClickTolerancePixels)
    {
        cmdClickPending = false;
        dragMoved = true;
    }

    const auto travel = static_cast<float> (getHeight()) - 20.0f * lookAndFeel.getUiScale();
    if (travel <= 0.0f)
        return;

    const auto factor = e.mods.isCommandDown() ? finePointerFactor : 1.0f;
    // Up is positive because y grows downwards. With a travel of 200 pixels, moving up 40 adds 40
    // * 0.75 / 200 = 0.15, or 0.015 with Command held.
    parameter->setValueNotifyingHost (
        juce::jlimit (0.0f, 1.0f, dragStartValue + static_cast<float> (dragStartY - e.y) * 0.75f * factor / travel));
}

void MixSlider::mouseUp (const juce::MouseEvent&)
{
    if (parameter == nullptr || ! gestureActive)
        return;

    // An unmoved Command-click resets inside the gesture that mouseDown opened, so this write must
    // come before endChangeGesture.
    if (cmdClickPending && ! dragMoved)
        parameter->setValueNotifyingHost (parameter->getDefaultValue());
    parameter->endChangeGesture();
    settleMixerEdit (context);
    cmdClickPending = dragMoved = gestureActive = false;
}

void MixSlider::mouseDoubleClick (const juce::MouseEvent&)
{
    if (parameter != nullptr)
        resetToDefault();
}

void MixSlider::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if (parameter == nullptr)
        return;

    const auto delta = wheel.deltaY * -0.08f * (e.mods.isCommandDown() ? finePointerFactor : 1.0f);
    if (std::abs (delta) < 1.0e-6f)
        return;

    beginMixerTransaction (context, sliderEditName);
    writeNormalisedInGesture (*parameter, parameter->getValue() + delta);
    repaint();
}

void MixSlider::themeChanged (Theme)
{
    const auto& colours = lookAndFeel.getColours();
    lineColour = colours.sliderDefaultAccent();
    if (gradientEnabled)
    {
        gradientBottom = colours.sliderFillBottom();
        gradientTop = colours.sliderFillTop();
    }
    repaint();
}

float MixSlider::valueLineY (float normalised) const
{
    const auto s = lookAndFeel.getUiScale();
    const auto top = 8.0f * s, bottom = static_cast<float> (getHeight()) - 14.0f * s;
    return bottom - juce::jlimit (0.0f, 1.0f, normalised) * (bottom - top);
}

void MixSlider::paint (juce::Graphics& g)
{
    const auto& colours = lookAndFeel.getColours();
    const auto s = lookAndFeel.getUiScale();
    const auto top = 8.0f * s, bottom = static_cast<float> (getHeight()) - 14.0f * s;
    const auto travel = bottom - top;
    const auto valueY = valueLineY (displayedValue);
    const auto halfWidth = juce::jlimit (20.0f * s, 60.0f * s, static_cast<float> (getWidth()) - 8.0f * s) * 0.5f;
    const auto centreX = static_cast<float> (getWidth()) * 0.5f;
    const auto flatLit = colours.signature[22].withAlpha (0.5f);
    const juce::PathStrokeType rungStroke (1.41f * s, juce::PathStrokeType::mitered, juce::PathStrokeType::rounded);

    // At scale 1 and height 202, top is 8 and bottom 188, so the rungs sit 10 pixels apart from 13
    // to 183. A value of 0.5 puts the line at 98 and lights the nine rungs from 103 down.
    for (int i = 0; i < rungs; ++i)
    {
        const auto y = top + (static_cast<float> (i) + 0.5f) / static_cast<float> (rungs) * travel;
        juce::Colour colour = colours.sliderGhost;
        // The gradient spans the lit part only, from gradientTop at the line to gradientBottom at
        // the bottom; the max prevents a division by zero at value 0.
        if (y >= valueY)
            colour = gradientEnabled
                         ? gradientTop.interpolatedWith (gradientBottom, juce::jlimit (0.0f, 1.0f, (y - valueY) / std::max (bottom - valueY, 1.0f)))
                         : flatLit;

        juce::Path rung;
        rung.startNewSubPath (centreX - halfWidth + 3.0f * s, y);
        rung.lineTo (centreX + halfWidth - 3.0f * s, y);
        g.setColour (colour);
        g.strokePath (rung, rungStroke);
    }

    g.setColour (lineColour);
    g.drawLine (centreX - halfWidth - s, valueY, centreX + halfWidth + s, valueY, 1.8f * s);

    if (hovered)
        ValueDraggerPainter::paint (g, centreX, valueY, s, colours.valueDragger(), draggerSize);
}
} // namespace vandrelith
