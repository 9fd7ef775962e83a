#pragma once

#include "gui/toolkit/Component.h"
#include "gui/toolkit/UiTimer.h"

namespace vandrelith
{
/** The vertical amount slider of the curve cells: 18 rungs lit from the bottom up to the value line.
    Dragging (0.75 of the travel spans the range), the wheel and the resets edit it, each in its own
    "Mixer slider edit" step. Without a parameter it ignores all input. Its 30 Hz poll runs while it
    is visible. */
class MixSlider : public Component, private UiTimer
{
public:
    explicit MixSlider (Context& context);
    ~MixSlider() override;

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void paint (juce::Graphics&) override;
    void themeChanged (Theme) override;
    void visibilityChanged() override;
    void timerCallback() override;

    /** Starts the 30 Hz poll (it also runs whenever the slider becomes visible). */
    void startPolling();

    /** The y of the value line for a normalised value, in local pixels. */
    float valueLineY (float normalised) const;

    bool hovered = false;
    float draggerSize = 1.1f;
    juce::RangedAudioParameter* parameter = nullptr;
    juce::Colour lineColour;
    juce::Colour gradientBottom, gradientTop;
    bool gradientEnabled = false;
    float displayedValue = 0.0f; // normalised value last painted
    float dragStartValue = 0.0f;
    int dragStartY = 0;
    bool cmdClickPending = false, dragMoved = false, gestureActive = false;

private:
    void resetToDefault();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MixSlider)
};
} // namespace vandrelith
