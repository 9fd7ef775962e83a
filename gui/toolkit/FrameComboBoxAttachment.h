#pragma once

#include "gui/toolkit/FrameParameterAttachment.h"

namespace vandrelith
{
/** A combo box on a choice parameter of a tree, as the framework's combo-box attachment makes it
    (item i of n is the normalised value i / (n - 1); each choice is one undoable gesture), following
    the parameter at most once a frame when another thread changes it. */
class FrameComboBoxAttachment : private juce::ComboBox::Listener
{
public:
    FrameComboBoxAttachment (juce::AudioProcessorValueTreeState& tree, const juce::String& parameterId,
                             juce::ComboBox& comboBox);
    ~FrameComboBoxAttachment() override;

private:
    void setValue (float plainValue);
    void comboBoxChanged (juce::ComboBox*) override;

    juce::ComboBox& comboBox;
    FrameParameterAttachment attachment;
    bool ignoreCallbacks = false;

    JUCE_DECLARE_NON_COPYABLE (FrameComboBoxAttachment)
};
} // namespace vandrelith
