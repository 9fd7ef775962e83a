/*
 * Carries values between a parameter, which works in normalised 0 to 1, and a control, which works
 * in plain units. Incoming changes end in showCurrentValue, directly or by way of a mark and the
 * next frame; outgoing ones go to the host only if they differ from what the parameter holds.
 */
#include "gui/toolkit/FrameParameterAttachment.h"

namespace vandrelith
{
FrameParameterAttachment::FrameParameterAttachment (juce::RangedAudioParameter& p, std::function<void (float)> setter,
                                                    juce::UndoManager* um, const juce::Component* controlShowingIt)
    : parameter (p), undoManager (um), setControlValue (std::move (setter)), control (controlShowingIt)
{
    parameter.addListener (this);
}

FrameParameterAttachment::~FrameParameterAttachment()
{
    // Once removed, no callback of another thread is running or can start.
    parameter.removeListener (this);
}

void FrameParameterAttachment::sendInitialUpdate()
{
    showCurrentValue();
}

void FrameParameterAttachment::parameterValueChanged (int, float)
{
    // The control itself, undo or a preset: at once, as the user expects. Another thread: next frame.
    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        // Cleared before the value is read: a change from another thread after this point marks
        // again and is shown next frame, whereas clearing afterwards could lose it.
        clearMark();
        showCurrentValue();
    }
    else
    {
        markChanged();
    }
}

void FrameParameterAttachment::updateForFrame()
{
    showCurrentValue();
}

void FrameParameterAttachment::showCurrentValue()
{
    if (setControlValue != nullptr)
        setControlValue (parameter.convertFrom0to1 (parameter.getValue()));
}

bool FrameParameterAttachment::differsFromParameter (float plainValue) const
{
    // Compared exactly and in normalised form, the form in which the parameter stores and receives
    // its value.
    return parameter.getValue() != parameter.convertTo0to1 (plainValue);
}

void FrameParameterAttachment::setValueAsCompleteGesture (float newPlainValue)
{
    // An unchanged value opens no undo transaction and sends the host no empty gesture.
    if (! differsFromParameter (newPlainValue))
        return;

    beginGesture();
    parameter.setValueNotifyingHost (parameter.convertTo0to1 (newPlainValue));
    endGesture();
}

void FrameParameterAttachment::beginGesture()
{
    // Starts a new transaction, so undo takes back this gesture without the edits before it.
    if (undoManager != nullptr)
        undoManager->beginNewTransaction();

    parameter.beginChangeGesture();
}

void FrameParameterAttachment::setValueAsPartOfGesture (float newPlainValue)
{
    if (differsFromParameter (newPlainValue))
        parameter.setValueNotifyingHost (parameter.convertTo0to1 (newPlainValue));
}

void FrameParameterAttachment::endGesture()
{
    parameter.endChangeGesture();
}
} // namespace vandrelith
