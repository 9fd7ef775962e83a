#pragma once

#include "gui/toolkit/FrameUpdates.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

namespace vandrelith
{
/** Keeps a control in step with a parameter, with the calls of the framework's parameter attachment,
    but a change from another thread (host automation) reaches the control at most once a frame
    through the frame updates: the parameter's callback only raises a mark, it never posts a message.
    A change on the message thread (the control itself, undo, a preset) shows at once. */
class FrameParameterAttachment : private FrameUpdates::Client,
                                 private juce::AudioProcessorParameter::Listener
{
public:
    /** setControlValue gets the parameter's plain value, on the message thread; control: the view
        that shows it, whose editor's paint turns the frame updates then follow. */
    FrameParameterAttachment (juce::RangedAudioParameter& parameter, std::function<void (float)> setControlValue,
                              juce::UndoManager* undoManager = nullptr, const juce::Component* control = nullptr);
    ~FrameParameterAttachment() override;

    /** Shows the parameter's current value in the control now. */
    void sendInitialUpdate();

    /** The control's own edits, in plain values: one whole gesture (in a new undo transaction), or
        the steps of a gesture between beginGesture and endGesture. */
    void setValueAsCompleteGesture (float newPlainValue);
    void beginGesture();
    void setValueAsPartOfGesture (float newPlainValue);
    void endGesture();

    juce::RangedAudioParameter& getParameter() const noexcept { return parameter; }

private:
    void parameterValueChanged (int, float) override;
    void parameterGestureChanged (int, bool) override {}
    void updateForFrame() override;
    const juce::Component* viewUpdated() const noexcept override { return control; }
    void showCurrentValue();
    bool differsFromParameter (float plainValue) const;

    juce::RangedAudioParameter& parameter;
    juce::UndoManager* const undoManager;
    std::function<void (float)> setControlValue;
    const juce::Component* const control;

    JUCE_DECLARE_NON_COPYABLE (FrameParameterAttachment)
};
} // namespace vandrelith
