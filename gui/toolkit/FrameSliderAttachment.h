#pragma once

#include "gui/toolkit/FrameParameterAttachment.h"

namespace vandrelith
{
/** A slider on a parameter of a tree, as the framework's slider attachment makes it (range, texts,
    double-click default, gestures with undo), following the parameter at most once a frame when
    another thread changes it. */
class FrameSliderAttachment : private juce::Slider::Listener
{
public:
    FrameSliderAttachment (juce::AudioProcessorValueTreeState& tree, const juce::String& parameterId, juce::Slider& slider);
    ~FrameSliderAttachment() override;

private:
    void setValue (float plainValue);
    void sliderValueChanged (juce::Slider*) override;
    void sliderDragStarted (juce::Slider*) override { attachment.beginGesture(); }
    void sliderDragEnded (juce::Slider*) override { attachment.endGesture(); }

    juce::Slider& slider;
    FrameParameterAttachment attachment;
    bool ignoreCallbacks = false;

    JUCE_DECLARE_NON_COPYABLE (FrameSliderAttachment)
};
} // namespace vandrelith
