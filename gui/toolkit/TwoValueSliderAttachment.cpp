#include "gui/toolkit/TwoValueSliderAttachment.h"

#include "gui/toolkit/LookAndFeel.h"

namespace vandrelith
{
TwoValueAttachmentBase::TwoValueAttachmentBase (juce::AudioProcessorValueTreeState& t, const juce::String& minId,
                                                const juce::String& maxId, juce::Slider& s, bool negate)
    : tree (t), minParamId (minId), maxParamId (maxId), slider (s), negateMinimum (negate)
{
}

TwoValueAttachmentBase::~TwoValueAttachmentBase()
{
    minRelay.reset();
    maxRelay.reset();
    slider.removeMouseListener (this);
    slider.removeListener (this);
}

void TwoValueAttachmentBase::connect()
{
    const auto changedHere = [this] (float) { parameterChangedHere(); };
    FrameUpdates::Client& frame = *this;
    minRelay = std::make_unique<ParameterRelay> (tree, minParamId, frame, changedHere);
    maxRelay = std::make_unique<ParameterRelay> (tree, maxParamId, frame, changedHere);

    if (juce::MessageManager::existsAndIsCurrentThread())
        applyPendingValues();
    else
        markChanged();

    slider.addListener (this);
    slider.addMouseListener (this, false);
}

void TwoValueAttachmentBase::parameterChangedHere()
{
    // Our own writes: the thumbs already stand there; they settle on the stored values afterwards.
    if (writingParameters)
        return;

    // The marked frame may carry the other id's change: it is applied here with this one.
    clearMark();
    applyPendingValues();
}

void TwoValueAttachmentBase::updateForFrame()
{
    applyPendingValues();
}

void TwoValueAttachmentBase::applyPendingValues()
{
    if (minRelay == nullptr || maxRelay == nullptr)
        return;

    const juce::ScopedValueSetter<bool> ignoring (ignoreCallbacks, true);
    const auto minimum = (double) minRelay->latestValue();
    slider.setMinValue (negateMinimum ? -minimum : minimum, juce::sendNotificationSync, true);
    slider.setMaxValue ((double) maxRelay->latestValue(), juce::sendNotificationSync, true);
    appliedMin = slider.getMinValue();
    appliedMax = slider.getMaxValue();
}

bool TwoValueAttachmentBase::parameterDiffers (const juce::String& id, float value) const
{
    auto* parameter = tree.getParameter (id);
    if (parameter == nullptr)
        return false;

    const auto& range = parameter->getNormalisableRange();
    const auto normalised = juce::jlimit (0.0f, 1.0f, range.convertTo0to1 (juce::jlimit (range.start, range.end, value)));
    return ! juce::approximatelyEqual (normalised, parameter->getValue());
}

void TwoValueAttachmentBase::writeParameter (const juce::String& id, float value)
{
    auto* parameter = tree.getParameter (id);
    if (parameter == nullptr)
        return;

    const auto& range = parameter->getNormalisableRange();
    const auto normalised = juce::jlimit (0.0f, 1.0f, range.convertTo0to1 (juce::jlimit (range.start, range.end, value)));
    if (! juce::approximatelyEqual (normalised, parameter->getValue()))
        parameter->setValueNotifyingHost (normalised);
}

void TwoValueAttachmentBase::writeThumbsToParameters()
{
    // Only the thumbs the user moved are written: the other one may still wait for a change that
    // another thread made to its parameter, which it must not overwrite. Both are read before
    // either parameter is written.
    const auto thumbMin = slider.getMinValue(), thumbMax = slider.getMaxValue();
    const auto minimum = (float) (negateMinimum ? -thumbMin : thumbMin);
    const auto maximum = (float) thumbMax;
    const auto writeMin = thumbMin != appliedMin && parameterDiffers (minParamId, minimum);
    const auto writeMax = thumbMax != appliedMax && parameterDiffers (maxParamId, maximum);

    if (! writeMin && ! writeMax)
        return;

    // Outside a drag, a move of the thumbs is an edit of its own and must not join the previous
    // edit's undo step.
    if (! dragging && tree.undoManager != nullptr)
        tree.undoManager->beginNewTransaction();

    {
        const juce::ScopedValueSetter<bool> writing (writingParameters, true);
        if (writeMin)
            writeParameter (minParamId, minimum);
        if (writeMax)
            writeParameter (maxParamId, maximum);
    }

    // The thumbs settle on the parameters' own values (snapped to their steps), together with any
    // change another thread made meanwhile.
    clearMark();
    applyPendingValues();
}

void TwoValueAttachmentBase::sliderValueChanged (juce::Slider*)
{
    if (! ignoreCallbacks)
        writeThumbsToParameters();
}

void TwoValueAttachmentBase::sliderDragStarted (juce::Slider*)
{
    if (tree.undoManager != nullptr)
        tree.undoManager->beginNewTransaction();

    dragging = true;

    for (const auto* id : { &minParamId, &maxParamId })
        if (auto* parameter = tree.getParameter (*id))
            parameter->beginChangeGesture();
}

void TwoValueAttachmentBase::sliderDragEnded (juce::Slider*)
{
    // A two-value slider reports its drag moves asynchronously, so the last one may still be on its
    // way: it is written now, inside the gesture.
    writeThumbsToParameters();

    for (const auto* id : { &minParamId, &maxParamId })
        if (auto* parameter = tree.getParameter (*id))
            parameter->endChangeGesture();

    dragging = false;
}

void TwoValueAttachmentBase::mouseDoubleClick (const juce::MouseEvent&)
{
    if (! slider.isEnabled())
        return;

    if (tree.undoManager != nullptr)
        tree.undoManager->beginNewTransaction();

    for (const auto* id : { &minParamId, &maxParamId })
    {
        if (auto* parameter = tree.getParameter (*id))
        {
            parameter->beginChangeGesture();
            parameter->setValueNotifyingHost (parameter->getDefaultValue());
            parameter->endChangeGesture();
        }
    }
}

//==============================================================================
TwoValueSliderAttachment::TwoValueSliderAttachment (juce::AudioProcessorValueTreeState& t, const juce::String& minId,
                                                    const juce::String& maxId, juce::Slider& s)
    : TwoValueAttachmentBase (t, minId, maxId, s, false)
{
    auto* minParameter = tree.getParameter (minId);
    auto* maxParameter = tree.getParameter (maxId);

    if (minParameter != nullptr && maxParameter != nullptr)
    {
        const auto& rMin = minParameter->getNormalisableRange();
        const auto& rMax = maxParameter->getNormalisableRange();

        if (rMin.start < rMax.end)
        {
            slider.setRange (rMin.start, rMax.end, rMax.interval);
            slider.setSkewFactor (rMin.skew, false);
        }

        const auto span = rMax.end - rMin.start;
        if (span > 0.0f)
            LookAndFeel::setTwoValueLimits (slider, (rMin.end - rMin.start) / span, (rMax.start - rMin.start) / span);
    }

    connect();
}

MirroredTwoValueSliderAttachment::MirroredTwoValueSliderAttachment (juce::AudioProcessorValueTreeState& t,
                                                                    const juce::String& lowId, const juce::String& highId,
                                                                    juce::Slider& s)
    : TwoValueAttachmentBase (t, lowId, highId, s, true)
{
    connect();
}
} // namespace vandrelith
