/*
 * Sets a slider up to convert, snap and print values as its parameter does, then passes changes
 * both ways. Parameter changes enter through setValue under ignoreCallbacks, while the slider's
 * own changes go out through sliderValueChanged, between the gesture calls that a drag makes. The
 * slider must outlive the attachment, whose destructor still uses it.
 */
#include "gui/toolkit/FrameSliderAttachment.h"

namespace vandrelith
{
namespace
{
juce::RangedAudioParameter& parameterOf (juce::AudioProcessorValueTreeState& tree, const juce::String& id)
{
    auto* parameter = tree.getParameter (id);
    jassert (parameter != nullptr); // callers attach only parameters the tree has
    return *parameter;
}
} // namespace

FrameSliderAttachment::FrameSliderAttachment (juce::AudioProcessorValueTreeState& tree, const juce::String& parameterId,
                                              juce::Slider& s)
    : slider (s), attachment (parameterOf (tree, parameterId), [this] (float f) { setValue (f); }, tree.undoManager, &s)
{
    auto& param = attachment.getParameter();
    // Both text functions capture the parameter and not this object, so they remain usable on the
    // slider after the attachment has gone, for as long as the parameter lives. Text becomes a
    // normalised value first, then a plain one.
    slider.valueFromTextFunction = [&param] (const juce::String& text)
    { return (double) param.convertFrom0to1 (param.getValueForText (text)); };
    slider.textFromValueFunction = [&param] (double value) { return param.getText (param.convertTo0to1 ((float) value), 0); };
    slider.setDoubleClickReturnValue (true, param.convertFrom0to1 (param.getDefaultValue()));

    // The slider's range maps as the parameter's does, skew and snapping included.
    auto range = param.getNormalisableRange();
    // Each function owns a copy of the parameter's range and takes over the start and end the
    // slider passes, converting through float because the parameter's range is in float.
    juce::NormalisableRange<double> sliderRange {
        (double) range.start, (double) range.end,
        [range] (double start, double end, double normalised) mutable
        {
            range.start = (float) start;
            range.end = (float) end;
            return (double) range.convertFrom0to1 ((float) normalised);
        },
        [range] (double start, double end, double plain) mutable
        {
            range.start = (float) start;
            range.end = (float) end;
            return (double) range.convertTo0to1 ((float) plain);
        },
        [range] (double start, double end, double plain) mutable
        {
            range.start = (float) start;
            range.end = (float) end;
            return (double) range.snapToLegalValue ((float) plain);
        }
    };
    sliderRange.interval = range.interval;
    sliderRange.skew = range.skew;
    sliderRange.symmetricSkew = range.symmetricSkew;
    slider.setNormalisableRange (sliderRange);

    attachment.sendInitialUpdate();
    // setValue notifies only when the value changes, so a slider already at the parameter's value
    // needs this call to react to its new setup.
    slider.valueChanged();
    // Added last, so that nothing done during setup is written back to the parameter.
    slider.addListener (this);
}

FrameSliderAttachment::~FrameSliderAttachment()
{
    slider.removeListener (this);
}

void FrameSliderAttachment::setValue (float plainValue)
{
    // The synchronous notification reaches sliderValueChanged within this scope, which then leaves
    // the parameter alone.
    const juce::ScopedValueSetter<bool> ignoring (ignoreCallbacks, true);
    slider.setValue (plainValue, juce::sendNotificationSync);
}

void FrameSliderAttachment::sliderValueChanged (juce::Slider*)
{
    if (! ignoreCallbacks)
        attachment.setValueAsPartOfGesture ((float) slider.getValue());
}
} // namespace vandrelith
