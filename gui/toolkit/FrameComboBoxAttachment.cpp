/*
 * Links a combo box and a parameter in both directions by mapping item positions to normalised
 * values. The parameter's changes arrive in setValue, the user's choices in comboBoxChanged, and
 * ignoreCallbacks keeps the first from setting off the second.
 */
#include "gui/toolkit/FrameComboBoxAttachment.h"

namespace vandrelith
{
FrameComboBoxAttachment::FrameComboBoxAttachment (juce::AudioProcessorValueTreeState& tree, const juce::String& parameterId,
                                                  juce::ComboBox& box)
    : comboBox (box), attachment (*tree.getParameter (parameterId), [this] (float f) { setValue (f); }, tree.undoManager, &box)
{
    attachment.sendInitialUpdate();
    comboBox.addListener (this);
}

FrameComboBoxAttachment::~FrameComboBoxAttachment()
{
    comboBox.removeListener (this);
}

void FrameComboBoxAttachment::setValue (float plainValue)
{
    const auto normalised = attachment.getParameter().convertTo0to1 (plainValue);
    // With 5 items, a normalised 0.5 gives 0.5 * 4 = item 2.
    const auto index = juce::roundToInt (normalised * (float) (comboBox.getNumItems() - 1));
    if (index == comboBox.getSelectedItemIndex())
        return;

    // The synchronous notification calls comboBoxChanged before this scope ends; unguarded, it
    // would write the value back as a new gesture.
    const juce::ScopedValueSetter<bool> ignoring (ignoreCallbacks, true);
    comboBox.setSelectedItemIndex (index, juce::sendNotificationSync);
}

void FrameComboBoxAttachment::comboBoxChanged (juce::ComboBox*)
{
    if (ignoreCallbacks)
        return;

    const auto items = comboBox.getNumItems();
    const auto selected = (float) comboBox.getSelectedItemIndex();
    // A single item would divide by zero, so it maps to 0.
    const auto normalised = items > 1 ? selected / (float) (items - 1) : 0.0f;
    attachment.setValueAsCompleteGesture (attachment.getParameter().convertFrom0to1 (normalised));
}
} // namespace vandrelith
